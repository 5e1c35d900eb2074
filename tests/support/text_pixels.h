// ---------------------------------------------------------------------------
// What a line of bitmap text says, as its lit pixels: the program's line
// read from a window's picture, and the same string as freeglut's own font
// draws it. Equal pixels mean equal letters: a letter more, less or changed
// shows as another width or another column.
// ---------------------------------------------------------------------------
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "x11.h"

namespace support {

// Lit pixels, cropped to the smallest box that holds them; '#' lit, '.' not,
// the top row first. No lit pixel at all: no rows.
struct TextPixels {
    std::vector<std::string> rows;
    int width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    int height() const { return static_cast<int>(rows.size()); }
    bool operator==(const TextPixels& other) const { return rows == other.rows; }
};

// The pixels of the box from (left, top) to (right, bottom), inclusive, for
// which `lit` holds.
TextPixels litPixels(const Image& image, int left, int top, int right, int bottom,
                     const std::function<bool(const Rgb&)>& lit);

// How freeglut's 18-point Helvetica draws `text`, read back from GL by a
// reference program of the tests' own. Throws if the program cannot say.
TextPixels drawnByFreeglut(const std::string& text);

// For a failure message: the sizes, the first column where the two differ,
// and both drawn out, the expected above the observed.
std::string describeDifference(const TextPixels& expected, const TextPixels& observed);

} // namespace support
