// ---------------------------------------------------------------------------
// End-to-end harness: processes, pipes, windows, pixels and key presses.
// ---------------------------------------------------------------------------
#include "harness.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Gives the whole milliseconds left until the deadline, clamped to 0 once it has passed. The
// result can go straight to poll() as a timeout, where a negative value would mean waiting
// forever.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The deadline is on the steady clock, so changes to the wall clock neither shorten nor stretch a
// wait.
Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

// Builds the exact line the program prints for a character key. The modifiers text is pasted after
// ". " with no separator added, and the newline comes last. For example, reportLine('q') gives
// "... kodja q, pozicio (100,120). " followed by "\n".
std::string reportLine(char key, const std::string& modifiers, int x, int y)
{
    return std::string("Billentyu lenyomva, kodja ") + key + ", pozicio (" + std::to_string(x) + "," +
           std::to_string(y) + "). " + modifiers + "\n";
}

// ---- Program -----------------------------------------------------------------

void execWith(std::vector<std::string> command, const std::vector<std::string>& environment)
{
    for (const std::string& variable : environment) {
        // Splits at the first '=' only, so a value may itself contain '='. For example, "A=b=c"
        // sets A to "b=c".
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            unsetenv(variable.c_str());
        } else {
            setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
    }
    // The argv pointers point into the by-value copy `command`, which stays alive until execvp
    // replaces the process. execvp requires the terminating nullptr.
    std::vector<char*> argv;
    for (std::string& word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit skips the atexit handlers and the stdio buffers the
    // child inherited from the test process; 127 is the shell's "command not found" code.
    _exit(127);
}

std::string programPath()
{
    // An empty GLUT_ALAP_BINARY counts as unset, and the compiled-in path is used instead.
    const char* other = std::getenv("GLUT_ALAP_BINARY");
    return other != nullptr && *other != '\0' ? other : GLUT_ALAP_BINARY;
}

bool programIsForWindows()
{
    const std::string path = programPath();
    // Needs more than four characters, so a bare ".exe" does not count. The comparison is
    // case-sensitive.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

Program::Program(Launch launch)
{
    // Both pipes start at -1. Entries that are never made are then skipped by the close loop in
    // the child, whose test is fd > STDERR_FILENO.
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    // A stdout pipe is made only for Output::Pipe. Standard error is piped in every mode, so
    // errors() always has something to read.
    if ((launch.output == Output::Pipe && pipe(outputPipe) != 0) || pipe(errorPipe) != 0) {
        ADD_FAILURE() << "cannot make a pipe";
        return;
    }
    // The command is built in this order: the wrapper words, then the Wine script with "run" for a
    // .exe, then the program, then its arguments. For example, {"valgrind"} with a Windows build
    // gives valgrind, script, run, path, arguments.
    std::vector<std::string> command = launch.wrapper;
    if (programIsForWindows()) {
        command.insert(command.end(), {E2E_WINE_SCRIPT, "run"});
    }
    command.push_back(programPath());
    command.insert(command.end(), launch.arguments.begin(), launch.arguments.end());

    // If fork fails, pid_ stays -1 and the destructor's pid_ > 0 check sends no signal.
    pid_ = fork();
    if (pid_ == 0) {
        // A process group of its own: the program and whatever its runner
        // starts (Wine's processes are not children of one another) end
        // together. Should the test process die, the program goes with it
        // instead of keeping the test runner's output pipe open.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Standard input comes from /dev/null, so the program reads end-of-file instead of the
        // test runner's input.
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(errorPipe[1], STDERR_FILENO);
        switch (launch.output) {
        case Output::Pipe:
            dup2(outputPipe[1], STDOUT_FILENO);
            break;
        case Output::DevFull:
            // Every write to /dev/full fails with ENOSPC, which exercises the program's handling
            // of a full output.
            dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
            break;
        case Output::Closed:
            // Standard output stays closed, so the program's writes to it fail with EBADF.
            close(STDOUT_FILENO);
            break;
        }
        // After dup2 the originals are extra copies. A stray write end kept here would hold the
        // pipe open, and the parent would never see end-of-file.
        for (const int fd : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1], devNull}) {
            if (fd > STDERR_FILENO) {
                close(fd);
            }
        }
        execWith(command, launch.environment);
    }
    // The parent closes its copies of the write ends, so end-of-file arrives once the program and
    // its descendants have closed theirs.
    if (launch.output == Output::Pipe) {
        close(outputPipe[1]);
        outputFd_ = outputPipe[0];
    }
    close(errorPipe[1]);
    errorFd_ = errorPipe[0];
    // Non-blocking, so errors() takes only what is already there and returns instead of waiting
    // for more.
    fcntl(errorFd_, F_SETFL, O_NONBLOCK);
}

Program::~Program()
{
    // Closing our read end first means a program still writing gets EPIPE rather than blocking on
    // a full pipe.
    closeOutput();
    if (pid_ > 0) {
        // The negative pid addresses the process group the child made with setpgid(0, 0). This
        // reaches Wine's processes too, since the group id equals the child's pid.
        kill(-pid_, SIGKILL);
        // A child already reaped by waitForExit is not waited for again.
        if (!status_) {
            waitpid(pid_, nullptr, 0);
        }
    }
    if (errorFd_ >= 0) {
        close(errorFd_);
    }
}

std::string Program::errors()
{
    char buffer[4096];
    ssize_t count = 0;
    // The loop stops on 0 (end-of-file) or -1 (EAGAIN, nothing more yet). Text keeps adding up in
    // errors_, so each call returns everything collected so far.
    while (errorFd_ >= 0 && (count = read(errorFd_, buffer, sizeof buffer)) > 0) {
        errors_.append(buffer, static_cast<std::size_t>(count));
    }
    return errors_;
}

// A zero timeout makes a single WNOHANG check. If the program has ended, that check also reaps it
// and caches its status.
bool Program::alive() { return !waitForExit(0).has_value(); }

std::optional<int> Program::waitForExit(int timeoutMs)
{
    const auto deadline = after(timeoutMs);
    // Polls every 10 ms instead of a blocking waitpid so the timeout can be honoured. The status
    // is cached in status_, so later calls never call waitpid on a pid that is already reaped.
    while (!status_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // For example, a program killed by SIGKILL (9) gives 137, as a shell reports it.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (millisecondsLeft(deadline) == 0) {
            break;
        }
        sleepMs(10);
    }
    return status_;
}

// Bytes read past a newline wait in pending_ for the next call. An unterminated last line stays
// there, and the call returns nothing on timeout, on end-of-file or when output is not piped.
std::optional<std::string> Program::readLine(int timeoutMs)
{
    const auto deadline = after(timeoutMs);
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end + 1);
            pending_.erase(0, end + 1);
            return line;
        }
        pollfd readable{outputFd_, POLLIN, 0};
        // A negative outputFd_ (output not piped, or closed by closeOutput) returns at once,
        // before poll is called.
        if (outputFd_ < 0 || poll(&readable, 1, millisecondsLeft(deadline)) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t count = read(outputFd_, buffer, sizeof buffer);
        if (count <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string Program::readFor(int timeoutMs)
{
    const auto deadline = after(timeoutMs);
    std::string all;
    // All reads share one deadline, so the total time stays within timeoutMs. The loop also ends
    // early at end-of-file.
    while (auto line = readLine(millisecondsLeft(deadline))) {
        all += *line;
    }
    // The tail without a newline is added too, so nothing the program wrote is lost.
    all += pending_;
    pending_.clear();
    return all;
}

void Program::closeOutput()
{
    // Setting -1 makes readLine and the destructor see the pipe as closed. Once no reader remains,
    // the program's next write to stdout fails with EPIPE or raises SIGPIPE.
    if (outputFd_ >= 0) {
        close(outputFd_);
        outputFd_ = -1;
    }
}

namespace {
void runXdotool(const std::string& arguments)
{
    // The arguments pass through the shell unquoted, so callers give plain words only.
    const std::string command = "xdotool " + arguments;
    const int status = std::system(command.c_str());
    // A non-zero status, including a missing xdotool, is a fatal failure. It returns only from
    // this helper, so callers go on and the test sees HasFatalFailure().
    ASSERT_EQ(status, 0) << command;
}
} // namespace

// ---- XSession ------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    // Prints as (r,g,b); kOffScreen shows as (-1000,-1000,-1000).
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

namespace {
// While the window tree is searched, other programs' windows come and go:
// one that went between two requests is no fault. Errors arrive late, so
// the guard waits for the server's answers before it ends.
int windowsMayVanish = 0;
// Guards nest: windowsTitled's guard inside waitForNewWindow's raises the count to 2. The XSync in
// the destructor makes late BadWindow errors arrive while the count is still positive.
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

// Xlib's default handler ends the process on any error; a test wants to
// report it and go on.
int reportXError(Display* display, XErrorEvent* error)
{
    // Only BadWindow is forgiven, and only while a guard is alive. Any other X error becomes a
    // test failure, and the process keeps running.
    if (windowsMayVanish > 0 && error->error_code == BadWindow) {
        return 0;
    }
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    ADD_FAILURE() << "X error: " << text << " (request " << int(error->request_code) << ")";
    return 0;
}
} // namespace

XSession::XSession()
{
    // A busy server (a program just started or just ended, Wine setting up)
    // can turn a new connection away; only one that stays away is a fault.
    const auto deadline = after(5000);
    // Retries every 50 ms for up to 5 s. If no connection is made, display_ stays null, which
    // start() checks.
    while ((display_ = XOpenDisplay(nullptr)) == nullptr && millisecondsLeft(deadline) > 0) {
        sleepMs(50);
    }
    // The error handler is process-wide, so it covers every connection, not just this one.
    XSetErrorHandler(reportXError);
}

XSession::~XSession()
{
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

namespace {

bool hasTitle(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    // Only an exact match of WM_NAME counts; a window without a name never matches.
    const bool same = XFetchName(display, window, &name) != 0 && name != nullptr && title == name;
    if (name != nullptr) {
        XFree(name);
    }
    return same;
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    // IsViewable needs the window and all its ancestors mapped. A window that has vanished gives
    // false.
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

} // namespace

namespace {

void collectTitled(Display* display, Window parent, const std::string& title, std::vector<Window>& found)
{
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished before this query is skipped along with its subtree.
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        // The walk is depth-first. A titled window's own children are not searched, so a match
        // ends its branch.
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

} // namespace

std::vector<Window> XSession::windowsTitled(const std::string& title)
{
    std::vector<Window> found;
    const VanishingWindowsAllowed searching(display_);
    collectTitled(display_, DefaultRootWindow(display_), title, found);
    return found;
}

// Rescans every 20 ms. The do-while scans once even with a zero timeout. It returns the first
// match in tree order that is viewable and not in `known`.
std::optional<Window> XSession::waitForNewWindow(const std::string& title, const std::vector<Window>& known,
                                                 int timeoutMs)
{
    const auto deadline = after(timeoutMs);
    const VanishingWindowsAllowed searching(display_);
    do {
        for (const Window window : windowsTitled(title)) {
            if (std::find(known.begin(), known.end(), window) == known.end() && isViewable(display_, window)) {
                return window;
            }
        }
        sleepMs(20);
    } while (millisecondsLeft(deadline) > 0);
    return std::nullopt;
}

Image XSession::capture(Window window)
{
    Image image;
    XWindowAttributes attributes;
    // A window that cannot be queried gives an empty 0x0 image.
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return image;
    }
    image.width = attributes.width;
    image.height = attributes.height;
    // Every pixel starts as kOffScreen, so a part never read matches no colour in near().
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), kOffScreen);

    // X refuses to read a window where it hangs off the screen (without a
    // window manager the toolkit's window sits at -1,-1), so such a window is
    // read as the part of the screen it covers, through the root window. A
    // window wholly on the screen is read itself: under a compositor (and
    // always under Xwayland) the root window does not hold what is shown.
    const Window root = DefaultRootWindow(display_);
    int left = 0;
    int top = 0;
    Window child = 0;
    // left and top are the window's origin in root coordinates.
    XTranslateCoordinates(display_, window, root, 0, 0, &left, &top, &child);
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    // Example: a 300x300 window at (-1,-1) on a 640x480 screen is not on screen. The root area
    // (0,0)-(299,299) is read, and root pixel (0,0) lands at image (1,1); row 0 and column 0 stay
    // kOffScreen.
    const bool onScreen =
        left >= 0 && top >= 0 && left + image.width <= screenWidth && top + image.height <= screenHeight;
    const Window source = onScreen ? window : root;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + image.width, screenWidth);
    const int y1 = std::min(top + image.height, screenHeight);
    // A window wholly off the screen is not read at all.
    if (x1 <= x0 || y1 <= y0) {
        return image;
    }
    // The offset is 0,0 when reading the window itself; otherwise it is in root coordinates.
    XImage* shot = XGetImage(display_, source, onScreen ? 0 : x0, onScreen ? 0 : y0, static_cast<unsigned>(x1 - x0),
                             static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (shot == nullptr) {
        return image;
    }
    // A 24-bit TrueColor screen: 8 bits each of red, green and blue.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // XGetPixel takes coordinates relative to the shot's own origin.
            const unsigned long pixel = XGetPixel(shot, x - x0, y - y0);
            image.pixels[static_cast<std::size_t>((y - top) * image.width + (x - left))] =
                Rgb{static_cast<int>((pixel & shot->red_mask) >> 16), static_cast<int>((pixel & shot->green_mask) >> 8),
                    static_cast<int>(pixel & shot->blue_mask)};
        }
    }
    XDestroyImage(shot);
    return image;
}

// Returns -1 without DAMAGE. With NonEmpty reporting, one event comes each time the damage goes
// from empty to non-empty, and subtracting empties it again. So each burst of drawing counts once.
int XSession::countFrames(Window window, int durationMs)
{
    int eventBase = 0;
    int errorBase = 0;
    if (XDamageQueryExtension(display_, &eventBase, &errorBase) == 0) {
        ADD_FAILURE() << "the X server has no DAMAGE extension";
        return -1;
    }
    const Damage damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
    // XSync makes the damage object exist on the server before the counting window starts.
    XSync(display_, False);
    int frames = 0;
    const auto deadline = after(durationMs);
    while (millisecondsLeft(deadline) > 0) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == eventBase + XDamageNotify) {
                ++frames;
                XDamageSubtract(display_, damage, None, None);
            }
        }
        pollfd readable{ConnectionNumber(display_), POLLIN, 0};
        // Sleeps on the connection's socket until events arrive or the time is up; new events are
        // drained on the next pass.
        poll(&readable, 1, millisecondsLeft(deadline));
    }
    XDamageDestroy(display_, damage);
    // True drops any queued events, such as late damage notices, so they don't reach later calls.
    XSync(display_, True);
    return frames;
}

void XSession::resize(Window window, int width, int height)
{
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // XSync returns once the server has handled the resize. The program may not have redrawn yet.
    XSync(display_, False);
}

void XSession::requestClose(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window, as a window
    // manager's close does.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

namespace {
// A message to the window manager about a window, sent to the root window
// as the EWMH asks; source 2 says it comes from a pager or tool.
void askWindowManager(Display* display, Window window, const char* message, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    int i = 0;
    for (const long value : data) {
        // data.l holds five longs; callers pass at most five values.
        event.xclient.data.l[i++] = value;
    }
    // EWMH requires this mask so that the window manager, which selects SubstructureRedirect on
    // the root, receives the message.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

const long kFromPager = 2;
} // namespace

void XSession::resizeThroughWindowManager(Window window, int width, int height)
{
    // Flags: width and height given (bits 10 and 11), from a pager (bits 12-13).
    const long flags = (1L << 10) | (1L << 11) | (kFromPager << 12);
    askWindowManager(display_, window, "_NET_MOVERESIZE_WINDOW", {flags, 0, 0, width, height});
}

void XSession::closeThroughWindowManager(Window window)
{
    // data.l[0] is the timestamp and data.l[1] is the source indication.
    askWindowManager(display_, window, "_NET_CLOSE_WINDOW", {CurrentTime, kFromPager});
}

bool XSession::isFramed(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window whose query fails counts as not framed.
    if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) {
        return false;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return parent != root;
}

Window XSession::focus()
{
    Window focused = 0;
    int revertTo = 0;
    // The result may also be Xlib's PointerRoot or None rather than a window.
    XGetInputFocus(display_, &focused, &revertTo);
    return focused;
}

Point XSession::pointerIn(Window window)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    Point point{0, 0};
    unsigned int buttons = 0;
    // Only the window-relative coordinates are kept; the root position, child and buttons are
    // discarded.
    XQueryPointer(display_, window, &root, &child, &rootX, &rootY, &point.x, &point.y, &buttons);
    return point;
}

PrivateXServer::PrivateXServer(const std::string& screen)
{
    int displayPipe[2];
    if (pipe(displayPipe) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(displayPipe[1], 3);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        // -displayfd makes Xvfb choose a free display number and write it to fd 3, which is why
        // the pipe is duplicated onto 3 above.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    close(displayPipe[1]);
    // Xvfb writes its display number once it accepts connections.
    pollfd readable{displayPipe[0], POLLIN, 0};
    char number[16] = {};
    // Waits up to 10 s. On timeout or a failed read, display_ stays empty.
    if (poll(&readable, 1, 10000) > 0 && read(displayPipe[0], number, sizeof number - 1) > 0) {
        // The number is cut at the newline; for example, "99\n" gives ":99".
        display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    close(displayPipe[0]);
}

PrivateXServer::~PrivateXServer() { stop(); }

void PrivateXServer::stop()
{
    // pid_ is reset to -1, so a second stop(), such as the destructor's, does nothing.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

// ---- input ---------------------------------------------------------------------

void XSession::movePointer(Window window, int x, int y)
{
    // xdotool's --sync waits for the pointer to move, which it never does if
    // it is already there.
    const Point now = pointerIn(window);
    // Without this check, xdotool would wait for a pointer motion that never comes.
    if (now.x == x && now.y == y) {
        return;
    }
    runXdotool("mousemove --sync --window " + std::to_string(window) + " " + std::to_string(x) + " " +
               std::to_string(y));
}

void pressKeys(const std::vector<std::string>& keys, int repeat, int delayMs)
{
    // For example, pressKeys({"Right"}, 18) runs "xdotool key --delay 20 --repeat 18 Right".
    std::string arguments = "key --delay " + std::to_string(delayMs) + " --repeat " + std::to_string(repeat);
    for (const std::string& key : keys) {
        arguments += " " + key;
    }
    runXdotool(arguments);
}

// ---- probes ----------------------------------------------------------------------

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    // Each channel is compared on its own, bounds included. With the tolerance of 8, (3,250,0) is
    // near kGreen.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult probe(const Image& image, int x, int y, const Rgb& expected, const char* what)
{
    // Bounds are checked first because Image::at does not check them.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return ::testing::AssertionFailure() << what << ": probe (" << x << "," << y << ") outside the " << image.width
                                             << "x" << image.height << " window";
    }
    const Rgb observed = image.at(x, y);
    if (near(observed, expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << " at pixel (" << x << "," << y << "): expected " << expected
                                         << " +-" << kTolerance << ", observed " << observed;
}

void ProgramTest::start(std::vector<std::string> arguments, Output output)
{
    Launch launch;
    launch.arguments = std::move(arguments);
    launch.output = output;
    start(std::move(launch));
}

void ProgramTest::start(Launch launch)
{
    // GTEST_SKIP returns from start only; the E2E_START macros check IsSkipped() to leave the test
    // body.
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X server: DISPLAY is not set (make test starts one)";
    }
    x = std::make_unique<XSession>();
    // A failed ASSERT returns from start only; the caller sees the fatal failure.
    ASSERT_NE(x->display(), nullptr) << "cannot open display " << std::getenv("DISPLAY");
    // Tests take turns, but the window of the previous test may not be gone
    // yet. Wait for it: the X server gives a departed client's window ids to
    // the next client, so the new window may get that very id. A window that
    // stays belongs to a program still running, whose ids are not reused.
    std::vector<Window> earlier = x->windowsTitled(kWindowTitle);
    // Waits up to 100 tries of 20 ms, about 2 s. Windows still there are passed as `known` and
    // ignored.
    for (int tries = 0; tries < 100 && !earlier.empty(); ++tries) {
        sleepMs(20);
        earlier = x->windowsTitled(kWindowTitle);
    }
    // The program starts only after that wait, so its window cannot be mistaken for one that is
    // about to go.
    program = std::make_unique<Program>(std::move(launch));
    // Slow under valgrind: allow a minute for the window.
    const std::optional<Window> found = x->waitForNewWindow(kWindowTitle, earlier, 60000);
    ASSERT_TRUE(found.has_value()) << "no window titled exactly \"" << kWindowTitle
                                   << "\" appeared; stderr: " << program->errors();
    window = *found;
    XWindowAttributes attributes;
    XGetWindowAttributes(x->display(), window, &attributes);
    // The view comes from the window's real size, which the pixel probes use.
    view = View{attributes.width, attributes.height};
    // A drawn frame shows the green panel right of the band's centre line.
    const auto drawn = [this](const Image& image) {
        // A size mismatch rejects a capture taken mid-resize. For example, in a 500x500 view the
        // scale is 10, so the probe is at (260,250).
        return image.width == view.width && image.height == view.height &&
               near(image.at(view.px(1), view.py(0)), kGreen);
    };
    // waitForImage returns the last capture even on timeout, hence the assertion on the same
    // predicate.
    firstFrame = waitForImage(drawn, 60000);
    ASSERT_TRUE(drawn(firstFrame)) << "the window showed no frame of the scene";
}

void ProgramTest::startWithPointer(Launch launch)
{
    start(std::move(launch));
    // The pointer is moved only after a start that neither failed nor was skipped.
    if (!HasFatalFailure() && !IsSkipped()) {
        x->movePointer(window, kPointerX, kPointerY);
    }
}

::testing::AssertionResult ProgramTest::quarterTurnRightHidesTheShaft()
{
    // For example, in a 500x500 view the shaft probe sits at x = 250 - 80 = 170.
    const int shaftX = view.px(-8);
    const int shaftY = view.py(0);
    pressKeys({"Right"}, 18);
    // Waits up to the default 5 s for the shaft's place to turn black; probe then reports what was
    // seen.
    const Image turned = waitForImage([&](const Image& i) { return near(i.at(shaftX, shaftY), kBlack); });
    return probe(turned, shaftX, shaftY, kBlack, "after 18 x Right, where the shaft was");
}

} // namespace e2e
