// ---------------------------------------------------------------------------
// The picture on the real Mesa and freeglut: the still scene in windows of
// several shapes, the text to the pixel, and the window's icon.
// ---------------------------------------------------------------------------
#include <ostream>

#include "fixture.h"

namespace e2e {
namespace {

struct Shape {
    const char* name;
    std::vector<std::string> arguments;
    int width;
    int height;
};
std::ostream& operator<<(std::ostream& out, const Shape& shape) { return out << shape.name; }

// Where freeglut's 18-point Helvetica puts the first letter's leftmost lit
// column and its baseline row, relative to the raster position's pixel:
// each letter's bitmap carries its own origin.
struct LetterOrigin {
    double baselineWorldY;
    const char* letter;
    int dx;
    int dy;
};
const LetterOrigin kFirstLetters[] = {
    {20, "V of \"Velkor programja\"", 1, 0},
    {-20, "B of \"Billentyuk: F1, F2, nyilak\"", 1, 0},
};

class WindowShapeTest : public ProgramTest, public ::testing::WithParamInterface<Shape> {
protected:
    Launch launch() const override { return withArguments(GetParam().arguments); }
};

TEST_P(WindowShapeTest, ShowsTheSceneInItsProportions)
{
    ASSERT_EQ(view.width, GetParam().width);
    ASSERT_EQ(view.height, GetParam().height);
    expectStillScene(firstFrame, view);
    expectYellowOnlyInText(firstFrame, view);
    expectProportions(firstFrame, view);
}

// The text keeps its world position: its raster position is the pixel that
// world (-20, +-20) falls on, in any shape of window.
TEST_P(WindowShapeTest, TextStandsAtItsWorldPosition)
{
    for (const LetterOrigin& letter : kFirstLetters) {
        const std::optional<Placement> seen = firstLetter(firstFrame, view, letter.baselineWorldY);
        ASSERT_TRUE(seen.has_value()) << letter.letter << ": no yellow near world (-20," << letter.baselineWorldY
                                      << ")";
        EXPECT_EQ(seen->left, view.px(-20) + letter.dx) << letter.letter << ": leftmost column";
        EXPECT_EQ(seen->bottom, view.glRow(letter.baselineWorldY) + letter.dy) << letter.letter << ": baseline row";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapeTest,
                         ::testing::Values(Shape{"Default", {}, 300, 300},
                                           Shape{"Wide", {"-geometry", "600x300"}, 600, 300},
                                           Shape{"Tall", {"-geometry", "300x600"}, 300, 600},
                                           // Odd sides and an aspect ratio that is no whole number: a
                                           // projection that divides the sides as integers (333 / 201 = 1)
                                           // squeezes the picture; text must land on the pixel GL rounds to.
                                           Shape{"OddSize", {"-geometry", "333x201"}, 333, 201}),
                         [](const ::testing::TestParamInfo<Shape>& shape) { return std::string(shape.param.name); });

using IconTest = ProgramTest;

// freeglut on Windows gives its window class the executable's GLUT_ICON,
// and Wine hands a window's icon to X as _NET_WM_ICON: there it must be the
// project's (a green-and-red band and a teal shaft), not Windows' generic one.
TEST_F(IconTest, WindowShowsTheProjectsIcon)
{
    E2E_SKIP_UNLESS_WINDOWS("freeglut for X gives the window no icon; the desktop entry names it instead");
    const std::vector<Image> icons = x->windowIcons(window);
    ASSERT_FALSE(icons.empty()) << "the window has no _NET_WM_ICON";
    std::string seen;
    for (const Image& icon : icons) {
        int green = 0;
        int red = 0;
        int teal = 0;
        for (const Rgb& pixel : icon.pixels) {
            green += support::near(pixel, kGreen, 40) ? 1 : 0;
            red += support::near(pixel, kRed, 40) ? 1 : 0;
            teal += support::near(pixel, kTeal, 40) ? 1 : 0;
        }
        if (green >= icon.width && red >= icon.width && teal > 0) {
            return;
        }
        seen += " " + std::to_string(icon.width) + "x" + std::to_string(icon.height) + " (green " +
                std::to_string(green) + ", red " + std::to_string(red) + ", teal " + std::to_string(teal) + ")";
    }
    ADD_FAILURE() << "expected an icon showing the band and the shaft; the window's icons:" << seen;
}

} // namespace
} // namespace e2e
