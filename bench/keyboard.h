// ---------------------------------------------------------------------------
// Key presses for the benchmark, sent to the X server through XTEST from
// this process (starting a tool such as xdotool for every press would cost
// more than what is measured), each timed on the monotonic clock.
// ---------------------------------------------------------------------------
#pragma once

#include <string>

struct _XDisplay;

namespace bench {

class Keyboard {
public:
    Keyboard(); // on $DISPLAY, connected by the first focus()
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Waits for a shown top-level window titled exactly `title` and rests
    // the pointer in its middle: without a window manager, the keyboard
    // goes where the pointer is. False if none appeared in time.
    bool focus(const std::string& title, int timeoutMs);

    // Presses and releases a key (an X keysym name such as "Right" or
    // "F1"); returns the CLOCK_MONOTONIC time, in nanoseconds, at which
    // the press had been handed to the X server.
    long long tap(const char* keysym);

private:
    _XDisplay* display_ = nullptr;
};

long long monotonicNs();

} // namespace bench
