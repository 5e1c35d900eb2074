// ---------------------------------------------------------------------------
// Pixels and frames: a window's picture read back from the X server, and its
// frames counted as the X DAMAGE extension reports them.
// ---------------------------------------------------------------------------
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "child.h"
#include "clock.h"
#include "failure.h"
#include "x11.h"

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

// A binary PPM: a header of four words and then the pixels, three bytes each.
Image parsePpm(const std::string& bytes, const std::string& what)
{
    std::istringstream in(bytes);
    std::string magic;
    Image image;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();
    const auto start = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    const std::size_t count =
        static_cast<std::size_t>(std::max(image.width, 0)) * static_cast<std::size_t>(std::max(image.height, 0));
    if (magic != "P6" || maximum != 255 || start == 0 || count == 0 || bytes.size() < start + 3 * count) {
        throw Failure("cannot read the picture " + what + ": not a binary PPM of 8-bit colours");
    }
    const auto* pixels = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
    image.pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        image.pixels.push_back(Rgb{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]});
    }
    return image;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ImageMagick's own, by full path: a PATH entry may shadow it.
const char* const kConvert = "/usr/bin/convert";

} // namespace

Image readPicture(const std::string& path)
{
    if (endsWith(path, ".ppm")) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            throw Failure("cannot read the picture " + path);
        }
        return parsePpm(bytes, path);
    }
    const Finished converted = runToEnd({kConvert, path, "-depth", "8", "ppm:-"});
    if (converted.status != 0) {
        throw Failure("cannot read the picture " + path + ": " + converted.errors);
    }
    return parsePpm(converted.output, path);
}

void writePicture(const Image& image, const std::string& path)
{
    const std::string ppm = endsWith(path, ".ppm") ? path : path + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << image.width << " " << image.height << "\n255\n";
        for (const Rgb& c : image.pixels) {
            // kNoPixel, outside the screen, is written black.
            out.put(static_cast<char>(std::clamp(c.r, 0, 255)));
            out.put(static_cast<char>(std::clamp(c.g, 0, 255)));
            out.put(static_cast<char>(std::clamp(c.b, 0, 255)));
        }
        if (!out) {
            throw Failure("cannot write the picture " + ppm);
        }
    }
    if (ppm != path) {
        const Finished converted = runToEnd({kConvert, ppm, path});
        std::remove(ppm.c_str());
        if (converted.status != 0) {
            throw Failure("cannot write the picture " + path + ": " + converted.errors);
        }
    }
}

Image XConnection::capture(Window window)
{
    const std::string which = "cannot capture window " + std::to_string(window);
    Image image;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        throw Failure(which + ": it has gone (has its program ended?)");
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
        throw Failure(which + ": it lies wholly off the screen");
    }
    XImage* shot = XGetImage(display_, onScreen ? window : root, onScreen ? 0 : x0, onScreen ? 0 : y0,
                             static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (shot == nullptr) {
        throwOnXErrors(which);
        throw Failure(which + ": the X server gave no image");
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
        throw Failure("cannot count frames: the X server has no DAMAGE extension");
    }
    // Each frame the program swaps onto the window damages it once; the
    // damage is taken back at once, so the next frame reports again.
    const Damage damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
    throwOnXErrors("cannot watch the frames of window " + std::to_string(window));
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

int XConnection::waitForFrames(Window window, int frames, int timeoutMs)
{
    int seen = 0;
    const int shown = frames <= 0 ? 0 : onEachFrame(window, timeoutMs, [&] { return ++seen < frames; });
    // An X error while it waited (the window went: its program ended) is
    // said now, while it is known what was being done, not by the next call.
    throwOnXErrors("cannot wait for the frames of window " + std::to_string(window));
    return shown;
}

int XConnection::watchFrames(Window window, int durationMs, const std::function<bool(const Image&)>& seen)
{
    return onEachFrame(window, durationMs, [&] { return seen(capture(window)); });
}

} // namespace support
