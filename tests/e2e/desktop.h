// ---------------------------------------------------------------------------
// Desktops of the tests' own: an X server with a real window manager, or a
// Wayland compositor that runs X programs through Xwayland. While one runs,
// DISPLAY (and XAUTHORITY) of the test process point at it, so the program
// and the X connection meet it without being told.
// ---------------------------------------------------------------------------
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "child.h"
#include "x_server.h"

namespace e2e {

enum class DesktopKind {
    Openbox,       // Xvfb with openbox, a light stacking window manager
    MutterWayland, // mutter as a headless Wayland compositor, with Xwayland
};

const char* nameOf(DesktopKind kind);
std::ostream& operator<<(std::ostream& out, DesktopKind kind);

class Desktop {
public:
    // Starts the desktop and waits until its window manager runs; throws a
    // support::Failure with its log if it does not.
    explicit Desktop(DesktopKind kind);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The window manager's process (openbox, or mutter), to hold up for a
    // while, as a busy machine would.
    pid_t windowManager() const { return parts_.front()->pid(); }

private:
    // A home and settings folders inside this desktop's folder, as environment changes.
    std::vector<std::string> privateHome() const;
    // Starts a part of the desktop, its output going to a log of its own.
    void startPart(std::vector<std::string> command, std::vector<std::string> environment, const std::string& log);
    void startOpenbox();
    void startMutter();
    // Waits until an X client can connect and a window manager has
    // announced itself; throws with the log if none does.
    void waitForWindowManager(int timeoutMs, const std::string& log);
    // Puts things back as they were before the desktop: for the destructor,
    // and for a constructor that throws (then no destructor runs).
    void tearDown();

    std::string work_;    // a folder of this desktop's own under the build folder
    std::string runtime_; // its sockets' folder, in the run's own temporary folder (a short path)
    std::unique_ptr<support::PrivateXServer> xServer_;
    std::vector<std::unique_ptr<support::Child>> parts_; // stopped in reverse order
    std::string savedDisplay_;
    std::string savedAuthority_;
};

} // namespace e2e
