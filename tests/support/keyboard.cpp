// ---------------------------------------------------------------------------
// The pointer and the keyboard, driven through XTEST as if a user moved and
// typed: the X server delivers the events as it would a real device's.
// ---------------------------------------------------------------------------
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <sstream>

#include "clock.h"
#include "failure.h"
#include "x11.h"

namespace support {

Point XConnection::pointerIn(Window window)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    Point point{0, 0};
    unsigned int buttons = 0;
    if (XQueryPointer(display_, window, &root, &child, &rootX, &rootY, &point.x, &point.y, &buttons) == 0) {
        throw Failure("cannot say where the pointer is in window " + std::to_string(window) +
                      ": it is on another screen");
    }
    return point;
}

void XConnection::movePointer(Window window, int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    throwOnXErrors("moving the pointer into window " + std::to_string(window));
    Point now{};
    const auto arrived = [&] {
        now = pointerIn(window);
        return now.x == x && now.y == y;
    };
    if (!pollUntil(2000, arrived, 5)) {
        throw Failure("moved the pointer to (" + std::to_string(x) + "," + std::to_string(y) + ") in window " +
                      std::to_string(window) + ", but it stayed at (" + std::to_string(now.x) + "," +
                      std::to_string(now.y) + ")");
    }
}

namespace {

// The core protocol reports buttons 1 to 5 held, in the state mask of
// XQueryPointer: Button1Mask is bit 8, Button5Mask bit 12.
const unsigned int kButtonsWithAMask = 5;

void checkButtonNumber(const std::string& doing, unsigned int button)
{
    if (button < 1 || button > kButtonsWithAMask) {
        throw Failure("cannot " + doing + " mouse button " + std::to_string(button) +
                      ": X numbers them from 1, and shows only buttons 1 to 5 held");
    }
}

} // namespace

bool XConnection::buttonHeld(unsigned int button)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int state = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y, &state);
    return (state & (static_cast<unsigned int>(Button1Mask) << (button - 1))) != 0;
}

void XConnection::pressButton(Window window, int x, int y, unsigned int button)
{
    checkButtonNumber("press", button);
    movePointer(window, x, y);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    const std::string doing =
        "pressing mouse button " + std::to_string(button) + " in window " + std::to_string(window);
    throwOnXErrors(doing);
    heldButtons_.insert(button);
    if (!pollUntil(
            2000, [&] { return buttonHeld(button); }, 5)) {
        throw Failure(doing + ": the X server does not show it held");
    }
}

void XConnection::releaseButton(unsigned int button)
{
    checkButtonNumber("release", button);
    if (heldButtons_.count(button) == 0) {
        throw Failure("cannot release mouse button " + std::to_string(button) + ": it is not held");
    }
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    const std::string doing = "releasing mouse button " + std::to_string(button);
    throwOnXErrors(doing);
    heldButtons_.erase(button);
    if (!pollUntil(
            2000, [&] { return !buttonHeld(button); }, 5)) {
        throw Failure(doing + ": the X server still shows it held");
    }
}

unsigned char XConnection::keycodeFor(const std::string& keysymName)
{
    const KeySym keysym = XStringToKeysym(keysymName.c_str());
    if (keysym == NoSymbol) {
        throw Failure("cannot press \"" + keysymName + "\": X has no keysym of that name");
    }
    KeyCode keycode = XKeysymToKeycode(display_, keysym);
    if (keycode != 0) {
        return keycode;
    }
    const auto lent = lentKeycodes_.find(keysym);
    if (lent != lentKeycodes_.end()) {
        return lent->second;
    }
    // No key has it (a letter of another layout, say): lend it a keycode
    // that has no keysyms, as a keyboard layout would bind it. Clients hear
    // of the change through a MappingNotify event.
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display_, &first, &last);
    int perKeycode = 0;
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perKeycode);
    for (int code = first; code <= last && keycode == 0; ++code) {
        const KeySym* syms = map + (code - first) * perKeycode;
        bool unused = std::all_of(syms, syms + perKeycode, [](KeySym s) { return s == NoSymbol; });
        for (const auto& other : lentKeycodes_) {
            unused = unused && other.second != code;
        }
        if (unused) {
            keycode = static_cast<KeyCode>(code);
        }
    }
    XFree(map);
    if (keycode == 0) {
        throw Failure("cannot press \"" + keysymName + "\": no key has it, and no keycode is free to lend it");
    }
    // The same keysym with and without Shift, as a layout binds a letter.
    KeySym bound[] = {keysym, keysym};
    XChangeKeyboardMapping(display_, keycode, 2, bound, 1);
    throwOnXErrors("lending a keycode to \"" + keysymName + "\"");
    // Give clients a moment to take in the new mapping before the key
    // comes (Wine, for one, reads its whole keyboard layout again).
    sleepMs(200);
    lentKeycodes_[keysym] = keycode;
    return keycode;
}

long long XConnection::pressKey(const std::string& chord)
{
    std::vector<unsigned char> keys; // modifiers first, the key last
    std::stringstream parts(chord);
    std::string part;
    while (std::getline(parts, part, '+')) {
        const std::string name = part == "shift"  ? "Shift_L"
                                 : part == "ctrl" ? "Control_L"
                                 : part == "alt"  ? "Alt_L"
                                                  : part;
        keys.push_back(keycodeFor(name));
    }
    if (keys.empty()) {
        throw Failure("cannot press \"" + chord + "\": no key named");
    }
    for (const unsigned char key : keys) {
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
    }
    XFlush(display_);
    const long long sent = monotonicNs();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        XTestFakeKeyEvent(display_, *key, False, CurrentTime);
    }
    throwOnXErrors("pressing \"" + chord + "\"");
    return sent;
}

void XConnection::pressKeys(const std::vector<std::string>& chords, int repeat, double delayMs)
{
    for (int round = 0; round < repeat; ++round) {
        for (const std::string& chord : chords) {
            pressKey(chord);
            sleepMs(delayMs);
        }
    }
}

} // namespace support
