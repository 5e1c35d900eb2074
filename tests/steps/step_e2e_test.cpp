// ---------------------------------------------------------------------------
// What a program written from an empty file must show before the other
// end-to-end tests can judge it (docs/learn/steps): one window at the
// toolkit's size, cleared to black in every frame, and, before its text is
// there, a picture the same as glut-alap's own. End-to-end tests like the
// others: glut-alap passes them too, and `make step` runs them against the
// learner's program.
// ---------------------------------------------------------------------------
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>

#include <unistd.h>

#include "failure.h"
#include "fixture.h"

namespace e2e {
namespace {

// ---- the window ---------------------------------------------------------------

using StepWindowTest = ProgramTest;

// One window and no other, at freeglut's default size (300x300): a second
// glutCreateWindow shows within moments of the first.
TEST_F(StepWindowTest, OneWindowAtTheToolkitsDefaultSize)
{
    support::sleepMs(500);
    int opened = 0;
    for (const Window shown : x->topLevelWindows()) {
        opened += std::find(topLevelBefore.begin(), topLevelBefore.end(), shown) == topLevelBefore.end() ? 1 : 0;
    }
    EXPECT_TRUE(opened == 1) << "expected one window; the program opened " << opened;
    EXPECT_TRUE(view.width == 300 && view.height == 300)
        << "the window is " << view.width << "x" << view.height
        << " pixels; expected 300x300, freeglut's default size, with no size asked for";
}

// The frames the program sent GL, as an apitrace trace of it lists them.
struct Frame {
    bool cleared = false;    // glClear with GL_COLOR_BUFFER_BIT, before the swap
    std::string clearColour; // the clear colour then, "red = 0, green = 0, blue = 0"
};

std::vector<Frame> framesOf(const std::string& dump)
{
    std::vector<Frame> frames(1);
    std::string colour = "red = 0, green = 0, blue = 0"; // GL's own until glClearColor
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t call = line.find(' ');
        const std::string name = call == std::string::npos ? "" : line.substr(call + 1, line.find('(') - call - 1);
        if (name == "glClearColor") {
            const std::size_t start = line.find('(') + 1;
            colour = line.substr(start, line.find(", alpha") - start);
        } else if (name == "glClear" && line.find("GL_COLOR_BUFFER_BIT") != std::string::npos) {
            frames.back().cleared = true;
            frames.back().clearColour = colour;
        } else if (name == "glXSwapBuffers") {
            frames.emplace_back();
        }
    }
    frames.pop_back(); // calls after the last swap are no frame the window showed
    return frames;
}

class StepClearTest : public ProgramTest {
protected:
    Launch launch() const override
    {
        Launch how;
        how.wrapper = {"apitrace", "trace", "--output=" + trace()};
        how.writes = {trace()};
        // A file to write into, given before the program starts (a sandbox
        // lets the program write to no other).
        std::ofstream(trace(), std::ios::trunc).flush();
        return how;
    }
    // One of this test program's own: several may check programs at once.
    static std::string trace()
    {
        std::filesystem::create_directories(workDir());
        return workDir() + "/every-frame-cleared-" + std::to_string(getpid()) + ".trace";
    }
};

// Every frame begins from black. A window that is never cleared may look
// black as well, on a fresh buffer, so the frames' own calls are read: in
// each, a glClear of the colour buffer while the clear colour is black.
TEST_F(StepClearTest, EveryFrameIsClearedToBlack)
{
    // A frame before the window is closed, and one after each resize, known
    // to be there: freeglut, handed an expose, a resize and a close at once,
    // handles them all before it draws, and would end before its first frame.
    // Damage says nothing here: Xvfb reported it for an exposed window whose
    // program never drew. So the window is painted a colour of the test's
    // own before each, and a frame is there once no pixel shows it. The
    // program is given 20 s of the machine's time for the first, and 5 s
    // after each resize (waitOnProgram()).
    const Rgb painted{13, 7, 251};
    const auto drawnOver = [&](int timeoutMs) {
        const auto over = [&](const Image& shown) {
            return std::none_of(shown.pixels.begin(), shown.pixels.end(),
                                [&](const Rgb& c) { return c.r == painted.r && c.g == painted.g && c.b == painted.b; });
        };
        return over(waitForImage(over, timeoutMs));
    };
    x->raise(window);
    x->paint(window, painted);
    x->expose(window);
    const bool drawn = drawnOver(20000);
    // GLUT draws a window again after each reshape: two resizes, two frames more.
    for (const int width : {view.width + 20, view.width}) {
        x->paint(window, painted);
        x->resize(window, width, view.height);
        drawnOver(5000);
    }
    x->requestClose(window);
    endReported = true; // it was asked to end
    ASSERT_TRUE(waitForProgramToEnd(20000).has_value()) << "the program did not end when its window was closed";
    const support::Finished dump = support::runToEnd({"apitrace", "dump", "--color=never", trace()});
    if (dump.status != 0) {
        throw support::Failure("apitrace could not read its trace: " + dump.errors);
    }
    const std::vector<Frame> frames = framesOf(dump.output);
    ASSERT_FALSE(frames.empty()) << "no frame was swapped onto the window (glutSwapBuffers) in the trace"
                                 << (drawn ? "" : "; none showed in the window either, in 20 s after it was exposed");
    std::string uncleared;
    std::string notBlack;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string number = " " + std::to_string(i + 1);
        if (!frames[i].cleared) {
            uncleared += number;
        } else if (frames[i].clearColour != "red = 0, green = 0, blue = 0") {
            notBlack += number + " (" + frames[i].clearColour + ")";
        }
    }
    if (!uncleared.empty()) {
        ADD_FAILURE() << "frame" << uncleared << " of " << frames.size()
                      << ": no glClear of the colour buffer (GL_COLOR_BUFFER_BIT) before the swap";
    }
    if (!notBlack.empty()) {
        ADD_FAILURE() << "frame" << notBlack << " of " << frames.size() << ": cleared to a colour other than black";
    }
}

// ---- the picture, against glut-alap's own -------------------------------------

// glut-alap's own frame at this size, one picture for each rotor angle.
std::vector<Image> glutAlapFrames(int width, int height, const std::vector<int>& angles)
{
    // A folder of this test's own: tests beside it draw other sizes.
    const std::string dir = workDir() + "/glut-alap-frames/" + std::to_string(getpid()) + "-" + std::to_string(width) +
                            "x" + std::to_string(height);
    std::filesystem::create_directories(dir);
    std::vector<std::string> command = {GLUT_ALAP_FRAME, std::to_string(width), std::to_string(height), dir};
    for (const int angle : angles) {
        command.push_back(std::to_string(angle));
    }
    const support::Finished drawn = support::runToEnd(command);
    if (drawn.status != 0) {
        throw support::Failure("glut_alap_frame could not draw glut-alap's picture: " + drawn.errors);
    }
    std::vector<Image> frames;
    for (const int angle : angles) {
        frames.push_back(support::readPicture(dir + "/rotor-" + std::to_string(angle) + ".ppm"));
    }
    return frames;
}

// Where two pictures differ, leaving out what `ignored` says and the
// pixels on an edge of the expected picture: a pixel next to one of
// another colour. A line drawn a pixel to one side by other but equivalent
// arithmetic still agrees; a panel, part or edge out of place does not.
// The differing pixels are counted by the part of the picture each colour
// belongs to, in glut-alap's picture and in the program's, as
// partOfColour() names them.
struct Difference {
    int count = 0;
    int x = 0; // the first, counted from the top left
    int y = 0;
    Rgb expected{};
    Rgb observed{};
};

struct Comparison {
    int compared = 0;
    int differing = 0;
    std::map<std::pair<std::string, std::string>, Difference> byPart; // (glut-alap's part, the program's part)
};

// Past `enough` differing pixels it stops: the count is then only known to
// be larger.
template <typename Ignored>
Comparison compare(const Image& observed, const Image& expected, Ignored ignored,
                   int enough = std::numeric_limits<int>::max())
{
    Comparison result;
    for (int y = 0; y < expected.height && result.differing <= enough; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (ignored(x, y)) {
                continue;
            }
            const Rgb want = expected.at(x, y);
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy) {
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const Rgb beside = expected.at(x + dx, y + dy);
                    edge = !near(beside, support::kNoPixel) && !near(beside, want);
                }
            }
            const Rgb seen = observed.at(x, y);
            // Without a window manager the window hangs a pixel off the
            // screen's top left corner, where nothing can be seen.
            if (edge || near(seen, support::kNoPixel)) {
                continue;
            }
            ++result.compared;
            if (!near(seen, want)) {
                ++result.differing;
                Difference& d = result.byPart[{partOfColour(want), partOfColour(seen)}];
                if (d.count++ == 0) {
                    d = Difference{1, x, y, want, seen};
                }
            }
        }
    }
    return result;
}

// A part of the picture as the messages name it, by the name
// partOfColour() gives it.
std::string partName(const std::string& part)
{
    const std::map<std::string, std::string> names = {{"background", "the background's black"},
                                                      {"green panel", "the band's green"},
                                                      {"red panel", "the band's red"},
                                                      {"shaft", "the shaft's teal"},
                                                      {"blade", "the blade's dark blue"},
                                                      {"text", "the text's yellow"},
                                                      {"", "another colour"}};
    return names.at(part);
}

bool isRotor(const std::string& part) { return part == "shaft" || part == "blade"; }

// What a comparison found, in words: the differing pixels by part, largest
// group first, each with its first pixel; then which step a part drawn where
// glut-alap has none belongs to. `rotorLeftOut`: the places where the rotor
// may turn were not compared, so no rotor may show in the rest.
std::string inWords(const Comparison& c, bool rotorLeftOut)
{
    std::vector<std::pair<std::pair<std::string, std::string>, Difference>> groups(c.byPart.begin(), c.byPart.end());
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.second.count > b.second.count; });
    std::ostringstream out;
    bool rotorOutOfPlace = false;
    bool textOutOfPlace = false;
    bool onlyThose = true;
    int listed = 0;
    int more = 0;
    for (const auto& [parts, d] : groups) {
        const auto& [theirs, yours] = parts;
        const bool rotor = isRotor(yours) && !isRotor(theirs);
        const bool text = yours == "text" && theirs != "text";
        rotorOutOfPlace = rotorOutOfPlace || rotor;
        textOutOfPlace = textOutOfPlace || text;
        onlyThose = onlyThose && (rotor || text);
        // The four largest kinds of difference; the rest as a count.
        if (++listed > 4) {
            more += d.count;
            continue;
        }
        out << "\n  " << d.count << (d.count == 1 ? " pixel shows " : " pixels show ") << partName(yours)
            << " where glut-alap's picture shows " << partName(theirs) << ", the first at " << pixelAt(d.x, d.y) << ": "
            << colourName(d.observed) << " where glut-alap's is " << colourName(d.expected);
    }
    if (more > 0) {
        out << "\n  and " << more << " more pixels where one part's colour stands in place of another's";
    }
    // Where the rotor is left out, any of it is out of place: it is
    // another step's. Elsewhere a part is named only when nothing else
    // differs (a picture stretched as a whole moves every part).
    const bool named = rotorLeftOut || onlyThose;
    if (rotorOutOfPlace && named) {
        out << "\nThe rotor (the teal shaft and the dark-blue blade) is step 3's: part of it stands where "
            << (rotorLeftOut ? "glut-alap's rotor never comes, at any angle" : "glut-alap's picture has no rotor")
            << ". glut-alap's shaft lies along world x from -10 to 10, and its blade stands upright at the shaft's "
               "right end, 1 unit thick (x 9.5 to 10.5).";
    }
    if (textOutOfPlace && named) {
        out << "\nThe text is step 5's: yellow stands where glut-alap's picture has no text (its lines start at "
               "world (-20, 20) and (-20, -20)).";
    }
    if (onlyThose && (rotorOutOfPlace || textOutOfPlace)) {
        out << "\nAway from " << (rotorOutOfPlace && textOutOfPlace ? "those parts" : "that part") << ", "
            << (rotorLeftOut ? "the band and the background are" : "the picture is") << " as glut-alap's.";
    }
    return out.str();
}

// The program in a window of the shape the row names, its picture set
// beside glut-alap's at the same size.
class SameAsGlutAlapTest : public ProgramTest, public ::testing::WithParamInterface<Shape> {
protected:
    Launch launch() const override { return withArguments(GetParam().arguments); }

    // The picture once the program has drawn its window again: a frame that
    // only the first one gets right (the depth buffer never cleared, say)
    // is not what the user sees for long. GLUT draws a window again when
    // the X server says it was uncovered; the next frame the window shows
    // is that one (a rotor that turns brings more of them, all alike but
    // for the rotor).
    Image redrawn()
    {
        x->expose(window);
        x->watchFrames(window, 5000, [](const Image&) { return false; });
        support::sleepMs(50);
        return x->capture(window);
    }

    // Saves the two pictures where the learner can look at them, and says where.
    std::string saved(const Image& observed, const Image& expected)
    {
        std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                           "-" + GetParam().name;
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string dir = workDir() + "/pictures/" + name;
        std::filesystem::create_directories(dir);
        support::writePicture(observed, dir + "/yours.png");
        support::writePicture(expected, dir + "/glut-alap.png");
        return dir;
    }

    ::testing::AssertionResult judged(const Comparison& c, const Image& observed, const Image& expected,
                                      const std::string& what, bool rotorLeftOut = false)
    {
        if (c.compared > 0 && c.differing == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << what << " in a " << view.width << "x" << view.height << " window: " << c.differing << " of "
               << c.compared << " pixels compared differ from glut-alap's picture:" << inWords(c, rotorLeftOut)
               << "\nTo set them side by side (yours.png and glut-alap.png), both pictures are in "
               << saved(observed, expected);
    }
};

// Before the rotor and the text: the band, with the places where the
// rotor may turn and the text lines left out.
using BandTest = SameAsGlutAlapTest;

TEST_P(BandTest, ShowsTheBandAsGlutAlapDoes)
{
    const Image observed = redrawn();
    const Image expected = glutAlapFrames(view.width, view.height, {0}).front();
    const Comparison c = compare(observed, expected, [&](int column, int row) {
        return inRotorSweep(view, column, row) || inTextLines(view, column, row);
    });
    const ::testing::AssertionResult same =
        judged(c, observed, expected, "the band and the background, away from the rotor and the text", true);
    if (!same) {
        ADD_FAILURE() << same.message();
    }
}

// The band and the rotor: everything but the text lines. A rotor that
// does not turn yet must be at glut-alap's start angle; one that turns may
// be at any angle it reaches, 5 degrees at a time.
using ModelTest = SameAsGlutAlapTest;

TEST_P(ModelTest, ShowsTheModelAsGlutAlapDoes)
{
    const Image observed = redrawn();
    const auto ignored = [&](int column, int row) { return inTextLines(view, column, row); };
    const Image atStart = glutAlapFrames(view.width, view.height, {0}).front();
    Comparison best = compare(observed, atStart, ignored);
    Image expected = atStart;
    std::string at = "at its start angle";
    std::string pace;
    if (best.differing > 0) {
        // A turning rotor shows new frames, a dozen a second and more; one
        // that stands still, none (or one, as the window settles) in a second.
        const int frames = x->waitForFrames(window, 3, 1000);
        const bool turning = frames >= 3;
        pace = turning ? " (new frames keep coming: the rotor turns)"
                       : " (" + std::to_string(frames) + (frames == 1 ? " new frame" : " new frames") +
                             " in a second: the rotor stands still)";
        if (turning) {
            std::vector<int> angles;
            for (int angle = 0; angle < 360; angle += 5) {
                angles.push_back(angle);
            }
            // Only the rotor's sweep differs from one angle to the next, so
            // the angle closest there is the closest in the whole picture.
            const std::vector<Image> pictures = glutAlapFrames(view.width, view.height, angles);
            const auto outsideTheSweep = [&](int column, int row) {
                return !inRotorSweep(view, column, row) || inTextLines(view, column, row);
            };
            std::size_t closest = 0;
            int fewest = std::numeric_limits<int>::max();
            for (std::size_t i = 0; i < pictures.size() && fewest > 0; ++i) {
                const Comparison c = compare(observed, pictures[i], outsideTheSweep, fewest);
                if (c.differing < fewest) {
                    fewest = c.differing;
                    closest = i;
                }
            }
            const Comparison whole = compare(observed, pictures[closest], ignored);
            if (whole.differing < best.differing) {
                best = whole;
                expected = pictures[closest];
                at = "turned " + std::to_string(angles[closest]) + " degrees (the closest)";
            }
        }
    }
    const ::testing::AssertionResult same =
        judged(best, observed, expected, "the band, the rotor " + at + " and the background" + pace);
    if (!same) {
        ADD_FAILURE() << same.message();
    }
}

INSTANTIATE_TEST_SUITE_P(Start, BandTest, ::testing::Values(kDefaultShape), shapeName);
INSTANTIATE_TEST_SUITE_P(Start, ModelTest, ::testing::Values(kDefaultShape), shapeName);
INSTANTIATE_TEST_SUITE_P(Shapes, ModelTest, ::testing::ValuesIn(kOtherShapes), shapeName);

} // namespace
} // namespace e2e
