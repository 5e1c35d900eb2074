// ---------------------------------------------------------------------------
// Starting, reading, waiting for and ending child processes.
// ---------------------------------------------------------------------------
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock.h"
#include "failure.h"

namespace support {

namespace {

// make test runs its tests on several X servers at once, and ctest hands
// each test the resources it asks for (tests/CMakeLists.txt), as the
// environment variables CTEST_RESOURCE_GROUP_<n> (the names of a group's
// resources, "x_display,quiet") and CTEST_RESOURCE_GROUP_<n>_<NAME> (which
// one: "id:x99,slots:1" for X server :99; tools/with-xvfb.sh lists them).
std::string resourceGiven(const std::string& resource)
{
    const char* groups = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    for (int i = 0; groups != nullptr && i < std::atoi(groups); ++i) {
        const std::string group = "CTEST_RESOURCE_GROUP_" + std::to_string(i);
        const char* names = std::getenv(group.c_str());
        std::string upper = resource;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const char* given = std::getenv((group + "_" + upper).c_str());
        if (names != nullptr && ("," + std::string(names) + ",").find("," + resource + ",") != std::string::npos) {
            return given != nullptr ? given : "";
        }
    }
    return "";
}

// Before main() runs: the X server ctest handed the test becomes DISPLAY,
// for the test and every program it starts. And a test that runs programs
// but counts no frames against the clock (it holds no "quiet") gives way to
// those that do: it and all it starts run at niceness 10.
const bool kSharedWithTheTestRun = [] {
    const std::string display = resourceGiven("x_display"); // "id:x99,slots:1"
    const std::size_t start = display.find("id:x");
    if (start != std::string::npos) {
        setenv("DISPLAY", (":" + display.substr(start + 4, display.find(',') - start - 4)).c_str(), 1);
    }
    const bool runsPrograms = !display.empty() || !resourceGiven("windows_display").empty();
    if (runsPrograms && resourceGiven("quiet").empty()) {
        setpriority(PRIO_PROCESS, 0, 10);
    }
    return true;
}();

} // namespace

bool heldInTestRun(const std::string& resource) { return !resourceGiven(resource).empty(); }

MachineTurn::MachineTurn(const std::string& name, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name in the abstract namespace starts with a zero byte.
    const std::string abstract = std::string(1, '\0') + name;
    if (abstract.size() > sizeof(address.sun_path)) {
        throw Failure("a machine's turn's name is too long: " + name);
    }
    std::memcpy(address.sun_path, abstract.data(), abstract.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + abstract.size());
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        throw Failure(std::string("cannot make a socket for the machine's turn: ") + strerror(errno));
    }
    const bool taken = pollUntil(
        timeoutMs, [&] { return bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0; }, 50);
    if (!taken) {
        close(socket_);
        throw Failure("the machine's turn \"" + name + "\" did not come within " + std::to_string(timeoutMs) +
                      " ms: another test held it all that time");
    }
}

MachineTurn::~MachineTurn() { close(socket_); }

namespace {

// In the child: opens a file on exactly descriptor `fd`.
void openOn(int fd, const char* path, int flags)
{
    const int opened = open(path, flags, 0644);
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
}

// In the child: puts `stream` on descriptor `fd`; `pipeEnd` is the write end
// of this stream's pipe, if it has one.
void attach(int fd, Stream stream, int pipeEnd, const std::string& logFile)
{
    switch (stream) {
    case Stream::Pipe:
        dup2(pipeEnd, fd);
        break;
    case Stream::Null:
        openOn(fd, "/dev/null", O_WRONLY);
        break;
    case Stream::Full:
        openOn(fd, "/dev/full", O_WRONLY);
        break;
    case Stream::Closed:
        close(fd);
        break;
    case Stream::LogFile:
        openOn(fd, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND);
        break;
    }
}

// In the child: sets the environment and runs the command. If it cannot be
// run, its errno goes back through `report` (closed by a successful exec).
[[noreturn]] void execute(const ChildOptions& options, int report)
{
    for (const std::string& variable : options.environment) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            unsetenv(variable.c_str());
        } else {
            setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
    }
    std::vector<char*> argv;
    for (const std::string& word : options.command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

} // namespace

Child::Child(const ChildOptions& options)
{
    if (options.command.empty()) {
        throw Failure("cannot start a child: no command given");
    }
    name_ = options.command.front();
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    int execReport[2] = {-1, -1};
    if ((options.output == Stream::Pipe && pipe2(outputPipe, O_CLOEXEC) != 0) ||
        (options.errors == Stream::Pipe && pipe2(errorPipe, O_CLOEXEC) != 0) || pipe2(execReport, O_CLOEXEC) != 0) {
        throw Failure("cannot start " + name_ + ": no pipe (" + strerror(errno) + ")");
    }
    pid_ = fork();
    if (pid_ < 0) {
        throw Failure("cannot start " + name_ + ": fork failed (" + strerror(errno) + ")");
    }
    if (pid_ == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        openOn(STDIN_FILENO, "/dev/null", O_RDONLY);
        attach(STDOUT_FILENO, options.output, outputPipe[1], options.logFile);
        attach(STDERR_FILENO, options.errors, errorPipe[1], options.logFile);
        // The pipes were made close-on-exec; the copies dup2 made are not.
        execute(options, execReport[1]);
    }
    // Set on both sides, so the group exists whichever runs first.
    setpgid(pid_, pid_);
    if (outputPipe[0] >= 0) {
        close(outputPipe[1]);
        outputFd_ = outputPipe[0];
    }
    if (errorPipe[0] >= 0) {
        close(errorPipe[1]);
        errorFd_ = errorPipe[0];
        fcntl(errorFd_, F_SETFL, O_NONBLOCK);
    }
    // The report pipe closes unread when exec succeeds; an errno on it means
    // the command could not be run at all.
    close(execReport[1]);
    int execError = 0;
    const ssize_t got = read(execReport[0], &execError, sizeof execError);
    close(execReport[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        waitForExit(-1);
        closeOutput();
        if (errorFd_ >= 0) {
            close(errorFd_);
        }
        throw Failure("cannot run " + name_ + ": " + strerror(execError));
    }
}

Child::~Child()
{
    closeOutput();
    if (pid_ > 0 && !status_) {
        kill(-pid_, SIGKILL);
        waitForExit(-1);
    }
    if (errorFd_ >= 0) {
        close(errorFd_);
    }
}

bool Child::alive() { return !waitForExit(0).has_value(); }

std::optional<int> Child::waitForExit(int timeoutMs)
{
    const auto reaped = [&](int options) {
        int status = 0;
        rusage usage{};
        if (!status_ && wait4(pid_, &status, options, &usage) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            peakRssMb_ = static_cast<double>(usage.ru_maxrss) / 1024.0;
        }
        return status_.has_value();
    };
    if (timeoutMs < 0) {
        reaped(0);
    } else {
        pollUntil(
            timeoutMs, [&] { return reaped(WNOHANG); }, 10);
    }
    return status_;
}

int Child::stop(int graceMs)
{
    if (pid_ <= 0) {
        return -1;
    }
    if (!status_) {
        kill(-pid_, SIGTERM);
        if (!waitForExit(graceMs)) {
            kill(-pid_, SIGKILL);
        }
    }
    // Whatever of the group outlived the child goes with it.
    kill(-pid_, SIGKILL);
    return waitForExit(-1).value_or(-1);
}

std::optional<std::string> Child::readLine(int timeoutMs)
{
    const Deadline deadline(timeoutMs);
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end + 1);
            pending_.erase(0, end + 1);
            return line;
        }
        if (outputFd_ < 0) {
            throw Failure("cannot read " + name_ + "'s standard output: it is not a pipe open to the test");
        }
        pollfd readable{outputFd_, POLLIN, 0};
        if (poll(&readable, 1, deadline.msLeft()) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t count = read(outputFd_, buffer, sizeof buffer);
        if (count <= 0) {
            closeOutput();
            throw Failure(name_ + "'s standard output ended" +
                          (pending_.empty() ? "" : " after \"" + pending_ + "\" with no newline") + ": " + describe());
        }
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string Child::readFor(int timeoutMs)
{
    const Deadline deadline(timeoutMs);
    std::string all;
    while (!deadline.passed()) {
        const std::optional<std::string> line = readLine(deadline.msLeft());
        if (line) {
            all += *line;
        }
    }
    all += pending_;
    pending_.clear();
    return all;
}

std::string Child::readToEnd(int timeoutMs)
{
    if (outputFd_ < 0) {
        throw Failure("cannot read " + name_ + "'s standard output: it is not a pipe open to the test");
    }
    const Deadline deadline(timeoutMs);
    std::string all;
    all.swap(pending_);
    char buffer[4096];
    for (;;) {
        // Standard error is drained on the way, so that a child that writes
        // much there never blocks on a full pipe while we wait for its output.
        errors();
        pollfd readable{outputFd_, POLLIN, 0};
        if (poll(&readable, 1, std::min(deadline.msLeft(), 100)) < 0) {
            throw Failure("cannot wait for " + name_ + "'s output: " + strerror(errno));
        }
        if ((readable.revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t count = read(outputFd_, buffer, sizeof buffer);
            if (count <= 0) {
                closeOutput();
                return all;
            }
            all.append(buffer, static_cast<std::size_t>(count));
        } else if (deadline.passed()) {
            throw Failure(name_ + " had not closed its output after " + std::to_string(timeoutMs) +
                          " ms: " + describe());
        }
    }
}

Finished runToEnd(const std::vector<std::string>& command, int timeoutMs)
{
    ChildOptions options;
    options.command = command;
    Child child(options);
    const Deadline deadline(timeoutMs);
    Finished finished;
    finished.output = child.readToEnd(timeoutMs);
    const std::optional<int> status = child.waitForExit(std::max(deadline.msLeft(), 0));
    if (!status) {
        throw Failure(command.front() + " closed its output but did not end within " + std::to_string(timeoutMs) +
                      " ms");
    }
    finished.status = *status;
    finished.errors = child.errors();
    return finished;
}

std::string Child::describe()
{
    const std::optional<int> status = waitForExit(200);
    return name_ + (status ? " ended with status " + std::to_string(*status) : std::string(" still runs")) +
           "; its standard error: \"" + errors() + "\"";
}

void Child::closeOutput()
{
    if (outputFd_ >= 0) {
        close(outputFd_);
        outputFd_ = -1;
    }
}

std::string Child::errors()
{
    char buffer[4096];
    ssize_t count = 0;
    while (errorFd_ >= 0 && (count = read(errorFd_, buffer, sizeof buffer)) > 0) {
        errors_.append(buffer, static_cast<std::size_t>(count));
    }
    return errors_;
}

} // namespace support
