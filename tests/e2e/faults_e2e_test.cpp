// ---------------------------------------------------------------------------
// What a user, a terminal or a desktop can do to the program: broken
// standard output, stray arguments, a key flood, a resize storm, the close
// button, the X server going away, and no X server at all.
// ---------------------------------------------------------------------------
#include <ostream>

#include "fixture.h"
#include "x_server.h"

namespace e2e {
namespace {

// The program runs on: it draws frames and still turns on the arrow keys.
void expectRunningAndDrawing(ProgramTest& test)
{
    const int frames = test.x->countFrames(test.window, 1000);
    ASSERT_TRUE(test.program->alive()) << "expected the program to run on; it ended with status "
                                       << test.program->waitForExit(0).value_or(-1)
                                       << ", stderr: " << test.program->errors();
    EXPECT_GT(frames, 5) << "frames drawn in one second";
    EXPECT_TRUE(test.quarterTurnRightHidesTheShaft());
}

// Standard output that takes nothing: every report line is lost, nothing else.
struct BrokenOutput {
    const char* name;
    support::Stream output;
};
std::ostream& operator<<(std::ostream& out, const BrokenOutput& row) { return out << row.name; }

class BrokenOutputTest : public ProgramTest, public ::testing::WithParamInterface<BrokenOutput> {
protected:
    Launch launch() const override
    {
        Launch how;
        how.output = GetParam().output;
        return how;
    }
};

TEST_P(BrokenOutputTest, LinesAreLostAndTheWindowStays)
{
    pressKeys({"a", "b", "Return", "shift+5", "c"});
    pressKeys({"d"}, 20);
    expectRunningAndDrawing(*this);
}

INSTANTIATE_TEST_SUITE_P(Stdout, BrokenOutputTest,
                         ::testing::Values(BrokenOutput{"DeviceFull", support::Stream::Full},
                                           BrokenOutput{"Closed", support::Stream::Closed}),
                         [](const ::testing::TestParamInfo<BrokenOutput>& row) { return std::string(row.param.name); });

using FaultTest = ProgramTest;

// As `glut-alap | head -n 1`: one line is read, then the reader is gone.
TEST_F(FaultTest, StdoutReaderGone)
{
    pressKeys({"a"});
    ASSERT_TRUE(program->readLine(3000).has_value()) << "expected the first line; none arrived";
    program->closeOutput();
    pressKeys({"b", "c", "Return", "e"});
    pressKeys({"f"}, 20);
    expectRunningAndDrawing(*this);
}

class ForeignArgumentsTest : public ProgramTest {
protected:
    Launch launch() const override { return withArguments({"foo", "--bar", "-x", "12", "--help"}); }
};

TEST_F(ForeignArgumentsTest, AreIgnoredWithoutAWord)
{
    EXPECT_EQ(program->readFor(500), "") << "standard output";
    EXPECT_EQ(program->errors(), "") << "standard error";
    EXPECT_EQ(view.width, 300);
    EXPECT_EQ(view.height, 300);
}

TEST_F(FaultTest, KeyFlood)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<std::string> keys;
    for (int i = 0; i < 360; ++i) {
        keys.emplace_back(1, letters[static_cast<std::size_t>(i) % letters.size()]);
    }
    pressKeys(keys, 1, 1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::optional<std::string> line = program->readLine(5000);
        ASSERT_TRUE(line.has_value()) << "expected " << keys.size() << " lines, got " << i;
        ASSERT_EQ(*line, lineAtPointer(keys[i][0])) << "line " << i + 1;
    }
    EXPECT_EQ(program->readFor(500), "") << "lines beyond one per key";
}

TEST_F(FaultTest, ResizeStorm)
{
    const int sizes[][2] = {{1, 1}, {3000, 20}, {20, 3000}, {1, 700}, {700, 1}, {1280, 1024}, {2, 2}, {999, 3}};
    for (int round = 0; round < 5; ++round) {
        for (const auto& size : sizes) {
            x->resize(window, size[0], size[1]);
        }
    }
    x->resize(window, 600, 300);
    const View last{600, 300};
    // The last size wins: the picture is the undistorted scene at 600x300.
    const Image image = waitForImage([&](const Image& i) {
        return i.width == 600 && i.height == 300 && near(i.at(last.px(1), last.py(0)), kGreen) &&
               near(i.at(last.px(-1), last.py(0)), kRed);
    });
    if (!program->alive()) {
        endReported = true; // said here
        FAIL() << "the program ended during the resizes, with " << exitStatus(program->waitForExit(0).value_or(-1))
               << standardError(*program);
    }
    ASSERT_TRUE(image.width == 600) << "after the resizes the window is " << image.width << "x" << image.height
                                    << " pixels; expected 600x300, the size it was given last";
    expectStillScene(image, last);
    expectProportions(image, last);
}

TEST_F(FaultTest, CloseButtonEndsWithStatusZero)
{
    x->requestClose(window);
    endReported = true; // it was asked to end
    const std::optional<int> status = waitForProgramToEnd(5000);
    ASSERT_TRUE(status.has_value()) << "expected the program to end on WM_DELETE_WINDOW; it still runs";
    EXPECT_TRUE(*status == 0) << "when its window was closed, the program ended with " << exitStatus(*status)
                              << "; expected status 0";
    const std::string errors = program->errors();
    EXPECT_TRUE(errors.empty()) << "when its window was closed, the program wrote on standard error: "
                                << ::testing::PrintToString(errors) << "; expected nothing";
}

// These two start the program themselves, without a window to wait for.
TEST(XServerFaultTest, ServerGoneEndsTheProgram)
{
    E2E_SKIP_ON_WINDOWS("Wine's own X driver, not the program, decides what a lost server does");
    support::PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "could not start a private Xvfb";
    const std::unique_ptr<support::Child> program = startProgram(withArguments({"-display", server.display()}));
    ASSERT_FALSE(program->waitForExit(2000).has_value()) << "ended before the server went: " << program->errors();
    server.stop();
    const std::optional<int> status = program->waitForExit(5000);
    ASSERT_TRUE(status.has_value()) << "expected the program to end within 5 s of losing its X server";
    EXPECT_NE(*status, 0) << "exit status";
    EXPECT_NE(program->errors(), "") << "expected the toolkit's message on standard error";
}

TEST(XServerFaultTest, NoDisplayEndsAtOnceWithTheToolkitsMessage)
{
    E2E_SKIP_ON_WINDOWS("Wine cannot start without a display, before the program runs");
    const std::unique_ptr<support::Child> program = startProgram(Launch{}, {"DISPLAY"});
    const std::optional<int> status = program->waitForExit(3000);
    ASSERT_TRUE(status.has_value()) << "expected the program to end at once without a display";
    EXPECT_NE(*status, 0) << "exit status";
    EXPECT_NE(program->errors().find("failed to open display"), std::string::npos)
        << "expected the toolkit's message, observed: " << program->errors();
}

} // namespace
} // namespace e2e
