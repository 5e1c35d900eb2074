// ---------------------------------------------------------------------------
// The program under test: its command, its report line and its picture.
// ---------------------------------------------------------------------------
#include "glut_alap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace e2e {

std::string programPath()
{
    const char* other = std::getenv("GLUT_ALAP_BINARY");
    return other != nullptr && *other != '\0' ? other : GLUT_ALAP_BINARY;
}

bool programIsForWindows()
{
    const std::string path = programPath();
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

std::vector<std::string> programCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command;
    if (programIsForWindows()) {
        command = {E2E_WINE_SCRIPT, "run"};
    }
    command.push_back(programPath());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::ostream& operator<<(std::ostream& out, const Shape& shape) { return out << shape.name; }

std::string shapeName(const ::testing::TestParamInfo<Shape>& shape) { return shape.param.name; }

bool near(const Rgb& a, const Rgb& b) { return support::near(a, b, kTolerance); }

::testing::AssertionResult probe(const Image& image, int x, int y, const Rgb& expected, const char* what)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return ::testing::AssertionFailure() << what << ": pixel (" << x << "," << y << ") is outside the "
                                             << image.width << "x" << image.height << " capture";
    }
    const Rgb observed = image.at(x, y);
    if (near(observed, expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << " at pixel (" << x << "," << y << "): expected " << expected
                                         << " +-" << kTolerance << ", observed " << observed;
}

::testing::AssertionResult probe(const Image& image, const View& view, const WorldProbe& expected)
{
    return probe(image, view.px(expected.x), view.py(expected.y), expected.colour, expected.what)
           << " (world " << expected.x << "," << expected.y << ")";
}

bool shows(const Image& image, const View& view, const std::vector<WorldProbe>& probes)
{
    for (const WorldProbe& p : probes) {
        if (!near(image.at(view.px(p.x), view.py(p.y)), p.colour)) {
            return false;
        }
    }
    return true;
}

// A text pixel: yellow, with room for the blend at a glyph's edge.
bool isText(const Rgb& c) { return support::near(c, kYellow, 40); }

namespace {

// World positions that show the same colour whatever the rotor's angle.
const WorldProbe kStillProbes[] = {
    {1, 0, kGreen, "green panel just right of the band's centre line"},
    {-1, 0, kRed, "red panel just left of the band's centre line"},
    {-8, 0, kTeal, "teal shaft beyond the band on the left"},
    // The blade spins about the shaft, but its middle, within 2.5 units of
    // the axis, is always there.
    {10.2, 1.5, kBlue, "blue blade at the shaft's right end"},
    {10.2, -1.5, kBlue, "blue blade at the shaft's right end"},
    // The blade is 1 unit thick, from x 9.5 to 10.5; the shaft ends at 10.
    // Probes for the only sight of a blade twice as thick.
    {10.9, 1.5, kBlack, "background just right of the blade, 1 unit thick"},
    {10.9, -1.5, kBlack, "background just right of the blade, 1 unit thick"},
    // The band is wider at the bottom: at 4 units up, 6.5 across is empty;
    // at 14 down, the same 6.5 across is still on the band (a red panel).
    {-6.5, 4, kBlack, "background beside the band's narrow top"},
    {-6.5, -14, kRed, "band's wide bottom"},
    // Its narrow ring: radius 5 at height 5. Only these two see that ring
    // a unit lower (the band then ends at 4) or a unit wider (radius 6).
    {-1, 4.5, kRed, "band just below its narrow ring at height 5"},
    {-5.55, 4.8, kBlack, "background just beyond the narrow ring's radius of 5"},
    {-24, 24, kBlack, "background, top left"},
    {24, -24, kBlack, "background, bottom right"},
    {24, 24, kBlack, "background, top right"},
};

// Text lines start at world x = -20, baselines at y = 20 and y = -20; a box
// around each, from a little above the capitals to below the descenders.
struct TextBox {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

TextBox textBox(const View& view, double baselineY)
{
    const int baseline = view.py(baselineY);
    return TextBox{view.px(-20) - 1, baseline - 18, view.width - 1, baseline + 6};
}

// Walks from (x, y) by (dx, dy) while `inside` holds; the last pixel where it held.
template <typename Inside> int lastPixelWhere(const Image& image, int x, int y, int dx, int dy, Inside inside)
{
    while (inside(image.at(x + dx, y + dy))) {
        x += dx;
        y += dy;
    }
    return dx != 0 ? x : y;
}

} // namespace

void expectStillScene(const Image& image, const View& view)
{
    for (const WorldProbe& p : kStillProbes) {
        EXPECT_TRUE(probe(image, view, p));
    }
}

void expectYellowOnlyInText(const Image& image, const View& view)
{
    const TextBox boxes[] = {textBox(view, 20), textBox(view, -20)};
    int inside[2] = {0, 0};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!isText(image.at(x, y))) {
                continue;
            }
            bool inBox = false;
            for (int line = 0; line < 2; ++line) {
                if (boxes[line].contains(x, y)) {
                    ++inside[line];
                    inBox = true;
                }
            }
            ASSERT_TRUE(inBox) << "yellow outside both text lines at pixel (" << x << "," << y << ")";
        }
    }
    // A 16- and a 26-character line of 18-point text: hundreds of pixels each.
    EXPECT_GT(inside[0], 100) << "credit line: yellow pixels observed";
    EXPECT_GT(inside[1], 150) << "key help line: yellow pixels observed";
}

// The shaft's end (10 units left of centre) and the band's bottom edge (15
// units below) are measured and compared with the expected scale.
void expectProportions(const Image& image, const View& view)
{
    const int shaftEnd =
        lastPixelWhere(image, view.px(-8), view.py(0), -1, 0, [](const Rgb& c) { return near(c, kTeal); });
    const int bandBottom = lastPixelWhere(image, view.px(1), view.py(0), 0, 1,
                                          [](const Rgb& c) { return !near(c, kBlack) && !near(c, support::kNoPixel); });
    const double across = (view.width / 2.0 - shaftEnd) / 10.0;
    const double down = (bandBottom + 1 - view.height / 2.0) / 15.0;
    EXPECT_NEAR(across, view.scale(), 0.25)
        << "pixels per world unit across (shaft's left end at x=" << shaftEnd << ")";
    EXPECT_NEAR(down, view.scale(), 0.25) << "pixels per world unit down (band's bottom at y=" << bandBottom << ")";
}

bool inRotorSweep(const View& view, int x, int y)
{
    // The shaft sweeps 0.71 units about its axis from x -10 to 10, the blade
    // 10.31 units at x 9.5 to 10.5; one unit more each way for the edges.
    const double worldX = (x - view.width / 2.0) / view.scale();
    const double worldY = (view.height / 2.0 - y) / view.scale();
    return (worldX >= -11 && worldX <= 11 && std::abs(worldY) <= 1.71) ||
           (worldX >= 8.5 && worldX <= 11.5 && std::abs(worldY) <= 11.31);
}

bool inTextLines(const View& view, int x, int y)
{
    return textBox(view, 20).contains(x, y) || textBox(view, -20).contains(x, y);
}

int differencesBesideTheRotor(const Image& a, const Image& b, const View& view)
{
    int differences = 0;
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            differences += !inRotorSweep(view, x, y) && !near(a.at(x, y), b.at(x, y)) ? 1 : 0;
        }
    }
    return differences;
}

std::optional<Placement> firstLetter(const Image& image, const View& view, double baselineWorldY)
{
    const int x0 = view.px(-20);
    const int y0 = view.py(baselineWorldY);
    const auto yellow = [&](int x, int y) { return isText(image.at(x, y)); };
    std::optional<Placement> found;
    for (int x = x0 - 6; x <= x0 + 12 && !found; ++x) {
        for (int y = y0 - 20; y <= y0 + 8; ++y) {
            if (yellow(x, y)) {
                found = Placement{x, y};
                break;
            }
        }
    }
    if (!found) {
        return std::nullopt;
    }
    // The letter's lowest row within its first few columns (V and B have
    // no descenders, so that is the baseline).
    for (int x = found->left; x < found->left + 6; ++x) {
        for (int y = y0 - 20; y <= y0 + 8; ++y) {
            if (yellow(x, y)) {
                found->bottom = std::max(found->bottom, y);
            }
        }
    }
    return found;
}

int textDifferences(const Image& a, const Image& b, const View& view)
{
    int differences = 0;
    for (const double baseline : {20.0, -20.0}) {
        const TextBox box = textBox(view, baseline);
        for (int y = box.top; y <= box.bottom; ++y) {
            for (int x = box.left; x <= box.right; ++x) {
                differences += isText(a.at(x, y)) != isText(b.at(x, y)) ? 1 : 0;
            }
        }
    }
    return differences;
}

support::TextPixels textLine(const Image& image, const View& view, double baselineWorldY)
{
    const TextBox box = textBox(view, baselineWorldY);
    return support::litPixels(image, box.left, box.top, box.right, box.bottom, isText);
}

} // namespace e2e
