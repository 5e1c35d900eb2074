// ---------------------------------------------------------------------------
// The still scene on the real Mesa and freeglut: what the default window, a
// wide and a tall window show.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#include "harness.h"
#include "scene_probes.h"

namespace e2e {
namespace {

using SceneE2eTest = ProgramTest;

TEST_F(SceneE2eTest, DefaultWindowShowsTheStillScene)
{
    E2E_START();
    EXPECT_EQ(view.width, 300);
    EXPECT_EQ(view.height, 300);
    expectStillScene(firstFrame, view);
    expectYellowOnlyInText(firstFrame, view);
    expectProportions(firstFrame, view);
}

TEST_F(SceneE2eTest, RotorTurnsOnItsOwn)
{
    E2E_START();
    // The upright blade covers world (10.2, 8). Turning about the shaft, it
    // leaves that point from about 45 degrees on and comes back half a turn
    // later (36 ticks, 1.8 s at 50 ms): seen there, gone, and back again.
    const int x0 = view.px(10.2);
    const int y0 = view.py(8);
    const auto showing = [&](const Rgb& colour) {
        return [&, colour](const Image& i) { return near(i.at(x0, y0), colour); };
    };
    ASSERT_TRUE(probe(waitForImage(showing(kBlue)), x0, y0, kBlue, "blade's upper half"));
    ASSERT_TRUE(probe(waitForImage(showing(kBlack)), x0, y0, kBlack, "blade turned away"));
    EXPECT_TRUE(probe(waitForImage(showing(kBlue)), x0, y0, kBlue, "blade back after half a turn"));
}

TEST_F(SceneE2eTest, WideWindowKeepsTheProportions)
{
    E2E_START({"-geometry", "600x300"});
    ASSERT_EQ(view.width, 600);
    ASSERT_EQ(view.height, 300);
    expectStillScene(firstFrame, view);
    expectYellowOnlyInText(firstFrame, view);
    expectProportions(firstFrame, view);
    // Widened, not stretched: 30 units left of centre is still background.
    EXPECT_TRUE(probe(firstFrame, view.px(-45), view.py(0), kBlack, "background far left"));
}

TEST_F(SceneE2eTest, TallWindowKeepsTheProportions)
{
    E2E_START({"-geometry", "300x600"});
    ASSERT_EQ(view.height, 600);
    expectStillScene(firstFrame, view);
    expectProportions(firstFrame, view);
}

} // namespace
} // namespace e2e
