// ---------------------------------------------------------------------------
// Keys pressed on the real program through XTEST: the report lines read
// from a pipe as each key goes down, and the pace F1 and F2 set.
// ---------------------------------------------------------------------------
#include "fixture.h"

namespace e2e {
namespace {

using KeysTest = ProgramTest;

struct KeyLine {
    const char* chord; // X keysym names
    std::string line;
    // Windows takes Ctrl+Alt for AltGr: such a key gives no character there.
    bool ctrlAlt = false;
};

TEST_F(KeysTest, CharacterKeysPrintTheirLineAtOnce)
{
    const KeyLine cases[] = {
        {"a", reportLine('a')},
        {"shift+a", reportLine('A', "SHIFT lenyomva. ")},
        {"ctrl+a", reportLine('\x01', "CTRL lenyomva. ")},
        {"alt+a", reportLine('a', "ALT lenyomva. ")},
        {"ctrl+alt+shift+a", reportLine('\x01', "SHIFT lenyomva. CTRL lenyomva. ALT lenyomva. "), true},
        {"shift+5", reportLine('%', "SHIFT lenyomva. ")},
        {"Return", reportLine('\r')},
        {"Tab", reportLine('\t')},
        {"Escape", reportLine('\x1b')},
        // The toolkit hands over one Latin-1 byte per key, whatever the locale.
        {"eacute", reportLine('\xE9')},
    };
    for (const KeyLine& c : cases) {
        if (c.ctrlAlt && programIsForWindows()) {
            continue;
        }
        pressKeys({c.chord});
        // Read while the program runs on: a line held in a buffer never arrives.
        const std::optional<std::string> line = program->readLine(3000);
        ASSERT_TRUE(line.has_value()) << c.chord << ": no line arrived; expected " << testing::PrintToString(c.line);
        EXPECT_EQ(*line, c.line) << "keys " << c.chord;
    }
    EXPECT_TRUE(program->alive()) << "Escape (or another key) ended the program";
}

TEST_F(KeysTest, KeysWithoutACharacterPrintNothing)
{
    std::vector<std::string> keys = {"Left", "Right", "Up", "Down", "F1", "F2", "F3", "Home"};
    // On X, letters beyond Latin-1, such as the Hungarian o with double
    // acute, have no byte to hand over: they are not reported either.
    // (Windows hands over the letter in its ANSI code page instead.)
    if (!programIsForWindows()) {
        keys.emplace_back("odoubleacute");
    }
    pressKeys(keys);
    pressKeys({"b"});
    EXPECT_EQ(program->readFor(1000), reportLine('b')) << "only the character key may print";
}

// Every tick asks for one frame, so frames over a while give the tick's
// pace: about 1000 / delay a second (a little less, since each delay counts
// from the end of the tick before). F1 adds 5 ms, F2 takes 5 off, down to
// 5 ms and no further.
TEST_F(KeysTest, F1AndF2SetThePace)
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
    std::vector<double> perSecond;
    for (const Step& step : steps) {
        pressKeys({step.key}, step.presses);
        x->countFrames(window, 300); // the tick pending at the old delay passes
        const int measureMs = step.delayMs >= 50 ? 2000 : 1000;
        perSecond.push_back(x->countFrames(window, measureMs) * 1000.0 / measureMs);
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
    expectRatio(2, 6.0, 10.5); // 10 ms: ten times as many
    expectRatio(3, 1.3, 3.0);  // 5 ms: twice as many (10 ms ticks come late more often)
    expectRatio(4, 0.7, 1.4);  // still 5 ms: as many
}

} // namespace
} // namespace e2e
