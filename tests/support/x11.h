// ---------------------------------------------------------------------------
// The X side of the tests and the benchmark, through one connection: windows
// found by title and what a window manager asks of them (x11.cpp), their
// pixels and frames (pixels.cpp), and the pointer and keyboard driven
// through XTEST (keyboard.cpp).
//
// Whatever cannot be done as asked (no display, a window that has gone, a
// key name X does not know, an X error) throws a support::Failure saying so.
// ---------------------------------------------------------------------------
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

struct _XDisplay;

namespace support {

// X11 ids and the display, without pulling Xlib's macros (None, Bool, ...) into every file.
using Window = unsigned long;
using Display = _XDisplay;

struct Rgb {
    int r;
    int g;
    int b;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
// Every channel within the tolerance.
bool near(const Rgb& a, const Rgb& b, int tolerance);

// What at() gives outside the image: no colour is near it.
const Rgb kNoPixel{-1000, -1000, -1000};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row by row from the top left
    Rgb at(int x, int y) const;
};

// A picture file (a binary PPM, or PNG or any other ImageMagick reads), as
// an Image. Throws if it cannot be read.
Image readPicture(const std::string& path);
// The same the other way: a .ppm file written as it is, anything else
// through ImageMagick. Throws if it cannot be written.
void writePicture(const Image& image, const std::string& path);

struct Point {
    int x;
    int y;
};

struct Size {
    int width;
    int height;
};

// What GLX says of the visual a window was made with: the pixel format the
// program asked its toolkit for.
struct GlxVisual {
    bool rgba;
    bool doubleBuffered;
    int depthBits;
};

class XConnection {
public:
    // Connects to $DISPLAY; a server busy with a program that just started
    // or ended may turn a connection away, so it tries for a few seconds
    // before it gives up and throws.
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return display_; }

    // ---- windows
    // Windows with exactly this title, at any depth (a window manager puts
    // each top-level window inside a frame of its own).
    std::vector<Window> windowsTitled(const std::string& title);
    // A shown window with this title that is not among `known`, or nothing
    // if none comes within the timeout.
    std::optional<Window> waitForWindow(const std::string& title, const std::vector<Window>& known, int timeoutMs);
    // The shown children of the root window: each program's top-level
    // windows where no window manager runs, their frames where one does.
    std::vector<Window> topLevelWindows();
    // The window's title (WM_NAME), "" if it has none or has gone.
    std::string title(Window window);
    Size size(Window window);
    // True if the window is inside another (a frame), not a child of the root.
    bool isFramed(Window window);
    // A window manager has announced itself on the root window.
    bool hasWindowManager();
    // The icons a program gave its window for the desktop (_NET_WM_ICON),
    // fully transparent pixels as kNoPixel.
    std::vector<Image> windowIcons(Window window);
    // The window's visual as GLX describes it; throws if it is no GL visual.
    GlxVisual glxVisual(Window window);

    // ---- pixels and frames
    // What the window shows; where it hangs off the screen, kNoPixel.
    Image capture(Window window);
    // Frames the window showed in the given time, counted by X DAMAGE events.
    // An expose is reported too, drawn or not (seen under Xvfb: damage to
    // the window of a program that never swapped): paint() and capture()
    // tell a frame for certain.
    int countFrames(Window window, int durationMs);
    // Captures the window after each frame it shows, and hands the picture
    // to `seen` until it returns false or the time is up; the frames seen.
    int watchFrames(Window window, int durationMs, const std::function<bool(const Image&)>& seen);
    // Waits until the window has shown `frames` more frames, or the time is
    // up; the frames it showed, `frames` at most. Counted as countFrames()
    // counts them: one report of damage a frame, but now and then, near the
    // start, two for one frame (seen under Xvfb: three reports for the two
    // frames of a program that then hung), so "N frames" means N - 1 at least.
    int waitForFrames(Window window, int frames, int timeoutMs);

    // Has the X server tell the window that all of it must be drawn again
    // (an Expose, as when a window above it goes away).
    void expose(Window window);
    // Puts the window above every other window of its X server.
    void raise(Window window);
    // Fills the whole window with one colour, as any X client may draw on
    // any window: what shows there until its program draws a frame over it.
    void paint(Window window, const Rgb& colour);

    // ---- what a window manager does
    // The user drags the frame's edge, or clicks the close button (WM_DELETE_WINDOW).
    void resize(Window window, int width, int height);
    void requestClose(Window window);
    // The same two asked of a running window manager, as a pager or wmctrl
    // does (_NET_MOVERESIZE_WINDOW and _NET_CLOSE_WINDOW to the root window).
    void resizeThroughWindowManager(Window window, int width, int height);
    void closeThroughWindowManager(Window window);

    // ---- pointer and keyboard, through XTEST
    Window focus();
    // The pointer, in the window's own pixels.
    Point pointerIn(Window window);
    // Moves the pointer to (x, y) in the window and waits until it is there;
    // without a window manager the keyboard follows it.
    void movePointer(Window window, int x, int y);
    // Presses and releases a key chord such as "a", "shift+a", "ctrl+alt+Delete"
    // or "F1" (X keysym names, modifiers shift, ctrl and alt); a keysym that
    // no key has is lent a spare keycode. A name X does not know throws.
    // Returns the monotonic time, in nanoseconds, at which the press had
    // been handed to the server.
    long long pressKey(const std::string& chord);
    // Each chord in order, the whole list `repeat` times, delayMs apart.
    void pressKeys(const std::vector<std::string>& chords, int repeat = 1, double delayMs = 10);
    // Moves the pointer to (x, y) in the window and presses mouse button
    // `button` there (X numbers them 1 left, 2 middle, 3 right, 4 and 5 the
    // wheel), and waits until the server has it held. It stays held until
    // releaseButton(), or until this connection closes.
    void pressButton(Window window, int x, int y, unsigned int button);
    // Releases a button that pressButton() holds, and waits until the server
    // has it up; a button not held throws.
    void releaseButton(unsigned int button);

private:
    int onEachFrame(Window window, int durationMs, const std::function<bool()>& frameShown);
    unsigned char keycodeFor(const std::string& keysymName);
    // Whether the server has the mouse button held, as XQueryPointer says.
    bool buttonHeld(unsigned int button);
    // Waits for the server to have handled every request so far, and throws
    // if any of them drew an X error, saying what was being done.
    void throwOnXErrors(const std::string& doing);

    Display* display_ = nullptr;
    std::map<unsigned long, unsigned char> lentKeycodes_; // keysym -> spare keycode
    std::set<unsigned int> heldButtons_;                  // pressed, not yet released
};

} // namespace support
