// ---------------------------------------------------------------------------
// The checks of the exercises a learner writes (docs/learn/exercises.md),
// one test suite an exercise. Each runs the learner's own build of the
// program on the X server and judges what a user would see or what the
// program does: pixels, the GL calls of a frame, lines of output. Never the
// text of the code, so that any correct solution passes. Each says what it
// looked for and what it saw, done or not.
// ---------------------------------------------------------------------------
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "child.h"
#include "failure.h"
#include "fixture.h"

namespace e2e {
namespace {

// Lines after the first indented, so that a message reads as one block.
std::string indented(const std::string& text)
{
    std::string out;
    for (const char c : text.substr(0, text.find_last_not_of('\n') + 1)) {
        out += c == '\n' ? std::string("\n        ") : std::string(1, c);
    }
    return out;
}

// Says what a check looked for and what it saw, and fails it unless `done`:
//   [done] looked for: ...
//          saw: ...
void judge(bool done, const std::string& lookedFor, const std::string& saw)
{
    const std::string said = "looked for: " + indented(lookedFor) + "\n       saw: " + indented(saw);
    if (done) {
        std::cout << "[done] " << said << "\n";
    } else {
        ADD_FAILURE() << "[not yet] " << said;
    }
}

const double kPi = 3.14159265358979323846;

bool isBand(const Rgb& c) { return near(c, kGreen) || near(c, kRed); }

int count(const Image& image, bool (*wanted)(const Rgb&))
{
    int n = 0;
    for (const Rgb& c : image.pixels) {
        n += wanted(c) ? 1 : 0;
    }
    return n;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    std::string str() const
    {
        return empty() ? "nothing" : std::to_string(width()) + "x" + std::to_string(height()) + " pixels";
    }
};

Box boxOf(const Image& image, bool (*wanted)(const Rgb&))
{
    Box box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (wanted(image.at(x, y))) {
                box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
            }
        }
    }
    return box;
}

// The band's lowest pixel in a column, as a row from the top; -1 if none.
int lowestBandRow(const Image& image, int column)
{
    for (int y = image.height - 1; y >= 0; --y) {
        if (isBand(image.at(column, y))) {
            return y;
        }
    }
    return -1;
}

// The learner's program, started as the tests start it; a picture counts as
// a frame as soon as the window has its size, whatever it shows, since the
// exercises change what it shows.
class ExerciseTest : public ProgramTest {
protected:
    bool showsAFrame(const Image&) const override { return true; }

    // A picture taken once the program has drawn for a while: the first
    // frames have come and gone.
    Image settled(int ms = 800)
    {
        support::sleepMs(ms);
        return x->capture(window);
    }

    // Another copy of the program with these arguments, its window's picture
    // once it has drawn for a while, and the copy ended again.
    Image pictureOfAnother(const std::vector<std::string>& arguments)
    {
        const std::unique_ptr<support::Child> other = startProgram(withArguments(arguments));
        const std::optional<Window> found = x->waitForWindow(kWindowTitle, {window}, 20000);
        if (!found) {
            throw support::Failure("the program started with " + arguments.back() +
                                   " showed no window; stderr: " + other->errors());
        }
        support::sleepMs(800);
        return x->capture(*found);
    }
};

// ---- perspective -----------------------------------------------------------

using Perspective = ExerciseTest;

TEST_F(Perspective, NearerPartsOfTheBandLookBigger)
{
    // The band's lower ring is seen from above. Straight on, with no
    // perspective, it is a level line; with perspective, its nearest point
    // (in the middle) is drawn lower than the points seven units to either side.
    const Image image = settled();
    const int middle = lowestBandRow(image, view.px(0));
    const int left = lowestBandRow(image, view.px(-7));
    const int right = lowestBandRow(image, view.px(7));
    std::ostringstream saw;
    saw << "the lowest band pixel in the middle at row " << middle << ", seven units left at row " << left
        << ", seven units right at row " << right;
    judge(middle >= 0 && left >= 0 && right >= 0 && middle - std::max(left, right) >= 3,
          "the band's lower edge bowed down in the middle by 3 pixels or more", saw.str());
}

TEST_F(Perspective, KeepsTheProportionsInAnyWindow)
{
    // Undistorted, the band keeps the ratio of its width to its height
    // whatever the window's shape; it is also wholly inside the window.
    const Box square = boxOf(settled(), isBand);
    const auto ratio = [](const Box& box) { return static_cast<double>(box.width()) / box.height(); };
    for (const std::string geometry : {"600x300", "300x600"}) {
        const Image picture = pictureOfAnother({"-geometry", geometry});
        const Box other = boxOf(picture, isBand);
        std::ostringstream saw;
        saw << "the band " << square.str() << " in the 300x300 window, " << other.str() << " in the " << geometry
            << " one";
        const bool inside = !other.empty() && other.left > 0 && other.top > 0 && other.right < picture.width - 1 &&
                            other.bottom < picture.height - 1;
        judge(!square.empty() && inside && std::abs(ratio(other) / ratio(square) - 1) < 0.04,
              "in a " + geometry + " window, the band wholly inside it and as wide for its height " +
                  "(within 4%) as in a square one",
              saw.str());
    }
}

// ---- triangle-strip --------------------------------------------------------

class TriangleStrip : public ExerciseTest {
protected:
    Launch launch() const override
    {
        Launch how;
        how.wrapper = {"apitrace", "trace", "--output=" + trace()};
        return how;
    }
    static std::string trace()
    {
        std::filesystem::create_directories(E2E_WORK_DIR);
        return std::string(E2E_WORK_DIR) + "/triangle-strip.trace";
    }
};

TEST_F(TriangleStrip, DrawsTheBandWithTriangleStripsAndNothingElse)
{
    settled(300);
    x->requestClose(window);
    ASSERT_TRUE(program->waitForExit(20000).has_value()) << "the program did not end when its window was closed";
    const support::Finished dump = support::runToEnd({"apitrace", "dump", "--color=never", trace()});
    ASSERT_EQ(dump.status, 0) << "apitrace could not read its trace: " << dump.errors;
    // The primitives of one whole frame: the glBegin calls between the
    // second frame's glClear and its swap.
    std::istringstream lines(dump.output);
    std::multiset<std::string> primitives;
    int clears = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" glClear(") != std::string::npos) {
            ++clears;
        } else if (clears == 2 && line.find("SwapBuffers(") != std::string::npos) {
            break;
        } else if (clears == 2 && line.find(" glBegin(mode = ") != std::string::npos) {
            const std::size_t start = line.find("mode = ") + 7;
            primitives.insert(line.substr(start, line.find(')', start) - start));
        }
    }
    std::string saw = clears < 2 ? "fewer than two frames in the trace" : "";
    for (const std::string& mode : primitives) {
        saw += (saw.empty() ? "glBegin(" : ", glBegin(") + mode + ")";
    }
    judge(clears >= 2 && !primitives.empty() && primitives.count("GL_TRIANGLE_STRIP") == primitives.size(),
          "only glBegin(GL_TRIANGLE_STRIP) in a frame", saw.empty() ? "no glBegin at all" : saw);
}

using TriangleStripPicture = ExerciseTest;

TEST_F(TriangleStripPicture, ColoursEachPanelAsTheQuadStripDid)
{
    // Seen straight on, the band's panel k spans the angles k and k + 1
    // sixteenths of a turn from the front, and takes the colour of the pair
    // of vertices that closes it: green for even k, red for odd. Its middle
    // at height y lies where the band's radius there, sin(angle) times,
    // puts it. Eight panels face the viewer; two heights of each.
    const Image image = settled();
    int wrong = 0;
    std::string saw;
    for (const double y : {-5.0, -12.0}) {
        const double radius = 5.0 + 3.0 * (5.0 - y) / 20.0;
        for (int k = -4; k < 4; ++k) {
            const double worldX = radius * std::sin((k + 0.5) * kPi / 8);
            const Rgb expected = (k % 2 == 0) ? kGreen : kRed;
            const Rgb seen = image.at(view.px(worldX), view.py(y));
            if (!near(seen, expected)) {
                std::ostringstream one;
                one << (wrong++ == 0 ? "" : "; ") << "panel " << k << " at (" << worldX << "," << y << ") is " << seen
                    << ", not " << expected;
                saw += one.str();
            }
        }
    }
    judge(wrong == 0, "the colours of the quad strip's panels, green and red by turns, at 16 points",
          wrong == 0 ? "every one as expected" : saw);
}

// ---- clear-colour-only -----------------------------------------------------

using ClearColourOnly = ExerciseTest;

TEST_F(ClearColourOnly, TheModelVanishesOnceTheFirstFrameIsShown)
{
    // After the first frames the band stands where it stood, at the very
    // same depths. The depth buffer still holds them, and a fragment passes
    // the depth test only if it is nearer: the band and the text stay black.
    const Image image = settled(1000);
    const int band = count(image, isBand);
    const int text = count(image, isText);
    judge(band == 0 && text == 0, "no band and no text a second after the start",
          std::to_string(band) + " band pixels and " + std::to_string(text) + " text pixels");
}

// ---- reshape-without-identity ----------------------------------------------

using ReshapeWithoutIdentity = ExerciseTest;

TEST_F(ReshapeWithoutIdentity, TheModelShrinksWithEachResize)
{
    // Each reshape multiplies one more glOrtho onto the last: a box 50 units
    // across squeezed into 2, every time.
    const int before = count(settled(), isBand);
    x->resize(window, view.width + 20, view.height);
    settled(300);
    x->resize(window, view.width, view.height);
    const int after = count(settled(), isBand);
    judge(before > 0 && after * 10 < before, "the band less than a tenth of its size after two resizes",
          std::to_string(before) + " band pixels before, " + std::to_string(after) + " after");
}

// ---- text-outside-the-box --------------------------------------------------

using TextOutsideTheBox = ExerciseTest;

TEST_F(TextOutsideTheBox, ALineThatStartsOutsideVanishesWhole)
{
    // One of the two lines shows, whole, and not a pixel of the other: GL
    // drops a bitmap whose raster position is outside the box, all of it.
    const Image image = settled();
    const int text = count(image, isText);
    std::string saw = std::to_string(text) + " text pixels in all";
    bool done = false;
    const std::pair<double, const char*> lines[] = {{20, "Velkor programja"}, {-20, "Billentyuk: F1, F2, nyilak"}};
    for (const auto& [baseline, words] : lines) {
        const support::TextPixels line = textLine(image, view, baseline);
        const support::TextPixels whole = support::drawnByFreeglut(words);
        int lit = 0;
        for (const std::string& row : whole.rows) {
            lit += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        }
        if (line == whole) {
            saw += std::string(", \"") + words + "\" whole (" + std::to_string(lit) + " pixels)";
            done = done || text == lit;
        }
    }
    judge(done, "one of the two lines whole where it was, and no other text pixel", saw);
}

// ---- mouse-report ----------------------------------------------------------

class MouseReport : public ExerciseTest {
protected:
    Launch launch() const override
    {
        Launch how;
        how.pointerInWindow = false;
        return how;
    }
};

TEST_F(MouseReport, PrintsOneLinePerButtonPress)
{
    struct Click {
        int x, y;
        unsigned int xButton; // X: 1 left, 2 middle, 3 right
        int glutButton;       // GLUT: 0 left, 1 middle, 2 right
    };
    const Click clicks[] = {{30, 40, 1, 0}, {200, 100, 3, 2}, {150, 250, 2, 1}};
    std::string expected;
    std::string saw;
    for (const Click& click : clicks) {
        x->click(window, click.x, click.y, click.xButton);
        expected += "Egergomb lenyomva, gombja " + std::to_string(click.glutButton) + ", pozicio (" +
                    std::to_string(click.x) + "," + std::to_string(click.y) + ").\n";
        const std::optional<std::string> line = program->readLine(1000);
        if (line) {
            // Spaces at the end of a line cannot be seen; they do not count.
            saw += line->substr(0, line->find_last_not_of(" \n") + 1) + "\n";
        } else {
            saw += "(no line within 1 s)\n";
        }
    }
    // Releasing a button prints nothing.
    const std::string more = program->readFor(500);
    saw += more;
    judge(saw == expected, "these lines for a left, a right and a middle click:\n" + expected, saw);
}

} // namespace
} // namespace e2e
