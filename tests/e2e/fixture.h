// ---------------------------------------------------------------------------
// The test fixture: before each test the program under test is started on
// the test X server, its window found and its first frame seen; with no X
// server the test is skipped right there, so its body never runs.
// ---------------------------------------------------------------------------
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "clock.h"
#include "failure.h"
#include "glut_alap.h"
#include "withheld.h"
#include "x11.h"
#include "x_server.h"

namespace e2e {

// How a test wants the program started.
struct Launch {
    std::vector<std::string> arguments;
    support::Stream output = support::Stream::Pipe;
    // Run under another command, e.g. {"valgrind", "--log-file=..."}.
    std::vector<std::string> wrapper;
    // Files the wrapper writes (valgrind's log, apitrace's trace): in a
    // sandbox, they are the only files it may write to outside its /tmp.
    std::vector<std::string> writes;
    // Rest the pointer in the window (and so give it the keyboard, when no
    // window manager runs) before the test begins.
    bool pointerInWindow = true;
};

// The program with these arguments, started as usual otherwise.
inline Launch withArguments(std::vector<std::string> arguments)
{
    Launch how;
    how.arguments = std::move(arguments);
    return how;
}

// Where a test program keeps what it writes (traces, pictures, desktops'
// folders): E2E_WORK_DIR in the build, unless GLUT_ALAP_WORK_DIR says
// otherwise (step_checks gives each program it checks a folder of its own).
inline std::string workDir()
{
    const char* given = std::getenv("GLUT_ALAP_WORK_DIR");
    return given != nullptr && *given != '\0' ? given : E2E_WORK_DIR;
}

// Starts the program as `launch` says; its standard error always comes back
// through a pipe. Extra environment as support::ChildOptions takes it.
std::unique_ptr<support::Child> startProgram(const Launch& launch, const std::vector<std::string>& environment = {});

// "status 139, killed by signal 11 (SIGSEGV: it crashed)", for messages.
std::string exitStatus(int status);
// "; standard error: ..." of a program, or that it wrote nothing there, for messages.
std::string standardError(support::Child& program);

// True when DISPLAY names an X server to run on.
bool haveXServer();

// What a test waits for before it begins: the program's first frame, known
// by what it shows. glut-alap draws its credit line first in every frame, so
// that is what its own tests wait for; a program still being written (the
// steps of docs/learn/steps) may show less, and its checks say so through
// GLUT_ALAP_FIRST_FRAME:
//   window       the window at its size, whatever it shows
//   drawing      anything but black in the window
//   credit-line  the credit line's first letter near world (-20, 20) (the default)
enum class FirstFrame { WindowAtItsSize, Drawing, CreditLine };
FirstFrame firstFrameWanted();
// "the credit line's first letter near world (-20,20)", for messages.
std::string describe(FirstFrame wanted);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What the test's program is started with; a fixture overrides it.
    virtual Launch launch() const { return {}; }
    // Whether a picture of the window is a frame the program drew: by
    // default, what firstFrameWanted() says.
    virtual bool showsAFrame(const Image& image) const;

public:
    // Waits until `done()` says yes, or the program has been given
    // `timeoutMs` of the machine's time (support::Withheld: what a busy
    // machine kept from it, or from this check, its X server or its
    // desktop, is given back); whether `done()` said yes. If the clock
    // passes four times the time and 10 s more (90 s at most) before the
    // program had its time, it throws a support::Failure that says so: the
    // machine was too busy for a verdict on the program.
    template <typename Predicate> bool waitOnProgram(int timeoutMs, Predicate done);
    // What that Failure says, of a wait or a count that needed `neededMs` of
    // the machine's time and was given less.
    static std::string tooBusy(const support::Withheld& withheld, double neededMs);
    // The processes that count as this check's own: the test itself, and
    // what it started (its X server, its desktop), but the program.
    std::vector<pid_t> ours() const;
    // A line of the program's standard output, or none within `timeoutMs`
    // of the machine's time, as waitOnProgram() counts it.
    std::optional<std::string> readProgramLine(int timeoutMs);
    // Its exit status, or none within `timeoutMs` of the machine's time.
    std::optional<int> waitForProgramToEnd(int timeoutMs);
    // Captures the window until `wanted` holds for the picture, or the
    // program has been given `timeoutMs`, as waitOnProgram() counts it; the
    // last picture either way, for the test to judge.
    template <typename Predicate> Image waitForImage(Predicate wanted, int timeoutMs = 5000);
    // Waits until the window shows all the probes, then checks each.
    void expectShows(const std::vector<WorldProbe>& probes, const std::string& after);
    // Presses each chord in order, the whole list `repeat` times, delayMs
    // apart (as support::XConnection::pressKeys), and keeps track of the key
    // the program ended on, if one ends it.
    void pressKeys(const std::vector<std::string>& chords, int repeat = 1, double delayMs = 10);
    // Once the program has ended, which key it ended on, as far as the
    // presses tell, for a message: "when Escape was pressed", "after Right
    // was pressed (the last key pressed while it ran)", or "" if no key had
    // been pressed.
    std::string keyItEndedOn() const;
    // Eighteen presses of Right turn the model a quarter turn about its
    // vertical axis: the shaft then points at the viewer, and where its left
    // half was shows the background. Proof that the program still answers.
    ::testing::AssertionResult quarterTurnRightHidesTheShaft();

    std::unique_ptr<support::MachineTurn> quietTurn;
    std::unique_ptr<support::PrivateXServer> ownServer;
    std::unique_ptr<support::XConnection> x;
    std::unique_ptr<support::Child> program;
    // The shown top-level windows before the program started, and its window.
    std::vector<Window> topLevelBefore;
    Window window = 0;
    // Set when the program's end needs no word from TearDown: a failure has
    // said so already, or the test asked it to end.
    bool endReported = false;
    View view{0, 0};
    Image firstFrame;
    // The last key pressed while the program ran, as pressKeys() found it
    // before each press; and whether it was found ended at the press right
    // after that key, delayMs later, in the same pressKeys().
    std::string lastKey;
    bool endFound = false;
    bool endedOnLastKey = false;
};

template <typename Predicate> bool ProgramTest::waitOnProgram(int timeoutMs, Predicate done)
{
    support::Withheld withheld({program->pid()}, ours());
    const double limitMs = std::min(90000.0, 4.0 * timeoutMs + 10000);
    bool given = false;
    const bool answered = support::pollUntil(limitMs, [&] {
        if (done()) {
            return true;
        }
        given = withheld.givenMs() >= timeoutMs;
        return given;
    });
    if (!answered) {
        throw support::Failure(tooBusy(withheld, timeoutMs));
    }
    return !given || done();
}

template <typename Predicate> Image ProgramTest::waitForImage(Predicate wanted, int timeoutMs)
{
    Image image;
    waitOnProgram(timeoutMs, [&] { return wanted(image = x->capture(window)); });
    return image;
}

} // namespace e2e

// Skips the test under way when the program under test is the Windows build,
// saying why the test cannot apply there.
#define E2E_SKIP_ON_WINDOWS(reason)                                                                                    \
    do {                                                                                                               \
        if (::e2e::programIsForWindows()) {                                                                            \
            GTEST_SKIP() << "not on Windows: " << (reason);                                                            \
        }                                                                                                              \
    } while (false)

// The same for a test of what only the Windows build does.
#define E2E_SKIP_UNLESS_WINDOWS(reason)                                                                                \
    do {                                                                                                               \
        if (!::e2e::programIsForWindows()) {                                                                           \
            GTEST_SKIP() << "Windows only: " << (reason);                                                              \
        }                                                                                                              \
    } while (false)
