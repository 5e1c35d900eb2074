// ---------------------------------------------------------------------------
// Time on the real program, counted in frames: the rotor's step and axis
// frame by frame, and the pace F1 and F2 set. Each tick asks for exactly
// one frame, so these tests see every frame; they run alone (the build
// marks them so), as a machine busy with other work could make a frame
// come too late to be seen.
// ---------------------------------------------------------------------------
#include <algorithm>

#include "fixture.h"

namespace e2e {
namespace {

using PaceTest = ProgramTest;

// The rotor turns 5 degrees a tick about its shaft, a tick about every
// 50 ms. Seen frame by frame (each tick asks for exactly one frame), the
// shaft never leaves its axis, and the blade shows end-on (only its
// 5-unit-wide end, so world (10.2, 3) is background) once every half turn:
// every 36 frames at 5 degrees. The frames come at the ticks' pace, about
// 20 a second (a little less, since each delay counts from the end of the
// tick before).
TEST_F(PaceTest, RotorTurnsFiveDegreesATickAboutItsShaft)
{
    const WorldProbe onAxis[] = {
        {-8, 0, kTeal, "shaft on its axis"},
        {-8, 1.5, kBlack, "background just above the shaft"},
        {-8, -1.5, kBlack, "background just below the shaft"},
        // A 1x1 shaft reaches 0.71 units from its axis at the most (on the
        // diagonal); one twice as thick never reaches less than 1.
        {-8, 0.95, kBlack, "background beside a shaft 1 unit thick"},
        {-8, -0.95, kBlack, "background beside a shaft 1 unit thick"},
    };
    const WorldProbe endOn{10.2, 3, kBlack, "beside the blade's end"};
    // The blade's corners, 10.31 units from the axis, pass 9.5 units up as
    // it turns upright; nothing of it ever reaches 10.6. The one sight of a
    // blade shorter (or longer) than 20 units.
    const WorldProbe tipHeight{10.2, 9.5, kBlue, "the blade's tip, 9.5 units up"};
    const WorldProbe beyondTheTip{10.2, 10.6, kBlack, "beyond the blade's reach, 10.6 units up"};
    // A rotor that does not turn draws no frames (one may be reported as the
    // window settles); no use waiting long for them. At 50 ms a tick a second
    // brings about 20.
    ASSERT_GE(x->countFrames(window, 1000), 5) << "frames in the first second: is the rotor turning?";
    int tipFrames = 0;
    std::string pastTheTip;
    std::vector<int> endOnFrames;
    int frame = 0;
    std::string offAxis;
    long long firstNs = 0;
    long long lastNs = 0;
    x->watchFrames(window, 20000, [&](const Image& image) {
        lastNs = support::monotonicNs();
        firstNs = frame == 0 ? lastNs : firstNs;
        ++frame;
        for (const WorldProbe& p : onAxis) {
            const ::testing::AssertionResult seen = probe(image, view, p);
            if (!seen && offAxis.empty()) {
                offAxis = "frame " + std::to_string(frame) + ": " + seen.message();
            }
        }
        if (probe(image, view, endOn)) {
            endOnFrames.push_back(frame);
        }
        tipFrames += probe(image, view, tipHeight) ? 1 : 0;
        const ::testing::AssertionResult beyond = probe(image, view, beyondTheTip);
        if (!beyond && pastTheTip.empty()) {
            pastTheTip = "frame " + std::to_string(frame) + ": " + beyond.message();
        }
        return endOnFrames.size() < 3;
    });
    EXPECT_EQ(offAxis, "") << "the shaft left its axis";
    EXPECT_GT(tipFrames, 0) << "the blade never reached 9.5 units up in " << frame << " frames";
    EXPECT_EQ(pastTheTip, "") << "the blade reached past its length";
    ASSERT_EQ(endOnFrames.size(), 3u) << "expected the blade end-on 3 times in " << frame << " frames";
    for (std::size_t i = 1; i < endOnFrames.size(); ++i) {
        EXPECT_EQ(endOnFrames[i] - endOnFrames[i - 1], 36)
            << "frames from end-on view " << i << " to the next (a half turn)";
    }
    const double watchedMs = static_cast<double>(std::max(lastNs - firstNs, 1LL)) / 1e6;
    const double perSecond = (frame - 1) * 1000.0 / watchedMs;
    RecordProperty("frames_per_s", std::to_string(perSecond));
    EXPECT_TRUE(perSecond >= 14.0 && perSecond <= 21.0)
        << "frames a second at the default 50 ms a tick: expected 14 to 21, observed " << perSecond << " (" << frame
        << " frames in " << watchedMs << " ms)";
}

// Every tick asks for one frame, so frames over a while give the tick's
// pace: about 1000 / delay a second (a little less, since each delay counts
// from the end of the tick before). F1 adds 5 ms, F2 takes 5 off, down to
// 5 ms and no further.
TEST_F(PaceTest, F1AndF2SetThePace)
{
    struct Step {
        const char* key;
        int presses;
        int delayMs; // the delay they lead to
    };
    const Step steps[] = {
        {"F1", 0, 50},   // the default
        {"F1", 10, 100}, // slower
        {"F2", 18, 10},  // faster
        {"F2", 1, 5},    // the fastest
        {"F2", 10, 5},   // the fastest stays the fastest
    };
    // Other work on the machine can make a tick come late, never early: of
    // up to three counts, the best is the pace the program keeps. Counting
    // stops at the first that comes within 15% of 1000 / delay a second.
    const auto framesPerSecond = [&](int delayMs) {
        const int measureMs = delayMs >= 50 ? 2000 : 1000;
        double best = 0;
        for (int count = 0; count < 3 && best < 0.85 * 1000.0 / delayMs; ++count) {
            best = std::max(best, x->countFrames(window, measureMs) * 1000.0 / measureMs);
        }
        return best;
    };
    std::vector<double> perSecond;
    for (const Step& step : steps) {
        pressKeys({step.key}, step.presses);
        x->countFrames(window, 300); // the tick pending at the old delay passes
        perSecond.push_back(framesPerSecond(step.delayMs));
        RecordProperty(std::string("frames_per_s_") + std::to_string(perSecond.size()),
                       std::to_string(perSecond.back()));
    }
    // The default pace is checked outright; the others against the one
    // before, so that a loaded machine, slowing both alike, does not fail
    // them. A fast pace may fall short of its ticks when the machine cannot
    // keep up, so its bounds are wider below than above.
    EXPECT_GE(perSecond[0], 14.0) << "frames a second at the default 50 ms";
    EXPECT_LE(perSecond[0], 21.0) << "frames a second at the default 50 ms";
    const auto expectRatio = [&](std::size_t i, double low, double high) {
        const double ratio = perSecond[i] / perSecond[i - 1];
        EXPECT_TRUE(ratio >= low && ratio <= high)
            << "frames a second at " << steps[i].delayMs << " ms against " << steps[i - 1].delayMs
            << " ms: expected a ratio from " << low << " to " << high << ", observed " << perSecond[i] << " / "
            << perSecond[i - 1] << " = " << ratio;
    };
    expectRatio(1, 0.4, 0.6);  // 100 ms: half as many
    expectRatio(2, 5.0, 10.5); // 10 ms: ten times as many
    expectRatio(3, 1.3, 3.0);  // 5 ms: twice as many (10 ms ticks come late more often)
    expectRatio(4, 0.65, 1.5); // still 5 ms: as many
}

} // namespace
} // namespace e2e
