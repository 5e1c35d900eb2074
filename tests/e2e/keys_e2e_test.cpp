// ---------------------------------------------------------------------------
// Keys pressed on the real program through XTEST: the report lines read
// from a pipe as each key goes down.
// ---------------------------------------------------------------------------
#include "failure.h"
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
    // No key ends the program: Escape, too, is a character key and gets its line.
    const auto ended = [&](const std::string& when, const std::string& line) {
        endReported = true; // said here
        return "the program ended " + when + ", " + line + ", with " +
               exitStatus(program->waitForExit(0).value_or(-1)) + standardError(*program) +
               ". Every character key, Escape too, gets its line, and no key may end the program";
    };
    for (const KeyLine& c : cases) {
        if (c.ctrlAlt && programIsForWindows()) {
            continue;
        }
        pressKeys({c.chord});
        const std::string expected = lineAtPointer(c.key, c.modifiers);
        // Read while the program runs on: a line held in a buffer never arrives.
        std::optional<std::string> line;
        try {
            line = readProgramLine(3000);
        } catch (const support::Failure&) {
            // Its standard output ended: so has the program, most likely.
            if (!program->waitForExit(1000).has_value()) {
                throw;
            }
            FAIL() << ended(endFound ? keyItEndedOn() : "when " + std::string(c.chord) + " was pressed",
                            "before a line for it came");
        }
        ASSERT_TRUE(line.has_value()) << c.chord << ": no line arrived within 3 s; expected "
                                      << testing::PrintToString(expected);
        EXPECT_TRUE(*line == expected) << c.chord << ": expected the line " << testing::PrintToString(expected)
                                       << ", observed " << testing::PrintToString(*line);
        // A key that ends the program once its line is out: seen before the next key is pressed.
        if (program->waitForExit(50).has_value()) {
            FAIL() << ended("when " + std::string(c.chord) + " was pressed", "after printing its line");
        }
    }
    EXPECT_TRUE(program->alive()) << "the program ended " << keyItEndedOn()
                                  << ": no key may end it (Escape, too, only gets its line)";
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
    const std::string printed = program->readFor(1000);
    std::string pressed;
    for (const std::string& key : keys) {
        pressed += key + ", ";
    }
    EXPECT_TRUE(printed == lineAtPointer('b'))
        << "after " << pressed << "then b, the program printed " << testing::PrintToString(printed)
        << "; expected b's line alone, " << testing::PrintToString(lineAtPointer('b'))
        << ": keys that give no character print nothing";
}

} // namespace
} // namespace e2e
