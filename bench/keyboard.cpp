// ---------------------------------------------------------------------------
// XTEST key presses and the window they go to.
// ---------------------------------------------------------------------------
#include "keyboard.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

namespace bench {

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

namespace {

Window findShownWindow(Display* display, const std::string& title)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr && title == name &&
            XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
            found = children[i];
        }
        if (name != nullptr) {
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// A window can go between the listing of the windows and a question about
// it; Xlib's default handler would end the benchmark for that.
int ignoreVanishedWindow(Display* /*display*/, XErrorEvent* error)
{
    if (error->error_code != BadWindow) {
        std::cerr << "bench: X error " << int(error->error_code) << "\n";
    }
    return 0;
}

} // namespace

Keyboard::Keyboard() { XSetErrorHandler(ignoreVanishedWindow); }

Keyboard::~Keyboard()
{
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

bool Keyboard::focus(const std::string& title, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Window window = 0;
    for (;;) {
        // The server may turn a connection away while it is busy with the
        // program that just started (or the one that just ended): try again.
        if (display_ == nullptr) {
            display_ = XOpenDisplay(nullptr);
        }
        if (display_ != nullptr && (window = findShownWindow(display_, title)) != 0) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (window == 0) {
        return false;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), attributes.width / 2, attributes.height / 2,
                          &x, &y, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
    return true;
}

long long Keyboard::tap(const char* keysym)
{
    const KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XFlush(display_);
    const long long sent = monotonicNs();
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    XFlush(display_);
    return sent;
}

} // namespace bench
