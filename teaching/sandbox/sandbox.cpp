// ---------------------------------------------------------------------------
// Runs a command that nobody vouches for (a student's program, or the
// compiler on a student's code) in a sandbox made with bubblewrap:
//   sandbox [--read PATH]... [--write PATH]... [--cache DIR] [--time SECONDS] [--chdir DIR]
//           [--name WHAT] -- COMMAND [ARG...]
// and gives the sandboxes their IPC namespace (see below):
//   sandbox --ipc-namespace -- COMMAND [ARG...]
//
// What the command sees: the system's programs, headers and libraries
// (/usr, read only), the PATHs given with --read (read only) and --write
// (writable), each at its own place, a /tmp of its own (64 MiB), and the X
// server that DISPLAY names: that one socket, and its XAUTHORITY if there is
// one. Its XDG_CACHE_HOME is in that /tmp, gone with it; --cache names a
// folder of caches that trusted programs made, which is copied there first
// (Mesa's compiled shaders, which it would otherwise compile again at each
// start), so that the command reads it and cannot change it. It has its
// standard output and error, nothing on standard input, and no other
// descriptor of the caller's. Nothing else of the machine: no home folder, no /etc but the
// dynamic linker's cache and the alternatives' links, no network (a network
// namespace of its own), no other process (a PID namespace of its own: the
// first process in it and everything it starts end when the command ends
// or this program does).
// Its System V shared memory is its caller's, which must be an IPC
// namespace of the caller's own (`sandbox --ipc-namespace`, around the
// checks; the machine's own is refused): Mesa's software GL hands each frame
// to the X server in a shared memory segment the server attaches by number,
// so the two must share one, and make grade gives each student's checks one
// with their X servers. Nothing in it outlives them, and no other program's
// segment is in it. The command runs as an unprivileged user: as root, the
// one GLUT_ALAP_SANDBOX_UID names (62000 unless said), which --write paths
// are handed to first, and which reaches them through any folder on the way
// (namespaces.h); otherwise the same user. Its environment is a few
// variables, not the caller's.
//
// Limits, each one reported on standard error in one line that starts
// "sandbox: " and names the command as --name says ("the program" unless
// said) when it is hit, and the command then stopped:
//   memory      more than 1 GiB held at once (resident private and shared
//               memory of all its processes, measured every 50 ms; an
//               address space of 2 GiB a process stops a faster grab)
//   processes   more than 128 processes and threads at once
//   time        still running after --time seconds (120 unless said), or
//               more than 120 s of processor time in one process
//   files       16 MiB a file, 128 open files a process
//   output      1 MiB on standard output and as much on standard error,
//               where those are pipes (a test reading them), kept here for
//               a reader that is slow; the rest is cut
// The exit status is the command's, 128 + the signal if a signal ended it,
// 125 when the sandbox stopped the command, and 126 when no sandbox could
// be made (no user namespaces, say), which the sandbox's line says starting
// "sandbox: cannot make the sandbox".
// ---------------------------------------------------------------------------
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "namespaces.h"

namespace {

const long long kMiB = 1024 * 1024;
const long long kMemoryLimit = 1024 * kMiB;
const long long kAddressSpace = 2048 * kMiB;
const int kTaskLimit = 128;
const rlim_t kCpuSeconds = 120;
const long long kFileSize = 16 * kMiB;
const rlim_t kOpenFiles = 128;
const long long kOutputLimit = kMiB;
const long long kTmpSize = 64 * kMiB;
const uid_t kDefaultUid = 62000;
const int kStopped = 125;   // a limit was hit
const int kCannotRun = 126; // no sandbox could be made: nothing of the command's ran
// The descriptors bwrap is given, at numbers of their own: a caller's open
// files stop at kInfoFd, and the shell that starts the command names the
// started-fd by one digit.
const int kInfoFd = 3;
const int kAuthorityFd = 4;
const int kStartedFd = 5;
// Where the caches --cache names are seen, to be copied from.
const std::string kCacheSeed = "/run/cache-seed";

struct Options {
    std::vector<std::string> read;
    std::vector<std::string> write;
    std::vector<std::string> command;
    std::string chdir = "/tmp";
    std::string cache; // copied into its XDG_CACHE_HOME
    std::string name = "the program";
    int seconds = 120;
};

[[noreturn]] void usage()
{
    std::cerr << "usage: sandbox [--read PATH]... [--write PATH]... [--cache DIR] [--time SECONDS] [--chdir DIR] "
                 "[--name WHAT] -- COMMAND [ARG...]\n"
                 "       sandbox --ipc-namespace -- COMMAND [ARG...]\n";
    std::exit(kCannotRun);
}

Options parse(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            usage();
        }
        const std::string value = argv[++i];
        if (option == "--read") {
            options.read.push_back(value);
        } else if (option == "--write") {
            options.write.push_back(value);
        } else if (option == "--cache") {
            options.cache = value;
        } else if (option == "--chdir") {
            options.chdir = value;
        } else if (option == "--name") {
            options.name = value;
        } else if (option == "--time" && std::atoi(value.c_str()) > 0) {
            options.seconds = std::atoi(value.c_str());
        } else {
            usage();
        }
    }
    for (++i; i < argc; ++i) {
        options.command.emplace_back(argv[i]);
    }
    if (options.command.empty()) {
        usage();
    }
    return options;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The X server's socket, for DISPLAY ":N" or ":N.S" (the only kind the
// tests start); nothing for any other.
std::string xSocket(const std::string& display)
{
    if (!startsWith(display, ":")) {
        return "";
    }
    const std::string number = display.substr(1, display.find('.') - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        return "";
    }
    const std::string socket = "/tmp/.X11-unix/X" + number;
    struct stat seen {};
    return stat(socket.c_str(), &seen) == 0 && S_ISSOCK(seen.st_mode) ? socket : "";
}

// A pipe already holding `data` (small: an X authority file), for bwrap's --ro-bind-data.
int pipeWith(const std::string& data)
{
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
        return -1;
    }
    close(ends[1]);
    return ends[0];
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// bwrap's words for the sandbox.
std::vector<std::string> bwrapCommand(const Options& options, int infoFd, int authorityFd, int startedFd)
{
    std::vector<std::string> args = {"bwrap",
                                     "--unshare-user",
                                     "--unshare-pid",
                                     "--unshare-net",
                                     "--unshare-uts",
                                     "--unshare-cgroup-try",
                                     "--disable-userns",
                                     "--die-with-parent",
                                     "--new-session",
                                     "--cap-drop",
                                     "ALL",
                                     "--info-fd",
                                     std::to_string(infoFd),
                                     "--ro-bind",
                                     "/usr",
                                     "/usr"};
    // /bin, /lib and the rest: links into /usr on a merged system, folders elsewhere.
    for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat seen {};
        if (lstat(top, &seen) != 0) {
            continue;
        }
        if (S_ISLNK(seen.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(top, target, sizeof target - 1);
            if (length > 0) {
                args.insert(args.end(), {"--symlink", std::string(target, static_cast<std::size_t>(length)), top});
            }
        } else if (S_ISDIR(seen.st_mode)) {
            args.insert(args.end(), {"--ro-bind", top, top});
        }
    }
    for (const char* file : {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/alternatives"}) {
        args.insert(args.end(), {"--ro-bind-try", file, file});
    }
    args.insert(args.end(),
                {"--proc", "/proc", "--dev", "/dev", "--size", std::to_string(kTmpSize), "--tmpfs", "/dev/shm",
                 "--remount-ro", "/dev", "--size", std::to_string(kTmpSize), "--tmpfs", "/tmp"});
    const std::string socket = xSocket(environment("DISPLAY"));
    if (!socket.empty()) {
        args.insert(args.end(), {"--dir", "/tmp/.X11-unix", "--ro-bind", socket, socket});
    }
    if (authorityFd >= 0) {
        args.insert(args.end(), {"--ro-bind-data", std::to_string(authorityFd), "/run/x-authority"});
    }
    for (const std::string& path : options.read) {
        args.insert(args.end(), {"--ro-bind", path, path});
    }
    for (const std::string& path : options.write) {
        args.insert(args.end(), {"--bind", path, path});
    }
    if (!options.cache.empty()) {
        args.insert(args.end(), {"--ro-bind", options.cache, kCacheSeed});
    }
    args.insert(args.end(), {"--remount-ro", "/", "--chdir", options.chdir, "--clearenv"});
    const auto set = [&](const std::string& name, const std::string& value) {
        args.insert(args.end(), {"--setenv", name, value});
    };
    set("PATH", "/usr/local/bin:/usr/bin:/bin");
    set("HOME", "/tmp");
    set("TMPDIR", "/tmp");
    set("XDG_CACHE_HOME", "/tmp/.cache");
    set("LANG", environment("LANG").empty() ? "C.UTF-8" : environment("LANG"));
    if (!socket.empty()) {
        set("DISPLAY", environment("DISPLAY"));
    }
    if (authorityFd >= 0) {
        set("XAUTHORITY", "/run/x-authority");
    }
    // The GL driver's own settings (Mesa's, libGL's) pass through.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        for (const char* prefix : {"MESA_", "LIBGL_", "GALLIUM_", "LP_"}) {
            if (startsWith(entry, prefix)) {
                set(entry.substr(0, entry.find('=')), entry.substr(entry.find('=') + 1));
            }
        }
    }
    // The command is started by a shell that first says so on the
    // started-fd (bwrap says the PID of its first process before it has
    // made the sandbox, and fails after): then the sandbox was made. It
    // copies the caches, if any, into the command's own.
    const std::string fd = std::to_string(startedFd);
    args.insert(args.end(), {"--", "/bin/sh", "-c",
                             "printf started >&" + fd + " && exec " + fd + ">&- && { [ ! -d " + kCacheSeed +
                                 " ] || cp -R " + kCacheSeed + "/. /tmp/.cache 2>/dev/null; exec \"$@\"; }",
                             "sh"});
    args.insert(args.end(), options.command.begin(), options.command.end());
    return args;
}

// How many processes and threads `uid` runs now, all over the machine.
long tasksOf(uid_t uid)
{
    long count = 0;
    DIR* proc = opendir("/proc");
    for (dirent* entry = proc != nullptr ? readdir(proc) : nullptr; entry != nullptr; entry = readdir(proc)) {
        struct stat seen {};
        const std::string dir = std::string("/proc/") + entry->d_name;
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && stat(dir.c_str(), &seen) == 0 && seen.st_uid == uid) {
            std::ifstream status(dir + "/status");
            for (std::string line; std::getline(status, line);) {
                if (startsWith(line, "Threads:")) {
                    count += std::atol(line.c_str() + 8);
                }
            }
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return count;
}

// What the sandbox's processes hold now: tasks, and resident private and shared memory in bytes.
struct Usage {
    long tasks = 0;
    long long memory = 0;
};

Usage usageOf(const std::string& pidNamespace, uid_t uid)
{
    Usage usage;
    if (pidNamespace.empty()) {
        return usage;
    }
    DIR* proc = opendir("/proc");
    for (dirent* entry = proc != nullptr ? readdir(proc) : nullptr; entry != nullptr; entry = readdir(proc)) {
        const std::string dir = std::string("/proc/") + entry->d_name;
        struct stat seen {};
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || stat(dir.c_str(), &seen) != 0 || seen.st_uid != uid) {
            continue;
        }
        char link[256];
        const ssize_t length = readlink((dir + "/ns/pid").c_str(), link, sizeof link);
        if (length <= 0 || std::string(link, static_cast<std::size_t>(length)) != pidNamespace) {
            continue;
        }
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);) {
            if (startsWith(line, "Threads:")) {
                usage.tasks += std::atol(line.c_str() + 8);
            } else if (startsWith(line, "RssAnon:") || startsWith(line, "RssShmem:")) {
                usage.memory += std::atoll(line.c_str() + line.find(':') + 1) * 1024;
            }
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return usage;
}

// Passes what the sandbox writes to one of its output pipes on to ours: up
// to the limit, kept here while the reader is slow (so the command never
// waits on a reader that does not read, and its flood is measured); past
// the limit, read and dropped, as it is said once.
struct Relay {
    int from = -1; // our end of the sandbox's pipe
    int to = -1;   // our own stdout or stderr
    const char* name = "";
    std::string who;
    long long taken = 0;
    std::string pending; // taken, not passed on yet
    bool cut = false;
    std::string first; // the first 4 KiB taken: bwrap's words, when it could not make the sandbox
};

void note(const std::string& what)
{
    const std::string line = "sandbox: " + what + "\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

bool writable(int fd)
{
    pollfd out{fd, POLLOUT, 0};
    return poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

// Takes one read's worth from the sandbox; false once its end is closed.
bool take(Relay& relay)
{
    char buffer[65536];
    const ssize_t count = read(relay.from, buffer, sizeof buffer);
    if (count <= 0) {
        return count < 0 && errno == EINTR;
    }
    const long long kept = std::min<long long>(kOutputLimit - relay.taken, count);
    relay.pending.append(buffer, static_cast<std::size_t>(std::max(kept, 0LL)));
    relay.first.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(count), 4096 - relay.first.size()));
    relay.taken += std::max(kept, 0LL);
    if (kept < count && !relay.cut) {
        relay.cut = true;
        note(relay.who + " printed more than 1 MiB on " + relay.name + "; the rest is cut");
    }
    return true;
}

// Passes on what the reader takes now without waiting (all of it, if
// `wait`). A reader that has gone (a test that closed the pipe, as `head`
// does) is passed on: the command's next write fails as it would have.
void pass(Relay& relay, bool wait)
{
    while (!relay.pending.empty() && (wait || writable(relay.to))) {
        const std::size_t size = wait ? relay.pending.size() : std::min<std::size_t>(relay.pending.size(), PIPE_BUF);
        const ssize_t wrote = write(relay.to, relay.pending.data(), size);
        if (wrote <= 0) {
            relay.pending.clear();
            if (relay.from >= 0) {
                close(relay.from);
                relay.from = -1;
            }
            return;
        }
        relay.pending.erase(0, static_cast<std::size_t>(wrote));
    }
}

// Written to when bwrap ends, so that the watch wakes at once.
int childEnded[2] = {-1, -1};
void onChildEnded(int) { (void)!write(childEnded[1], "x", 1); }

bool isPipe(int fd)
{
    struct stat seen {};
    return fstat(fd, &seen) == 0 && (S_ISFIFO(seen.st_mode) || S_ISSOCK(seen.st_mode));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::string(argv[1]) == "--ipc-namespace" && std::string(argv[2]) == "--") {
        return sandbox::runInIpcNamespace(std::vector<std::string>(argv + 3, argv + argc));
    }
    const Options options = parse(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    // The kernel's own IPC namespace has this number (PROC_IPC_INIT_INO).
    char ipc[64] = {};
    if (readlink("/proc/self/ns/ipc", ipc, sizeof ipc - 1) <= 0 || std::string(ipc) == "ipc:[4026531839]") {
        note(
            "cannot make the sandbox: refusing to run in the machine's own IPC namespace, where the command "
            "could reach other programs' shared memory: run the sandbox under `sandbox --ipc-namespace`, as make grade "
            "does");
        return kCannotRun;
    }

    const bool root = geteuid() == 0;
    uid_t uid = getuid();
    if (root) {
        const std::string given = environment("GLUT_ALAP_SANDBOX_UID");
        uid = given.empty() ? kDefaultUid : static_cast<uid_t>(std::atol(given.c_str()));
        for (const std::string& path : options.write) {
            if (chown(path.c_str(), uid, uid) != 0) {
                note("cannot make the sandbox: cannot hand " + path + " to the sandbox's user: " + strerror(errno));
                return kCannotRun;
            }
        }
        std::vector<std::string> paths = options.read;
        paths.insert(paths.end(), options.write.begin(), options.write.end());
        if (!options.cache.empty()) {
            paths.push_back(options.cache);
        }
        std::string why;
        if (!sandbox::openTheWay(paths, why)) {
            note("cannot make the sandbox: " + why);
            return kCannotRun;
        }
    }
    // The process limit is per user, all over the machine: room for the
    // sandbox beyond what the user runs already (most of all for a user who
    // is not root's sandbox user, whose own programs count too).
    const rlim_t processes = static_cast<rlim_t>(tasksOf(uid) + kTaskLimit + 32);

    int info[2];
    if (pipe2(info, O_CLOEXEC) != 0) {
        note(std::string("cannot make the sandbox: no pipe: ") + strerror(errno));
        return kCannotRun;
    }
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) {
        note(std::string("cannot make the sandbox: no pipe: ") + strerror(errno));
        return kCannotRun;
    }
    int authorityFd = -1;
    if (!environment("XAUTHORITY").empty() && !xSocket(environment("DISPLAY")).empty()) {
        authorityFd = pipeWith(readAll(environment("XAUTHORITY")));
    }
    Relay relays[2];
    for (int i = 0; i < 2; ++i) {
        relays[i].to = i + 1;
        relays[i].name = i == 0 ? "standard output" : "standard error";
        relays[i].who = options.name;
    }
    int childEnds[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        int ends[2];
        if (isPipe(i + 1) && pipe2(ends, O_CLOEXEC) == 0) {
            relays[i].from = ends[0];
            childEnds[i] = ends[1];
        }
    }

    const bool errorsRelayed = childEnds[1] >= 0;
    if (pipe2(childEnded, O_CLOEXEC | O_NONBLOCK) != 0) {
        note(std::string("cannot make the sandbox: no pipe: ") + strerror(errno));
        return kCannotRun;
    }
    signal(SIGCHLD, onChildEnded);
    const std::vector<std::string> words =
        bwrapCommand(options, kInfoFd, authorityFd >= 0 ? kAuthorityFd : -1, kStartedFd);
    const pid_t bwrap = fork();
    if (bwrap < 0) {
        note(std::string("cannot make the sandbox: cannot start bwrap: ") + strerror(errno));
        return kCannotRun;
    }
    if (bwrap == 0) {
        for (int i = 0; i < 2; ++i) {
            if (childEnds[i] >= 0) {
                dup2(childEnds[i], i + 1);
            }
        }
        signal(SIGPIPE, SIG_DFL);
        // Nothing on standard input, bwrap's pipes at their numbers, and no
        // other descriptor: a file or pipe the caller left open (without
        // close-on-exec) would reach the command.
        const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int infoEnd = fcntl(info[1], F_DUPFD_CLOEXEC, 10);
        const int startedEnd = fcntl(started[1], F_DUPFD_CLOEXEC, 10);
        const int authorityEnd = authorityFd >= 0 ? fcntl(authorityFd, F_DUPFD_CLOEXEC, 10) : -1;
        if (nothing < 0 || infoEnd < 0 || startedEnd < 0 || (authorityFd >= 0 && authorityEnd < 0) ||
            dup2(nothing, 0) < 0 || dup2(infoEnd, kInfoFd) < 0 || dup2(startedEnd, kStartedFd) < 0 ||
            (authorityEnd >= 0 && dup2(authorityEnd, kAuthorityFd) < 0)) {
            note(std::string("cannot make the sandbox: cannot hand bwrap its pipes: ") + strerror(errno));
            _exit(kCannotRun);
        }
        if (authorityEnd < 0) {
            close(kAuthorityFd);
        }
        close_range(kStartedFd + 1, ~0U, 0);
        const rlimit address{static_cast<rlim_t>(kAddressSpace), static_cast<rlim_t>(kAddressSpace)};
        const rlimit tasks{processes, processes};
        const rlimit cpu{kCpuSeconds, kCpuSeconds + 10};
        const rlimit size{static_cast<rlim_t>(kFileSize), static_cast<rlim_t>(kFileSize)};
        const rlimit files{kOpenFiles, kOpenFiles};
        const rlimit core{0, 0};
        setrlimit(RLIMIT_AS, &address);
        setrlimit(RLIMIT_NPROC, &tasks);
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_FSIZE, &size);
        setrlimit(RLIMIT_NOFILE, &files);
        setrlimit(RLIMIT_CORE, &core);
        if (root && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
            note(std::string("cannot make the sandbox: cannot become its user: ") + strerror(errno));
            _exit(kCannotRun);
        }
        // Set after the change of user, which clears it: bwrap ends with this program.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::vector<char*> argv2;
        for (const std::string& word : words) {
            argv2.push_back(const_cast<char*>(word.c_str()));
        }
        argv2.push_back(nullptr);
        execvp("bwrap", argv2.data());
        note(std::string("cannot make the sandbox: cannot run bwrap (Debian: apt-get install bubblewrap): ") +
             strerror(errno));
        _exit(kCannotRun);
    }
    close(info[1]);
    close(started[1]);
    for (int end : childEnds) {
        if (end >= 0) {
            close(end);
        }
    }
    if (authorityFd >= 0) {
        close(authorityFd);
    }

    // bwrap says the first sandboxed process's PID once it runs: its PID
    // namespace is the one whose processes count.
    std::string pidNamespace;
    std::string infoText;
    const auto start = std::chrono::steady_clock::now();
    std::string stopped;
    int status = 0;
    bool ended = false;
    while (!ended) {
        std::vector<pollfd> watched;
        for (const Relay& r : relays) {
            watched.push_back({r.from, POLLIN, 0});
        }
        watched.push_back({info[0], POLLIN, 0});
        watched.push_back({childEnded[0], POLLIN, 0});
        poll(watched.data(), watched.size(), 50);
        for (std::size_t i = 0; i < 2; ++i) {
            if (relays[i].from >= 0 && (watched[i].revents & (POLLIN | POLLHUP)) != 0 && !take(relays[i])) {
                close(relays[i].from);
                relays[i].from = -1;
            }
            pass(relays[i], false);
        }
        if (info[0] >= 0 && (watched[2].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[512];
            const ssize_t count = read(info[0], buffer, sizeof buffer);
            if (count > 0) {
                infoText.append(buffer, static_cast<std::size_t>(count));
            } else {
                close(info[0]);
                info[0] = -1;
            }
            const std::size_t at = infoText.find("\"child-pid\":");
            if (pidNamespace.empty() && at != std::string::npos) {
                const long child = std::atol(infoText.c_str() + at + 12);
                char link[256];
                const ssize_t length =
                    readlink(("/proc/" + std::to_string(child) + "/ns/pid").c_str(), link, sizeof link);
                pidNamespace = length > 0 ? std::string(link, static_cast<std::size_t>(length)) : "";
            }
        }
        const Usage usage = usageOf(pidNamespace, uid);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (stopped.empty() && usage.memory > kMemoryLimit) {
            stopped = options.name + " used more than 1 GiB of memory, the sandbox's limit; it was stopped";
        } else if (stopped.empty() && usage.tasks > kTaskLimit) {
            stopped = options.name + " ran more than " + std::to_string(kTaskLimit) +
                      " processes and threads at once, the sandbox's limit; it was stopped";
        } else if (stopped.empty() && seconds > options.seconds) {
            stopped = options.name + " was still running after " + std::to_string(options.seconds) +
                      " s, the sandbox's limit; it was stopped";
        }
        if (!stopped.empty()) {
            kill(bwrap, SIGKILL);
        }
        int raw = 0;
        if (waitpid(bwrap, &raw, WNOHANG) == bwrap) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            ended = true;
        }
    }
    // What the sandbox wrote before it ended; its pipes close with its last process.
    for (Relay& r : relays) {
        while (r.from >= 0 && take(r)) {
        }
        pass(r, true);
    }
    if (!stopped.empty()) {
        note(stopped);
        return kStopped;
    }
    // Without the shell's word that it started, bwrap failed to make the
    // sandbox: nothing of the command's ran.
    char word[16] = {};
    const ssize_t said = read(started[0], word, sizeof word - 1);
    if (said <= 0 || std::string(word) != "started") {
        // Everything on standard error came from bwrap, then: its last line says why.
        std::string bwrapSaid = relays[1].first.substr(0, relays[1].first.find_last_not_of('\n') + 1);
        bwrapSaid = bwrapSaid.substr(bwrapSaid.find_last_of('\n') + 1);
        if (!errorsRelayed) {
            bwrapSaid = "bwrap's words are above, on standard error";
        }
        note("cannot make the sandbox: " + (bwrapSaid.empty() ? std::string("bwrap said nothing") : bwrapSaid) +
             " (bwrap ended with status " + std::to_string(status) + " before it ran anything)");
        return kCannotRun;
    }
    if (status == 128 + SIGXCPU) {
        note(options.name + " used more than " + std::to_string(kCpuSeconds) +
             " s of processor time, the sandbox's limit; it was stopped");
    } else if (status == 128 + SIGXFSZ) {
        note(options.name + " wrote a file larger than 16 MiB, the sandbox's limit; it was stopped");
    }
    return status;
}
