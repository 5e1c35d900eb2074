// ---------------------------------------------------------------------------
// Desktops of the tests' own: an X server with a real window manager, or a
// Wayland compositor that runs X programs through Xwayland. While one runs,
// DISPLAY (and XAUTHORITY) of the test process point at it, so the program,
// the X session and xdotool all meet it without being told.
// ---------------------------------------------------------------------------
#pragma once

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

enum class DesktopKind {
    Openbox,       // Xvfb with openbox, a light stacking window manager
    MutterWayland, // mutter as a headless Wayland compositor, with Xwayland
};

const char* nameOf(DesktopKind kind);
std::ostream& operator<<(std::ostream& out, DesktopKind kind);

class Desktop {
public:
    explicit Desktop(DesktopKind kind);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Empty once the desktop runs; otherwise why it did not start.
    const std::string& failure() const { return failure_; }

private:
    // A home and settings folders inside this desktop's folder, as environment changes.
    std::vector<std::string> privateHome() const;
    void startOpenbox();
    void startMutter();
    // Waits until an X client can connect and a window manager has announced itself.
    bool waitForWindowManager(int timeoutMs);
    void stop();

    std::string work_; // a folder of this desktop's own under the build folder
    std::unique_ptr<PrivateXServer> xServer_;
    std::vector<pid_t> groups_; // process groups started, stopped in reverse
    std::string failure_;
    std::string savedDisplay_;
    std::string savedAuthority_;
};

} // namespace e2e
