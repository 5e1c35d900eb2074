// ---------------------------------------------------------------------------
// The connection, its X errors, windows found by title, and the requests a
// window manager (or the user, through it) makes of a window.
// ---------------------------------------------------------------------------
#include "x11.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "clock.h"
#include "failure.h"

namespace support {

namespace {

// While the window tree is searched, other programs' windows come and go:
// one that went between two requests is no fault. Any other error is kept
// until the next check (Xlib's default handler would end the process, and
// an exception must not pass through Xlib's C frames); errors arrive late,
// so a search and every check wait for the server's answers first.
int windowsMayVanish = 0;
std::string xErrors;

int noteXError(Display* display, XErrorEvent* error)
{
    if (windowsMayVanish > 0 && error->error_code == BadWindow) {
        return 0;
    }
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    xErrors +=
        std::string(xErrors.empty() ? "" : "; ") + text + " (request " + std::to_string(int(error->request_code)) + ")";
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

std::string titleOf(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
    }
    if (name != nullptr) {
        XFree(name);
    }
    return title;
}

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
        return; // it went while we looked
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
    if (!pollUntil(
            5000, [this] { return (display_ = XOpenDisplay(nullptr)) != nullptr; }, 50)) {
        const char* name = std::getenv("DISPLAY");
        throw Failure("cannot open the X display \"" + std::string(name != nullptr ? name : "") + "\" within 5 s");
    }
    XSetErrorHandler(noteXError);
}

XConnection::~XConnection()
{
    // A button a test pressed and never released (it failed in between)
    // goes up, so that the next test's pointer is not dragging.
    for (const unsigned int button : heldButtons_) {
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    // Keycodes lent to keysyms go back to having none.
    for (const auto& lent : lentKeycodes_) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display_, lent.second, 1, &none, 1);
    }
    XCloseDisplay(display_);
    xErrors.clear();
}

void XConnection::throwOnXErrors(const std::string& doing)
{
    XSync(display_, False);
    if (!xErrors.empty()) {
        const std::string errors = xErrors;
        xErrors.clear();
        throw Failure(doing + ": X error: " + errors);
    }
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
    std::optional<Window> shown;
    pollUntil(timeoutMs, [&] {
        const VanishingWindowsAllowed searching(display_);
        for (const Window window : windowsTitled(title)) {
            if (std::find(known.begin(), known.end(), window) == known.end() && isViewable(display_, window)) {
                shown = window;
            }
        }
        return shown.has_value();
    });
    return shown;
}

std::string XConnection::title(Window window)
{
    const VanishingWindowsAllowed searching(display_);
    return titleOf(display_, window);
}

std::vector<Window> XConnection::topLevelWindows()
{
    const VanishingWindowsAllowed searching(display_);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> shown;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        throw Failure("cannot list the root window's children");
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (isViewable(display_, children[i])) {
            shown.push_back(children[i]);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return shown;
}

Size XConnection::size(Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        throw Failure("cannot read the size of window " + std::to_string(window) + ": it has gone");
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
        throw Failure("cannot find the parent of window " + std::to_string(window) + ": it has gone");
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
            throw Failure("window " + std::to_string(window) + " has a malformed _NET_WM_ICON");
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

GlxVisual XConnection::glxVisual(Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        throw Failure("cannot read the attributes of window " + std::to_string(window));
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display_, VisualIDMask, &wanted, &count);
    if (info == nullptr || count == 0) {
        throw Failure("X knows no visual " + std::to_string(wanted.visualid) + " of window " + std::to_string(window));
    }
    int useGl = 0;
    int rgba = 0;
    int doubleBuffer = 0;
    int depth = 0;
    const bool answered = glXGetConfig(display_, info, GLX_USE_GL, &useGl) == 0 &&
                          glXGetConfig(display_, info, GLX_RGBA, &rgba) == 0 &&
                          glXGetConfig(display_, info, GLX_DOUBLEBUFFER, &doubleBuffer) == 0 &&
                          glXGetConfig(display_, info, GLX_DEPTH_SIZE, &depth) == 0;
    XFree(info);
    if (!answered || useGl == 0) {
        throw Failure("window " + std::to_string(window) + " was not made with a GL visual");
    }
    return GlxVisual{rgba != 0, doubleBuffer != 0, depth};
}

void XConnection::resize(Window window, int width, int height)
{
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    throwOnXErrors("resizing window " + std::to_string(window));
}

void XConnection::expose(Window window)
{
    XClearArea(display_, window, 0, 0, 0, 0, True);
    throwOnXErrors("exposing window " + std::to_string(window));
}

void XConnection::raise(Window window)
{
    XRaiseWindow(display_, window);
    throwOnXErrors("raising window " + std::to_string(window));
}

void XConnection::paint(Window window, const Rgb& colour)
{
    const GC gc = XCreateGC(display_, window, 0, nullptr);
    // A 24-bit TrueColor window, as capture() reads it: the pixel is the colour.
    XSetForeground(display_, gc,
                   (static_cast<unsigned long>(colour.r) << 16) | (static_cast<unsigned long>(colour.g) << 8) |
                       static_cast<unsigned long>(colour.b));
    // The server clips the rectangle to the window, whatever its size.
    XFillRectangle(display_, window, gc, 0, 0, 0x7fff, 0x7fff);
    XFreeGC(display_, gc);
    XSync(display_, False);
    throwOnXErrors("painting window " + std::to_string(window));
}

void XConnection::requestClose(Window window)
{
    sendMessage(display_, window, false, "WM_PROTOCOLS",
                {static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime});
    throwOnXErrors("asking window " + std::to_string(window) + " to close");
}

void XConnection::resizeThroughWindowManager(Window window, int width, int height)
{
    // Flags: width and height given (bits 10 and 11), and the source (bits 12-13).
    const long flags = (1L << 10) | (1L << 11) | (kFromPager << 12);
    sendMessage(display_, window, true, "_NET_MOVERESIZE_WINDOW", {flags, 0, 0, width, height});
    throwOnXErrors("asking the window manager to resize window " + std::to_string(window));
}

void XConnection::closeThroughWindowManager(Window window)
{
    sendMessage(display_, window, true, "_NET_CLOSE_WINDOW", {CurrentTime, kFromPager});
    throwOnXErrors("asking the window manager to close window " + std::to_string(window));
}

Window XConnection::focus()
{
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus(display_, &focused, &revertTo);
    return focused;
}

} // namespace support
