// ---------------------------------------------------------------------------
// The program on real desktops: what a window manager or a Wayland
// compositor changes, checked on each. The window is framed and gets the
// keyboard by itself; keys do what they do on the bare server; a resize and
// a close asked of the window manager keep the proportions and end the
// program cleanly.
// ---------------------------------------------------------------------------
#include <signal.h>

#include <thread>

#include "desktop.h"
#include "fixture.h"

namespace e2e {
namespace {

class DesktopTest : public ProgramTest, public ::testing::WithParamInterface<DesktopKind> {
protected:
    void SetUp() override
    {
        // Only inside the test run's own X session, like every other test.
        if (!haveXServer()) {
            GTEST_SKIP() << "no X server: DISPLAY is not set (make test starts one)";
        }
        desktop = std::make_unique<Desktop>(GetParam());
        ProgramTest::SetUp();
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        desktop.reset();
    }
    // On a desktop the pointer stays where the desktop left it.
    Launch launch() const override
    {
        Launch how;
        how.pointerInWindow = false;
        return how;
    }

    // Waits until the window manager has given the program's window the keyboard.
    bool waitForFocus()
    {
        return waitOnProgram(5000, [&] { return x->focus() == window; });
    }

    std::unique_ptr<Desktop> desktop;
};

TEST_P(DesktopTest, WindowIsFramedAndFocused)
{
    EXPECT_TRUE(x->isFramed(window)) << "expected the window inside a frame; it is a child of the root";
    EXPECT_TRUE(waitForFocus()) << "expected the keyboard focus on the window without help; it is on window "
                                << x->focus() << ", the program's is " << window;
    expectStillScene(firstFrame, view);
}

TEST_P(DesktopTest, KeysDoWhatTheyDoOnTheBareServer)
{
    ASSERT_TRUE(waitForFocus()) << "the window never got the keyboard";
    // The line reports the pointer in the window's own pixels, frame or not.
    const support::Point pointer = x->pointerIn(window);
    pressKeys({"shift+a"});
    const std::optional<std::string> line = readProgramLine(3000);
    ASSERT_TRUE(line.has_value()) << "shift+a: no line arrived within 3 s";
    const std::string expected = reportLine('A', pointer.x, pointer.y, "SHIFT lenyomva. ");
    EXPECT_TRUE(*line == expected) << "shift+a, with the pointer at (" << pointer.x << "," << pointer.y
                                   << ") in the window, counted from its top left: expected the line "
                                   << ::testing::PrintToString(expected) << ", observed "
                                   << ::testing::PrintToString(*line);
    EXPECT_TRUE(quarterTurnRightHidesTheShaft());
}

TEST_P(DesktopTest, ResizeKeepsTheProportions)
{
    x->resizeThroughWindowManager(window, 600, 300);
    const View wide{600, 300};
    const Image image = waitForImage([&](const Image& i) {
        return i.width == 600 && i.height == 300 && near(i.at(wide.px(1), wide.py(0)), kGreen);
    });
    ASSERT_TRUE(image.width == 600 && image.height == 300)
        << "the window manager was asked to make the window 600x300 pixels; it is " << image.width << "x"
        << image.height;
    expectStillScene(image, wide);
    expectProportions(image, wide);
}

TEST_P(DesktopTest, CloseEndsWithStatusZero)
{
    x->closeThroughWindowManager(window);
    endReported = true; // it was asked to end
    const std::optional<int> status = waitForProgramToEnd(5000);
    ASSERT_TRUE(status.has_value()) << "expected the program to end when the window manager closes it";
    EXPECT_TRUE(*status == 0) << "when the window manager closed its window, the program ended with "
                              << exitStatus(*status) << standardError(*program) << "; expected status 0";
}

// A machine too busy to run the window manager for longer than the 20 s a
// window is waited for, played by stopping it (SIGSTOP) until then: the
// program's window, which the window manager must map, is waited for as
// long as the machine kept the window manager from running, and found. A
// check that did not count that time would say "no window" of a program
// that has done nothing wrong.
class BusyDesktopTest : public DesktopTest {
protected:
    void SetUp() override
    {
        if (!haveXServer()) {
            GTEST_SKIP() << "no X server: DISPLAY is not set (make test starts one)";
        }
        desktop = std::make_unique<Desktop>(DesktopKind::Openbox); // once it has finished starting
        const pid_t windowManager = desktop->windowManager();
        kill(windowManager, SIGSTOP);
        resumer = std::thread([windowManager] {
            support::sleepMs(22000);
            kill(windowManager, SIGCONT);
        });
        ProgramTest::SetUp();
    }
    void TearDown() override
    {
        resumer.join();
        DesktopTest::TearDown();
    }
    std::thread resumer;
};

TEST_F(BusyDesktopTest, AWindowManagerKeptWaitingIsWaitedFor) { EXPECT_TRUE(x->isFramed(window)); }

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, ::testing::Values(DesktopKind::Openbox, DesktopKind::MutterWayland),
                         [](const ::testing::TestParamInfo<DesktopKind>& kind) { return nameOf(kind.param); });

} // namespace
} // namespace e2e
