// ---------------------------------------------------------------------------
// Starting and stopping the desktops: each part in a process group of its
// own, so that stopping it also ends what it started (mutter's Xwayland and
// the D-Bus session it runs in). Everything they write (settings, caches,
// logs, sockets) stays in a folder of the build.
// ---------------------------------------------------------------------------
#include "desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void restoreEnvironment(const char* name, const std::string& value)
{
    if (value.empty()) {
        unsetenv(name);
    } else {
        setenv(name, value.c_str(), 1);
    }
}

// Starts the command in a new process group, its output appended to `log`.
pid_t startGroup(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                 const std::string& log)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        execWith(command, environment);
    }
    // Set on both sides, so the group exists whichever runs first.
    setpgid(pid, pid);
    return pid;
}

// Asks the whole group to end, and makes sure it has after a few seconds.
void stopGroup(pid_t group)
{
    kill(-group, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(group, nullptr, WNOHANG) == 0 && Clock::now() < deadline) {
        sleepMs(20);
    }
    kill(-group, SIGKILL);
    waitpid(group, nullptr, WNOHANG);
}

bool hasWindowManager(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &left, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return status == Success && count == 1;
}

} // namespace

const char* nameOf(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Openbox:
        return "Openbox";
    case DesktopKind::MutterWayland:
        return "MutterWayland";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, DesktopKind kind) { return out << nameOf(kind); }

Desktop::Desktop(DesktopKind kind)
    : savedDisplay_(environmentValue("DISPLAY")), savedAuthority_(environmentValue("XAUTHORITY"))
{
    std::string folder = std::string(E2E_WORK_DIR) + "/desktop-XXXXXX";
    std::filesystem::create_directories(E2E_WORK_DIR);
    if (mkdtemp(folder.data()) == nullptr) {
        failure_ = "cannot make a folder under " + std::string(E2E_WORK_DIR);
        return;
    }
    work_ = folder;
    if (kind == DesktopKind::Openbox) {
        startOpenbox();
    } else {
        startMutter();
    }
}

Desktop::~Desktop()
{
    stop();
    restoreEnvironment("DISPLAY", savedDisplay_);
    restoreEnvironment("XAUTHORITY", savedAuthority_);
    if (!work_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(work_, ignored);
    }
}

std::vector<std::string> Desktop::privateHome() const
{
    return {"HOME=" + work_, "XDG_CONFIG_HOME=" + work_ + "/config", "XDG_CACHE_HOME=" + work_ + "/cache",
            "XDG_DATA_HOME=" + work_ + "/data"};
}

void Desktop::stop()
{
    for (auto group = groups_.rbegin(); group != groups_.rend(); ++group) {
        stopGroup(*group);
    }
    groups_.clear();
    xServer_.reset();
}

void Desktop::startOpenbox()
{
    xServer_ = std::make_unique<PrivateXServer>("1280x1024x24");
    if (xServer_->display().empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    setenv("DISPLAY", xServer_->display().c_str(), 1);
    unsetenv("XAUTHORITY");
    const std::string log = work_ + "/openbox.log";
    groups_.push_back(startGroup({"openbox"}, privateHome(), log));
    if (!waitForWindowManager(10000)) {
        failure_ = "openbox did not take over the display " + xServer_->display() + "; its log:\n" + readFile(log);
    }
}

void Desktop::startMutter()
{
    // Mutter keeps its Wayland socket and the X authority of its Xwayland in
    // XDG_RUNTIME_DIR, which must be private to the user.
    const std::string runtime = work_ + "/runtime";
    mkdir(runtime.c_str(), 0700);
    const std::string log = work_ + "/mutter.log";
    // Mutter needs a D-Bus session bus; dbus-run-session gives it one that
    // ends with it.
    std::vector<std::string> environment = privateHome();
    environment.insert(environment.end(), {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR=" + runtime});
    groups_.push_back(
        startGroup({"dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor", "1280x1024"},
                   environment, log));

    // Mutter starts Xwayland on a free display number and says which.
    const std::regex announced("Using public X11 display (:[0-9]+)");
    std::smatch found;
    std::string text;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!std::regex_search(text = readFile(log), found, announced) && Clock::now() < deadline) {
        sleepMs(50);
    }
    if (found.empty()) {
        failure_ = "mutter did not announce its X display; its log:\n" + text;
        return;
    }
    setenv("DISPLAY", found[1].str().c_str(), 1);
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0) {
            setenv("XAUTHORITY", entry.path().c_str(), 1);
        }
    }
    if (!waitForWindowManager(20000)) {
        failure_ = "no window manager on mutter's Xwayland " + found[1].str() + "; its log:\n" + readFile(log);
    }
}

bool Desktop::waitForWindowManager(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        Display* display = XOpenDisplay(nullptr);
        if (display != nullptr) {
            const bool ready = hasWindowManager(display);
            XCloseDisplay(display);
            if (ready) {
                return true;
            }
        }
        sleepMs(50);
    } while (Clock::now() < deadline);
    return false;
}

} // namespace e2e
