// ---------------------------------------------------------------------------
// Lines of text as lit pixels, and freeglut's reference for them.
// ---------------------------------------------------------------------------
#include "text_pixels.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "child.h"
#include "failure.h"

namespace support {

namespace {

// Crops a grid of rows to the box around its '#'s.
TextPixels cropped(const std::vector<std::string>& grid)
{
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < static_cast<int>(grid.size()); ++y) {
        const std::string& row = grid[static_cast<std::size_t>(y)];
        const std::size_t first = row.find('#');
        if (first == std::string::npos) {
            continue;
        }
        const int last = static_cast<int>(row.rfind('#'));
        left = left < 0 ? static_cast<int>(first) : std::min(left, static_cast<int>(first));
        right = std::max(right, last);
        top = top < 0 ? y : top;
        bottom = y;
    }
    TextPixels text;
    for (int y = top; top >= 0 && y <= bottom; ++y) {
        text.rows.push_back(grid[static_cast<std::size_t>(y)].substr(static_cast<std::size_t>(left),
                                                                     static_cast<std::size_t>(right - left + 1)));
    }
    return text;
}

} // namespace

TextPixels litPixels(const Image& image, int left, int top, int right, int bottom,
                     const std::function<bool(const Rgb&)>& lit)
{
    std::vector<std::string> grid;
    for (int y = top; y <= bottom; ++y) {
        std::string row;
        for (int x = left; x <= right; ++x) {
            row += lit(image.at(x, y)) ? '#' : '.';
        }
        grid.push_back(row);
    }
    return cropped(grid);
}

TextPixels drawnByFreeglut(const std::string& text)
{
    ChildOptions options;
    options.command = {BITMAP_TEXT_REFERENCE, text};
    Child reference(options);
    const auto line = [&] {
        const std::optional<std::string> read = reference.readLine(10000);
        if (!read) {
            throw Failure("bitmap_text_reference wrote nothing for 10 s; standard error: " + reference.errors());
        }
        return read->substr(0, read->size() - 1);
    };
    int width = 0;
    int height = 0;
    std::istringstream(line()) >> width >> height;
    if (width <= 0 || height <= 0) {
        throw Failure("bitmap_text_reference gave no size; standard error: " + reference.errors());
    }
    std::vector<std::string> grid;
    for (int y = 0; y < height; ++y) {
        grid.push_back(line());
        if (static_cast<int>(grid.back().size()) != width) {
            throw Failure("bitmap_text_reference: row " + std::to_string(y) + " is not " + std::to_string(width) +
                          " pixels wide");
        }
    }
    TextPixels drawn = cropped(grid);
    if (drawn.rows.empty()) {
        throw Failure("freeglut drew no pixel of \"" + text + "\"");
    }
    return drawn;
}

std::string describeDifference(const TextPixels& expected, const TextPixels& observed)
{
    std::ostringstream out;
    out << "expected " << expected.width() << "x" << expected.height() << " lit pixels, observed " << observed.width()
        << "x" << observed.height();
    for (int x = 0; x < std::max(expected.width(), observed.width()); ++x) {
        bool same = x < expected.width() && x < observed.width() && expected.height() == observed.height();
        for (int y = 0; same && y < expected.height(); ++y) {
            same = expected.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ==
                   observed.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        }
        if (!same) {
            out << "; they differ from column " << x;
            break;
        }
    }
    out << "\nexpected:\n";
    for (const std::string& row : expected.rows) {
        out << row << "\n";
    }
    out << "observed:\n";
    for (const std::string& row : observed.rows) {
        out << row << "\n";
    }
    return out.str();
}

} // namespace support
