// ---------------------------------------------------------------------------
// Keys pressed on the real program through XTEST: the report lines read
// from a pipe as each key goes down.
// ---------------------------------------------------------------------------
#include "fixture.h"

namespace e2e {
namespace {

using KeysTest = ProgramTest;

struct KeyLine {
    const char* chord; // X keysym names
    char key;          // the byte the line must give
    const char* modifiers = "";
    // Windows takes Ctrl+Alt for AltGr: such a key gives no character there.
    bool ctrlAlt = false;
};

TEST_F(KeysTest, CharacterKeysPrintTheirLineAtOnce)
{
    const KeyLine cases[] = {
        {"a", 'a'},
        {"shift+a", 'A', "SHIFT lenyomva. "},
        {"ctrl+a", '\x01', "CTRL lenyomva. "},
        {"alt+a", 'a', "ALT lenyomva. "},
        {"ctrl+alt+shift+a", '\x01', "SHIFT lenyomva. CTRL lenyomva. ALT lenyomva. ", true},
        {"shift+5", '%', "SHIFT lenyomva. "},
        {"Return", '\r'},
        {"Tab", '\t'},
        {"Escape", '\x1b'},
        // The toolkit hands over one Latin-1 byte per key, whatever the locale.
        {"eacute", '\xE9'},
    };
    for (const KeyLine& c : cases) {
        if (c.ctrlAlt && programIsForWindows()) {
            continue;
        }
        pressKeys({c.chord});
        // Read while the program runs on: a line held in a buffer never arrives.
        const std::optional<std::string> line = program->readLine(3000);
        const std::string expected = lineAtPointer(c.key, c.modifiers);
        ASSERT_TRUE(line.has_value()) << c.chord << ": no line arrived; expected " << testing::PrintToString(expected);
        EXPECT_EQ(*line, expected) << "keys " << c.chord;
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
    EXPECT_EQ(program->readFor(1000), lineAtPointer('b')) << "only the character key may print";
}

} // namespace
} // namespace e2e
