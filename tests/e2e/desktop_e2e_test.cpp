// ---------------------------------------------------------------------------
// The program on real desktops: what a window manager or a Wayland
// compositor changes, checked on each. The window is framed and gets the
// keyboard by itself; keys do what they do on the bare server; a resize and
// a close asked of the window manager keep the proportions and end the
// program cleanly.
// ---------------------------------------------------------------------------
#include <chrono>
#include <ostream>
#include <thread>
#include <tuple>

#include "desktop.h"
#include "harness.h"
#include "scene_probes.h"

namespace e2e {
namespace {

class DesktopTest;

struct Check {
    const char* name;
    void (*run)(DesktopTest& test);
};

std::ostream& operator<<(std::ostream& out, const Check& check) { return out << check.name; }

class DesktopTest : public ProgramTest, public ::testing::WithParamInterface<std::tuple<DesktopKind, Check>> {
protected:
    void SetUp() override
    {
        desktop = std::make_unique<Desktop>(std::get<0>(GetParam()));
        ASSERT_EQ(desktop->failure(), "") << nameOf(std::get<0>(GetParam())) << " did not start";
    }
    // The program and the X session go first, while their server still runs.
    void TearDown() override
    {
        program.reset();
        x.reset();
        desktop.reset();
    }
    std::unique_ptr<Desktop> desktop;

public:
    // Polls until the window manager has given the program's window the keyboard.
    bool waitForFocus()
    {
        for (int tries = 0; tries < 250 && x->focus() != window; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return x->focus() == window;
    }
};

void framedAndFocused(DesktopTest& test)
{
    test.start();
    if (test.HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(test.x->isFramed(test.window)) << "expected the window inside a frame; it is a child of the root";
    EXPECT_TRUE(test.waitForFocus()) << "expected the keyboard focus on the window without help; it is on window "
                                     << test.x->focus() << ", the program's is " << test.window;
    expectStillScene(test.firstFrame, test.view);
}

void keysAsOnTheBareServer(DesktopTest& test)
{
    test.start();
    if (test.HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(test.waitForFocus()) << "the window never got the keyboard";
    // The pointer stays where the desktop left it; the line reports it in
    // the window's own pixels, frame or not.
    const Point pointer = test.x->pointerIn(test.window);
    pressKeys({"shift+a"});
    const std::optional<std::string> line = test.program->readLine(3000);
    ASSERT_TRUE(line.has_value()) << "shift+a: no line arrived";
    EXPECT_EQ(*line, reportLine('A', "SHIFT lenyomva. ", pointer.x, pointer.y));
    EXPECT_TRUE(test.quarterTurnRightHidesTheShaft());
}

void resizeKeepsTheProportions(DesktopTest& test)
{
    test.start();
    if (test.HasFatalFailure()) {
        return;
    }
    test.x->resizeThroughWindowManager(test.window, 600, 300);
    const View wide{600, 300};
    const Image image = test.waitForImage([&](const Image& i) {
        return i.width == 600 && i.height == 300 && near(i.at(wide.px(1), wide.py(0)), kGreen);
    });
    ASSERT_EQ(image.width, 600) << "the window manager did not resize the window to 600x300";
    ASSERT_EQ(image.height, 300);
    expectStillScene(image, wide);
    expectProportions(image, wide);
}

void closeEndsWithStatusZero(DesktopTest& test)
{
    test.start();
    if (test.HasFatalFailure()) {
        return;
    }
    test.x->closeThroughWindowManager(test.window);
    const std::optional<int> status = test.program->waitForExit(5000);
    ASSERT_TRUE(status.has_value()) << "expected the program to end when the window manager closes it";
    EXPECT_EQ(*status, 0) << "exit status; stderr: " << test.program->errors();
}

TEST_P(DesktopTest, Behaves) { std::get<1>(GetParam()).run(*this); }

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopTest,
    ::testing::Combine(::testing::Values(DesktopKind::Openbox, DesktopKind::MutterWayland),
                       ::testing::Values(Check{"FramedAndFocused", framedAndFocused},
                                         Check{"KeysAsOnTheBareServer", keysAsOnTheBareServer},
                                         Check{"ResizeKeepsTheProportions", resizeKeepsTheProportions},
                                         Check{"CloseEndsWithStatusZero", closeEndsWithStatusZero})),
    [](const ::testing::TestParamInfo<std::tuple<DesktopKind, Check>>& row) {
        return std::string(nameOf(std::get<0>(row.param))) + "_" + std::get<1>(row.param).name;
    });

} // namespace
} // namespace e2e
