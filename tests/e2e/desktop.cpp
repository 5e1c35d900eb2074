// ---------------------------------------------------------------------------
// Starting and stopping the desktops. Each part runs in a process group of
// its own, so that stopping it also ends what it started (mutter's Xwayland
// and the D-Bus session it runs in). Everything they write (settings,
// caches, logs, sockets) stays in a folder of the build.
// ---------------------------------------------------------------------------
#include "desktop.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "clock.h"
#include "x11.h"

namespace e2e {

namespace {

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
    while (!parts_.empty()) {
        parts_.back()->stop();
        parts_.pop_back();
    }
    xServer_.reset();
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

void Desktop::startPart(std::vector<std::string> command, std::vector<std::string> environment, const std::string& log)
{
    support::ChildOptions options;
    options.command = std::move(command);
    options.environment = std::move(environment);
    options.output = support::Stream::LogFile;
    options.errors = support::Stream::LogFile;
    options.logFile = log;
    parts_.push_back(std::make_unique<support::Child>(options));
}

void Desktop::startOpenbox()
{
    xServer_ = std::make_unique<support::PrivateXServer>("1280x1024x24");
    if (xServer_->display().empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    setenv("DISPLAY", xServer_->display().c_str(), 1);
    unsetenv("XAUTHORITY");
    const std::string log = work_ + "/openbox.log";
    startPart({"openbox"}, privateHome(), log);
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
    startPart({"dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor", "1280x1024"},
              environment, log);

    // Mutter starts Xwayland on a free display number and says which.
    const std::regex announced("Using public X11 display (:[0-9]+)");
    std::smatch found;
    std::string text;
    const support::Deadline deadline(20000);
    while (!std::regex_search(text = readFile(log), found, announced) && !deadline.passed()) {
        support::sleepMs(50);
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
    const support::Deadline deadline(timeoutMs);
    do {
        support::XConnection x;
        if (x.connected() && x.hasWindowManager()) {
            return true;
        }
        support::sleepMs(50);
    } while (!deadline.passed());
    return false;
}

} // namespace e2e
