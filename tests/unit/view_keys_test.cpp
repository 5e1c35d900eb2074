// ---------------------------------------------------------------------------
// Arrows turn the model in 5-degree steps that wrap within 0..355; F1 and F2
// set the tick delay in 5 ms steps, never below 5 ms and never overflowing.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#include <climits>
#include <ostream>

#include "test_support.h"

namespace {

// Each case pairs a key with a whole scene before and after the press. The braced values go in the
// order the cases use: X view angle, Y view angle, rotor angle, tick interval. The name also
// becomes the test's suffix.
struct KeyCase {
    const char* name;
    int key;
    SceneState before;
    SceneState after;
};

// Lets gtest label a failing parameter by its case name rather than dumping its bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

// Float fields are compared exactly, which holds because every step in these cases is a multiple
// of 5 and stays exact in float.
void expectScene(const SceneState& expected)
{
    EXPECT_EQ(scene.viewAngleX, expected.viewAngleX);
    EXPECT_EQ(scene.viewAngleY, expected.viewAngleY);
    EXPECT_EQ(scene.rotorAngle, expected.rotorAngle);
    EXPECT_EQ(scene.tickInterval, expected.tickInterval);
}

class SpecialKeyTest : public SceneTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SpecialKeyTest, ChangesTheSceneAndRedraws)
{
    const KeyCase& c = GetParam();
    // Every case runs twice, with no modifier and with all three held, to show the result does not
    // depend on them.
    for (const int modifiers : {0, GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT}) {
        SCOPED_TRACE(modifiers == 0 ? "alone" : "with Shift, Ctrl and Alt held");
        scene = c.before;
        // Clearing the log per pass makes the call check below see only this press.
        fake::reset();
        fake::modifiers = modifiers;
        handleSpecialKey(c.key, 150, 150);
        expectScene(c.after);
        // Modifiers are never asked for; every key ends with one redraw request.
        EXPECT_EQ(fake::callStrings(), std::vector<std::string>{"glutPostRedisplay()"});
    }
}

// One more F1 step of 5 from this value would pass INT_MAX, so the F1 cases check the climb to it
// and that it then holds.
const int kTopInterval = INT_MAX - INT_MAX % 5; // 2147483645

INSTANTIATE_TEST_SUITE_P(
    Keys, SpecialKeyTest,
    ::testing::Values(
        KeyCase{"F1Slower", GLUT_KEY_F1, {0, 0, 0, 50}, {0, 0, 0, 55}},
        KeyCase{"F1UpToTheTopMultipleOfFive", GLUT_KEY_F1, {0, 0, 0, kTopInterval - 5}, {0, 0, 0, kTopInterval}},
        KeyCase{"F1StopsBeforeOverflow", GLUT_KEY_F1, {0, 0, 0, kTopInterval}, {0, 0, 0, kTopInterval}},
        KeyCase{"F2Faster", GLUT_KEY_F2, {0, 0, 0, 50}, {0, 0, 0, 45}},
        KeyCase{"F2DownToFive", GLUT_KEY_F2, {0, 0, 0, 10}, {0, 0, 0, 5}},
        KeyCase{"F2StopsAtFive", GLUT_KEY_F2, {0, 0, 0, 5}, {0, 0, 0, 5}},
        KeyCase{"UpFromStartWraps", GLUT_KEY_UP, {0, 0, 0, 50}, {355, 0, 0, 50}},
        KeyCase{"UpStep", GLUT_KEY_UP, {100, 0, 0, 50}, {95, 0, 0, 50}},
        KeyCase{"DownFrom355Wraps", GLUT_KEY_DOWN, {355, 0, 0, 50}, {0, 0, 0, 50}},
        KeyCase{"DownStep", GLUT_KEY_DOWN, {0, 0, 0, 50}, {5, 0, 0, 50}},
        KeyCase{"LeftFromStartWraps", GLUT_KEY_LEFT, {0, 0, 0, 50}, {0, 355, 0, 50}},
        KeyCase{"LeftStep", GLUT_KEY_LEFT, {20, 35, 40, 50}, {20, 30, 40, 50}},
        KeyCase{"RightFrom355Wraps", GLUT_KEY_RIGHT, {0, 355, 0, 50}, {0, 0, 0, 50}},
        KeyCase{"RightStep", GLUT_KEY_RIGHT, {20, 35, 40, 50}, {20, 40, 40, 50}},
        // Any other special key changes nothing, and still asks for a frame.
        KeyCase{"F3ChangesNothing", GLUT_KEY_F3, {10, 20, 30, 40}, {10, 20, 30, 40}}),
    [](const ::testing::TestParamInfo<KeyCase>& testCase) { return testCase.param.name; });

using SpecialKeySequenceTest = SceneTest;

// Starting at 50, press 1 gives 45 and press 8 gives 10. Press 9 reaches 5, which both branches of
// the check agree on, and presses 10 to 12 must stay at 5.
TEST_F(SpecialKeySequenceTest, NinePressesOfF2ReachTheFastestTick)
{
    for (int press = 1; press <= 12; ++press) {
        handleSpecialKey(GLUT_KEY_F2, 0, 0);
        EXPECT_EQ(scene.tickInterval, press < 9 ? 50 - 5 * press : 5) << "after " << press << " presses";
    }
}

// 72 steps of 5 add up to 360, so the last press checks the wrap back to 0. The X angle must never
// move.
TEST_F(SpecialKeySequenceTest, SeventyTwoRightsMakeOneTurnOnMultiplesOfFive)
{
    for (int press = 1; press <= 72; ++press) {
        handleSpecialKey(GLUT_KEY_RIGHT, 0, 0);
        EXPECT_EQ(scene.viewAngleY, float((5 * press) % 360)) << "after " << press << " presses";
    }
    EXPECT_EQ(scene.viewAngleX, 0.0f);
}

} // namespace
