// ---------------------------------------------------------------------------
// Time on the real program, counted in frames: the rotor's step and axis
// frame by frame, and the pace F1 and F2 set. Each tick asks for exactly
// one frame, so these tests mean to see every frame: they run on an X
// server of their own, at a higher priority than the tests beside them
// (the build marks them so), as a machine busy with other work could make
// a frame come too late to be seen.
// ---------------------------------------------------------------------------
#include <algorithm>
#include <sstream>

#include "fixture.h"

namespace e2e {
namespace {

class PaceTest : public ProgramTest {
protected:
    // Counts something against the clock (frames), as `count` does, over
    // about `ms`, until a count the machine did not spoil: one in which it
    // kept the program, or this check's own processes (its X server, the
    // watcher of the frames), waiting for more than `spoilt` of the time
    // (support::Withheld). A count that `enough` already finds enough
    // stands, spoilt or not, as a busy machine makes frames late, never
    // early. After six spoilt counts, the check says the machine was too
    // busy. (The bounds a count is held to leave room for the waits a count
    // that stands may have had.)
    template <typename Count, typename Enough> auto fairly(int ms, double spoilt, Count count, Enough enough)
    {
        for (int tries = 0;; ++tries) {
            support::Withheld withheld({program->pid()}, ours());
            auto counted = count();
            withheld.look();
            if (enough(counted) || withheld.ms() <= spoilt * withheld.elapsedMs()) {
                return counted;
            }
            if (tries == 5) {
                throw support::Failure(tooBusy(withheld, ms));
            }
        }
    }
};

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
    // brings about 20, and the fifth comes in about a quarter of it.
    const int firstSecond = fairly(
        1000, 0.15, [&] { return x->waitForFrames(window, 5, 1000); }, [](int frames) { return frames >= 5; });
    ASSERT_TRUE(firstSecond >= 5) << firstSecond << (firstSecond == 1 ? " frame" : " frames")
                                  << " in the first second; expected 5 at least (about 20, a frame a tick): "
                                  << "is the rotor turning?";
    // One watch of the frames, until the blade has been end-on three times.
    struct Watch {
        int frames = 0;
        std::vector<int> endOnFrames;
        std::string offAxis;
        int tipFrames = 0;
        std::string pastTheTip;
        long long firstNs = 0;
        long long lastNs = 0;
        // The longest wait between two frames seen from the first end-on
        // sight to the last. The watcher sees a frame when the window is
        // damaged; two frames swapped while it was busy damage it once, and
        // such a lost frame shows as a wait of two ticks.
        double longestGapMs = 0;
    };
    const auto watch = [&] {
        Watch w;
        x->watchFrames(window, 20000, [&](const Image& image) {
            const long long now = support::monotonicNs();
            if (!w.endOnFrames.empty()) {
                w.longestGapMs = std::max(w.longestGapMs, static_cast<double>(now - w.lastNs) / 1e6);
            }
            w.lastNs = now;
            w.firstNs = w.frames == 0 ? now : w.firstNs;
            ++w.frames;
            for (const WorldProbe& p : onAxis) {
                const ::testing::AssertionResult seen = probe(image, view, p);
                if (!seen && w.offAxis.empty()) {
                    w.offAxis = "frame " + std::to_string(w.frames) + ": " + seen.message();
                }
            }
            if (probe(image, view, endOn)) {
                w.endOnFrames.push_back(w.frames);
            }
            w.tipFrames += probe(image, view, tipHeight) ? 1 : 0;
            const ::testing::AssertionResult beyond = probe(image, view, beyondTheTip);
            if (!beyond && w.pastTheTip.empty()) {
                w.pastTheTip = "frame " + std::to_string(w.frames) + ": " + beyond.message();
            }
            return w.endOnFrames.size() < 3;
        });
        return w;
    };
    const auto halfTurnsOf36 = [](const std::vector<int>& at) {
        bool right = at.size() == 3u;
        for (std::size_t i = 1; i < at.size(); ++i) {
            right = right && at[i] - at[i - 1] == 36;
        }
        return right;
    };
    // A half turn shorter than 36 frames, with a wait of a tick and a half
    // or more in it, may be a frame the watcher missed on a busy machine,
    // not the program's turn: such a watch is made again, up to three times.
    // So is one the machine spoilt (fairly()).
    const auto perSecondOf = [](const Watch& w) {
        return (w.frames - 1) * 1000.0 / (static_cast<double>(std::max(w.lastNs - w.firstNs, 1LL)) / 1e6);
    };
    const auto fairWatch = [&] {
        return fairly(4000, 0.15, watch, [&](const Watch& w) {
            return halfTurnsOf36(w.endOnFrames) && perSecondOf(w) >= 14.0 && perSecondOf(w) <= 21.0;
        });
    };
    Watch w = fairWatch();
    for (int tries = 1; tries < 3 && !halfTurnsOf36(w.endOnFrames) && w.endOnFrames.size() == 3u &&
                        w.endOnFrames.back() - w.endOnFrames.front() < 72 && w.longestGapMs >= 75;
         ++tries) {
        w = fairWatch();
    }
    const int frame = w.frames;
    const std::vector<int>& endOnFrames = w.endOnFrames;
    EXPECT_TRUE(w.offAxis.empty()) << "the shaft left its axis: " << w.offAxis;
    EXPECT_TRUE(w.tipFrames > 0) << "the blade never reached 9.5 units up (world (10.2, 9.5) never showed its dark "
                                 << "blue) in " << frame << " frames: is it 20 units long, turning about the shaft?";
    EXPECT_TRUE(w.pastTheTip.empty()) << "the blade reached past its length: " << w.pastTheTip;
    std::string endOnAt;
    for (std::size_t i = 0; i < endOnFrames.size(); ++i) {
        endOnAt += (i == 0 ? "" : i + 1 == endOnFrames.size() ? " and " : ", ") + std::to_string(endOnFrames[i]);
    }
    ASSERT_TRUE(endOnFrames.size() == 3u)
        << "the blade was end-on (world (10.2, 3) showing the background beside its end) "
        << (endOnFrames.empty() ? std::string("in none")
                                : "only at frame" + std::string(endOnFrames.size() > 1 ? "s " : " ") + endOnAt)
        << " of " << frame << " frames in 20 s; expected 3 times, a half turn (36 frames at 5 degrees a frame) apart";
    const double watchedMs = static_cast<double>(std::max(w.lastNs - w.firstNs, 1LL)) / 1e6;
    const double perSecond = perSecondOf(w);
    RecordProperty("frames_per_s", std::to_string(perSecond));
    const std::string pace = decimal(perSecond, 1) + " frames a second (" + std::to_string(frame) + " frames in " +
                             decimal(watchedMs, 0) + " ms)";
    const bool paceRight = perSecond >= 14.0 && perSecond <= 21.0;
    if (!halfTurnsOf36(endOnFrames)) {
        // The turn a frame is wrong. The frames a second are said with it,
        // as the other half of the rotor's speed, not as a fault of their own.
        const double framesAHalfTurn = (endOnFrames.back() - endOnFrames.front()) / 2.0;
        const double degreesAFrame = 180.0 / framesAHalfTurn;
        std::ostringstream relation;
        if (paceRight) {
            relation << " Its frames came at " << pace << ", as ticks 50 ms apart give: the timer is right; the turn "
                     << "each tick adds is not.";
        } else {
            relation << " Its frames came at " << pace << ", where a tick every 50 ms gives 14 to 21: at "
                     << decimal(degreesAFrame, 1) << " degrees a frame, the rotor turns "
                     << decimal(degreesAFrame * perSecond, 0) << " degrees a second, where glut-alap's turns about "
                     << "100 (5 degrees a tick, about 20 ticks a second). One frame for every tick, each tick 5 "
                     << "degrees, brings both right; the frames a second are judged again then.";
        }
        ADD_FAILURE() << "the blade was end-on at frames " << endOnAt << ": a half turn every "
                      << decimal(framesAHalfTurn, 1) << " frames, where glut-alap's takes 36. So each frame shows "
                      << "the rotor about " << decimal(degreesAFrame, 1) << " degrees further on, where it should "
                      << "show 5: each tick turns it 5 degrees and asks for one frame." << relation.str();
    } else {
        EXPECT_TRUE(paceRight) << "frames a second at the default 50 ms a tick: expected 14 to 21, observed " << pace;
    }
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
    // A count the machine spoilt is made again (fairly()).
    const auto framesPerSecond = [&](int delayMs) {
        const int measureMs = delayMs >= 50 ? 2000 : 1000;
        double best = 0;
        for (int count = 0; count < 3 && best < 0.85 * 1000.0 / delayMs; ++count) {
            const int frames = fairly(
                measureMs, 0.25, [&] { return x->countFrames(window, measureMs); },
                [&](int counted) { return counted * 1000.0 / measureMs >= 0.85 * 1000.0 / delayMs; });
            best = std::max(best, frames * 1000.0 / measureMs);
        }
        return best;
    };
    std::vector<double> perSecond;
    for (const Step& step : steps) {
        pressKeys({step.key}, step.presses);
        // The tick pending at the old delay passes: it brings one of the next
        // two frames (the other may be the keys' own), and comes within 300 ms.
        x->waitForFrames(window, 2, 300);
        perSecond.push_back(framesPerSecond(step.delayMs));
        RecordProperty(std::string("frames_per_s_") + std::to_string(perSecond.size()),
                       std::to_string(perSecond.back()));
    }
    // The default pace is checked outright; the others against the one
    // before, so that a loaded machine, slowing both alike, does not fail
    // them. A fast pace may fall short of its ticks when the machine cannot
    // keep up, so its bounds are wider below than above.
    EXPECT_TRUE(perSecond[0] >= 14.0 && perSecond[0] <= 21.0)
        << "frames a second at the default 50 ms a tick: expected 14 to 21, observed " << decimal(perSecond[0], 1);
    const auto expectRatio = [&](std::size_t i, double low, double high) {
        const double ratio = perSecond[i] / perSecond[i - 1];
        EXPECT_TRUE(ratio >= low && ratio <= high)
            << "frames a second at " << steps[i].delayMs << " ms against " << steps[i - 1].delayMs
            << " ms: expected a ratio from " << decimal(low) << " to " << decimal(high) << ", observed "
            << decimal(perSecond[i], 1) << " / " << decimal(perSecond[i - 1], 1) << " = " << decimal(ratio);
    };
    expectRatio(1, 0.4, 0.6);  // 100 ms: half as many
    expectRatio(2, 5.0, 10.5); // 10 ms: ten times as many
    expectRatio(3, 1.3, 3.0);  // 5 ms: twice as many (10 ms ticks come late more often)
    expectRatio(4, 0.65, 1.5); // still 5 ms: as many
}

} // namespace
} // namespace e2e
