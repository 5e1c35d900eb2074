// ---------------------------------------------------------------------------
// Xlib, DAMAGE and XTEST behind the XConnection.
// ---------------------------------------------------------------------------
#include "x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <sstream>

#include "clock.h"

namespace support {

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

Rgb Image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return kNoPixel;
    }
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

namespace {

// While the window tree is searched, other programs' windows come and go:
// one that went between two requests is no fault. Any other error is
// reported and the caller goes on (Xlib's default handler would end the
// process). Errors arrive late, so a search waits for the server's answers
// before it ends.
int windowsMayVanish = 0;

int reportXError(Display* display, XErrorEvent* error)
{
    if (windowsMayVanish > 0 && error->error_code == BadWindow) {
        return 0;
    }
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::cerr << "X error: " << text << " (request " << int(error->request_code) << ")\n";
    return 0;
}

class VanishingWindowsAllowed {
public:
    explicit VanishingWindowsAllowed(Display* display) : display_(display) { ++windowsMayVanish; }
    ~VanishingWindowsAllowed()
    {
        XSync(display_, False);
        --windowsMayVanish;
    }
    VanishingWindowsAllowed(const VanishingWindowsAllowed&) = delete;
    VanishingWindowsAllowed& operator=(const VanishingWindowsAllowed&) = delete;

private:
    Display* display_;
};

bool hasTitle(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    const bool same = XFetchName(display, window, &name) != 0 && name != nullptr && title == name;
    if (name != nullptr) {
        XFree(name);
    }
    return same;
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

void collectTitled(Display* display, Window parent, const std::string& title, std::vector<Window>& found)
{
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (hasTitle(display, children[i], title)) {
            found.push_back(children[i]);
        } else {
            collectTitled(display, children[i], title, found);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
}

// A client message about a window: to the window itself, or (as the EWMH
// asks of requests to the window manager) to the root window.
void sendMessage(Display* display, Window window, bool toWindowManager, const char* type,
                 std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    int i = 0;
    for (const long value : data) {
        event.xclient.data.l[i++] = value;
    }
    if (toWindowManager) {
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);
}

// The 32-bit items of a window's property, up to maxItems (Xlib hands them
// over as longs); none if it is not there or not of that type.
std::vector<unsigned long> propertyItems(Display* display, Window window, const char* name, Atom type, long maxItems)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, maxItems, False, type, &actualType,
                           &format, &count, &left, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

// Source indication 2: the request comes from a pager or a tool.
const long kFromPager = 2;

} // namespace

XConnection::XConnection()
{
    const Deadline deadline(5000);
    while ((display_ = XOpenDisplay(nullptr)) == nullptr && !deadline.passed()) {
        sleepMs(50);
    }
    XSetErrorHandler(reportXError);
}

XConnection::~XConnection()
{
    if (display_ == nullptr) {
        return;
    }
    // Keycodes lent to keysyms go back to having none.
    for (const auto& lent : lentKeycodes_) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display_, lent.second, 1, &none, 1);
    }
    XCloseDisplay(display_);
}

std::vector<Window> XConnection::windowsTitled(const std::string& title)
{
    std::vector<Window> found;
    const VanishingWindowsAllowed searching(display_);
    collectTitled(display_, DefaultRootWindow(display_), title, found);
    return found;
}

std::optional<Window> XConnection::waitForWindow(const std::string& title, const std::vector<Window>& known,
                                                 int timeoutMs)
{
    const Deadline deadline(timeoutMs);
    const VanishingWindowsAllowed searching(display_);
    do {
        for (const Window window : windowsTitled(title)) {
            if (std::find(known.begin(), known.end(), window) == known.end() && isViewable(display_, window)) {
                return window;
            }
        }
        sleepMs(20);
    } while (!deadline.passed());
    return std::nullopt;
}

Size XConnection::size(Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return Size{0, 0};
    }
    return Size{attributes.width, attributes.height};
}

bool XConnection::isFramed(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) {
        return false;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return parent != root;
}

bool XConnection::hasWindowManager()
{
    return propertyItems(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).size() == 1;
}

std::vector<Image> XConnection::windowIcons(Window window)
{
    // Width, height, then ARGB pixels, one icon after another.
    const std::vector<unsigned long> items = propertyItems(display_, window, "_NET_WM_ICON", XA_CARDINAL, 1L << 20);
    std::vector<Image> icons;
    for (std::size_t at = 0; at + 2 <= items.size();) {
        Image icon;
        icon.width = static_cast<int>(items[at]);
        icon.height = static_cast<int>(items[at + 1]);
        const std::size_t size = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
        at += 2;
        if (icon.width <= 0 || icon.height <= 0 || at + size > items.size()) {
            break;
        }
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned long argb = items[at + i];
            icon.pixels.push_back((argb >> 24) == 0
                                      ? kNoPixel
                                      : Rgb{static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                                            static_cast<int>(argb & 0xff)});
        }
        at += size;
        icons.push_back(icon);
    }
    return icons;
}

Image XConnection::capture(Window window)
{
    Image image;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return image; // the window has gone
    }
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), kNoPixel);

    // X refuses to read a window where it hangs off the screen (without a
    // window manager the toolkit's window sits at -1,-1), so such a window is
    // read as the part of the screen it covers, through the root window. A
    // window wholly on the screen is read itself: under a compositor (and
    // always under Xwayland) the root window does not hold what is shown.
    const Window root = DefaultRootWindow(display_);
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, root, 0, 0, &left, &top, &child);
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    const bool onScreen =
        left >= 0 && top >= 0 && left + image.width <= screenWidth && top + image.height <= screenHeight;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + image.width, screenWidth);
    const int y1 = std::min(top + image.height, screenHeight);
    if (x1 <= x0 || y1 <= y0) {
        return image;
    }
    XImage* shot = XGetImage(display_, onScreen ? window : root, onScreen ? 0 : x0, onScreen ? 0 : y0,
                             static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (shot == nullptr) {
        return image;
    }
    // A 24-bit TrueColor screen: 8 bits each of red, green and blue.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned long pixel = XGetPixel(shot, x - x0, y - y0);
            image.pixels[static_cast<std::size_t>((y - top) * image.width + (x - left))] =
                Rgb{static_cast<int>((pixel & shot->red_mask) >> 16), static_cast<int>((pixel & shot->green_mask) >> 8),
                    static_cast<int>(pixel & shot->blue_mask)};
        }
    }
    XDestroyImage(shot);
    return image;
}

int XConnection::onEachFrame(Window window, int durationMs, const std::function<bool()>& frameShown)
{
    int eventBase = 0;
    int errorBase = 0;
    if (XDamageQueryExtension(display_, &eventBase, &errorBase) == 0) {
        std::cerr << "the X server has no DAMAGE extension\n";
        return -1;
    }
    // Each frame the program swaps onto the window damages it once; the
    // damage is taken back at once, so the next frame reports again.
    const Damage damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
    XSync(display_, False);
    int frames = 0;
    bool more = true;
    const Deadline deadline(durationMs);
    while (more && !deadline.passed()) {
        while (more && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == eventBase + XDamageNotify) {
                ++frames;
                XDamageSubtract(display_, damage, None, None);
                more = frameShown();
            }
        }
        pollfd readable{ConnectionNumber(display_), POLLIN, 0};
        poll(&readable, 1, more ? deadline.msLeft() : 0);
    }
    XDamageDestroy(display_, damage);
    XSync(display_, True);
    return frames;
}

int XConnection::countFrames(Window window, int durationMs)
{
    return onEachFrame(window, durationMs, [] { return true; });
}

int XConnection::watchFrames(Window window, int durationMs, const std::function<bool(const Image&)>& seen)
{
    return onEachFrame(window, durationMs, [&] { return seen(capture(window)); });
}

void XConnection::resize(Window window, int width, int height)
{
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void XConnection::requestClose(Window window)
{
    sendMessage(display_, window, false, "WM_PROTOCOLS",
                {static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime});
}

void XConnection::resizeThroughWindowManager(Window window, int width, int height)
{
    // Flags: width and height given (bits 10 and 11), and the source (bits 12-13).
    const long flags = (1L << 10) | (1L << 11) | (kFromPager << 12);
    sendMessage(display_, window, true, "_NET_MOVERESIZE_WINDOW", {flags, 0, 0, width, height});
}

void XConnection::closeThroughWindowManager(Window window)
{
    sendMessage(display_, window, true, "_NET_CLOSE_WINDOW", {CurrentTime, kFromPager});
}

Window XConnection::focus()
{
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus(display_, &focused, &revertTo);
    return focused;
}

Point XConnection::pointerIn(Window window)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    Point point{0, 0};
    unsigned int buttons = 0;
    XQueryPointer(display_, window, &root, &child, &rootX, &rootY, &point.x, &point.y, &buttons);
    return point;
}

void XConnection::movePointer(Window window, int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XSync(display_, False);
    const Deadline deadline(2000);
    while (!deadline.passed()) {
        const Point now = pointerIn(window);
        if (now.x == x && now.y == y) {
            return;
        }
        sleepMs(5);
    }
}

unsigned char XConnection::keycodeFor(const std::string& keysymName)
{
    const KeySym keysym = XStringToKeysym(keysymName.c_str());
    if (keysym == NoSymbol) {
        std::cerr << "no X keysym is named \"" << keysymName << "\"\n";
        return 0;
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
        std::cerr << "no spare keycode for \"" << keysymName << "\"\n";
        return 0;
    }
    // The same keysym with and without Shift, as a layout binds a letter.
    KeySym bound[] = {keysym, keysym};
    XChangeKeyboardMapping(display_, keycode, 2, bound, 1);
    XSync(display_, False);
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
    if (keys.empty() || std::find(keys.begin(), keys.end(), 0) != keys.end()) {
        return 0;
    }
    long long sent = 0;
    for (const unsigned char key : keys) {
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
    }
    XFlush(display_);
    sent = monotonicNs();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        XTestFakeKeyEvent(display_, *key, False, CurrentTime);
    }
    XFlush(display_);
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
    XSync(display_, False);
}

} // namespace support
