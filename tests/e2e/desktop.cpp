// ---------------------------------------------------------------------------
// Starting and stopping the desktops. Each part runs in a process group of
// its own, so that stopping it also ends what it started (mutter's Xwayland
// and the D-Bus session it runs in). What they write (settings, caches,
// logs) stays in a folder of the build; their sockets, whose paths may be
// no longer than 107 bytes wherever the build is, in a folder of their own
// in the run's temporary folder (TMPDIR, which tools/with-xvfb.sh gives the
// run), removed with the desktop.
// ---------------------------------------------------------------------------
#include "desktop.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "clock.h"
#include "failure.h"
#include "fixture.h"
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
    std::string folder = workDir() + "/desktop-XXXXXX";
    std::filesystem::create_directories(workDir());
    if (mkdtemp(folder.data()) == nullptr) {
        throw support::Failure("cannot make a folder under " + workDir());
    }
    work_ = folder;
    const char* tmp = std::getenv("TMPDIR");
    std::string runtime = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/desktop-XXXXXX";
    if (mkdtemp(runtime.data()) == nullptr) {
        throw support::Failure("cannot make a folder for the desktop's sockets: " + runtime);
    }
    runtime_ = runtime;
    try {
        if (kind == DesktopKind::Openbox) {
            startOpenbox();
        } else {
            startMutter();
        }
    } catch (...) {
        tearDown();
        throw;
    }
}

Desktop::~Desktop() { tearDown(); }

void Desktop::tearDown()
{
    while (!parts_.empty()) {
        parts_.back()->stop();
        parts_.pop_back();
    }
    xServer_.reset();
    restoreEnvironment("DISPLAY", savedDisplay_);
    restoreEnvironment("XAUTHORITY", savedAuthority_);
    for (const std::string& folder : {work_, runtime_}) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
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
    setenv("DISPLAY", xServer_->display().c_str(), 1);
    unsetenv("XAUTHORITY");
    const std::string log = work_ + "/openbox.log";
    // Openbox says it manages the display before it has finished starting,
    // and a window that comes between the two it never manages (seen on a
    // busy machine, and with openbox stopped right after it announced
    // itself); it runs its --startup command once it has finished.
    const std::string ready = runtime_ + "/started";
    startPart({"openbox", "--startup", "touch " + ready}, privateHome(), log);
    waitForWindowManager(10000, log);
    if (!support::pollUntil(
            20000, [&] { return std::filesystem::exists(ready); }, 20)) {
        throw support::Failure("openbox did not finish starting (its --startup command did not run) within 20 s; "
                               "its log:\n" +
                               readFile(log));
    }
}

void Desktop::startMutter()
{
    // Mutter keeps its Wayland socket and the X authority of its Xwayland in
    // XDG_RUNTIME_DIR, which must be private to the user (mkdtemp's is).
    const std::string runtime = runtime_;
    const std::string log = work_ + "/mutter.log";
    // Mutter needs a D-Bus session bus; dbus-run-session gives it one that
    // ends with it, its socket in the same folder (the system's session
    // configuration would make it in /tmp, and leave it there if the
    // session were killed).
    const std::string bus = work_ + "/session.conf";
    std::ofstream(bus) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          "  \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n"
                          "  <listen>unix:dir="
                       << runtime
                       << "</listen>\n  <auth>EXTERNAL</auth>\n  <standard_session_servicedirs/>\n"
                          "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    std::vector<std::string> environment = privateHome();
    environment.insert(environment.end(), {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR=" + runtime});
    // Its Xwayland's socket is made with mutter's umask: with none, any user
    // may connect, as to Xvfb's, and a program in the sandbox runs as
    // another user (teaching/sandbox/sandbox.cpp).
    startPart({"sh", "-c", "umask 0 && exec \"$@\"", "sh", "dbus-run-session", "--config-file=" + bus, "--", "mutter",
               "--wayland", "--headless", "--virtual-monitor", "1280x1024"},
              environment, log);

    // Mutter starts Xwayland on a free display number and says which.
    const std::regex announced("Using public X11 display (:[0-9]+)");
    std::smatch found;
    std::string text;
    if (!support::pollUntil(
            20000, [&] { return std::regex_search(text = readFile(log), found, announced); }, 50)) {
        throw support::Failure("mutter did not announce its X display within 20 s; its log:\n" + text);
    }
    setenv("DISPLAY", found[1].str().c_str(), 1);
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0) {
            setenv("XAUTHORITY", entry.path().c_str(), 1);
        }
    }
    waitForWindowManager(20000, log);
}

void Desktop::waitForWindowManager(int timeoutMs, const std::string& log)
{
    try {
        support::XConnection x; // tries for a few seconds to connect
        if (support::pollUntil(
                timeoutMs, [&] { return x.hasWindowManager(); }, 50)) {
            return;
        }
    } catch (const support::Failure& failure) {
        throw support::Failure(failure.what() + std::string("; the desktop's log:\n") + readFile(log));
    }
    throw support::Failure("no window manager took over the display " + environmentValue("DISPLAY") + " within " +
                           std::to_string(timeoutMs / 1000) + " s; the desktop's log:\n" + readFile(log));
}

} // namespace e2e
