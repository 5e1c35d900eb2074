// ---------------------------------------------------------------------------
// Starting the program for a test, and seeing it through to its first frame.
// ---------------------------------------------------------------------------
#include "fixture.h"

#include <unistd.h>

#include "failure.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

// The sandbox that GLUT_ALAP_SANDBOX names, if any, around the program
// and its wrapper (teaching/sandbox/sandbox.cpp): make grade checks a student's
// program in it. It sees the program's folder and may write what the
// wrapper writes. It starts with a copy of the tests' own caches (Mesa's
// compiled shaders, which it would otherwise compile again at each start),
// which it cannot change. The Windows build, under Wine, is never sandboxed.
std::vector<std::string> sandbox(const Launch& launch)
{
    const char* sandbox = std::getenv("GLUT_ALAP_SANDBOX");
    if (sandbox == nullptr || *sandbox == '\0' || programIsForWindows()) {
        return {};
    }
    std::vector<std::string> command = {sandbox, "--read",
                                        std::filesystem::absolute(programPath()).parent_path().string()};
    const char* caches = std::getenv("XDG_CACHE_HOME");
    if (caches != nullptr && std::filesystem::is_directory(caches)) {
        command.insert(command.end(), {"--cache", caches});
    }
    for (const std::string& file : launch.writes) {
        command.insert(command.end(), {"--write", file});
    }
    command.emplace_back("--");
    return command;
}

std::unique_ptr<support::Child> startProgram(const Launch& launch, const std::vector<std::string>& environment)
{
    support::ChildOptions options;
    options.command = sandbox(launch);
    options.command.insert(options.command.end(), launch.wrapper.begin(), launch.wrapper.end());
    const std::vector<std::string> program = programCommand(launch.arguments);
    options.command.insert(options.command.end(), program.begin(), program.end());
    options.environment = environment;
    options.output = launch.output;
    options.errors = support::Stream::Pipe;
    return std::make_unique<support::Child>(options);
}

// The tests of the Windows build run on an X server of their own
// (tests/x-server.sh), whose display a file names; the program under test
// inherits it. A file that cannot be read leaves a display that cannot be
// opened, so that every test fails saying so rather than skipping.
const bool kDisplayFromFile = [] {
    const char* file = std::getenv("GLUT_ALAP_DISPLAY_FILE");
    if (file != nullptr && *file != '\0') {
        std::ifstream in(file);
        std::string display;
        if (!std::getline(in, display) || display.empty()) {
            display = std::string("(unreadable: ") + file + ")";
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    return true;
}();

std::string exitStatus(int status)
{
    // Child gives 128 + the signal for a program a signal ended.
    if (status > 128) {
        const char* what = status == 128 + 11 ? " (SIGSEGV: it crashed)" : status == 128 + 6 ? " (SIGABRT)" : "";
        return "status " + std::to_string(status) + ", killed by signal " + std::to_string(status - 128) + what;
    }
    return "status " + std::to_string(status);
}

std::string standardError(support::Child& program)
{
    const std::string errors = program.errors();
    return errors.empty() ? " (nothing on standard error)" : "; standard error: " + errors;
}

// What a program that ended before its window showed left on standard
// output: under Wine, what cmd and Wine say of a program they could not
// start goes there.
std::string standardOutput(support::Child& program)
{
    try {
        const std::string output = program.readToEnd(500);
        return output.empty() ? "" : "; standard output: " + output;
    } catch (const support::Failure& failure) {
        return std::string("; standard output unread: ") + failure.what();
    }
}

bool haveXServer()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

FirstFrame firstFrameWanted()
{
    const char* wanted = std::getenv("GLUT_ALAP_FIRST_FRAME");
    const std::string name = wanted != nullptr ? wanted : "";
    if (name.empty() || name == "credit-line") {
        return FirstFrame::CreditLine;
    }
    if (name == "window") {
        return FirstFrame::WindowAtItsSize;
    }
    if (name == "drawing") {
        return FirstFrame::Drawing;
    }
    throw support::Failure("GLUT_ALAP_FIRST_FRAME=" + name + ": expected window, drawing or credit-line");
}

std::string describe(FirstFrame wanted)
{
    switch (wanted) {
    case FirstFrame::WindowAtItsSize:
        return "the window at its size";
    case FirstFrame::Drawing:
        return "anything but black in the window";
    case FirstFrame::CreditLine:
        break;
    }
    return "the credit line's first letter near world (-20,20)";
}

void ProgramTest::SetUp()
{
    // A test that counts frames against the clock, in a run of many tests at
    // once, works on an X server that serves it alone, at its own priority
    // (tests/CMakeLists.txt); but for the Windows round's, which is Wine's.
    // So does one that step_checks runs for make grade, where several
    // students' programs are checked at once (GLUT_ALAP_COUNTS_FRAMES).
    const char* countsFrames = std::getenv("GLUT_ALAP_COUNTS_FRAMES");
    const bool quiet = support::heldInTestRun("quiet") || (countsFrames != nullptr && *countsFrames != '\0');
    if (quiet) {
        // And one test run's turn is not another's, when several run at once.
        quietTurn = std::make_unique<support::MachineTurn>(support::kFramesAgainstTheClock, 150000);
    }
    if (quiet && !support::heldInTestRun("windows_display") && haveXServer()) {
        ownServer = std::make_unique<support::PrivateXServer>("1280x1024x24");
        setenv("DISPLAY", ownServer->display().c_str(), 1);
    }
    if (!haveXServer()) {
        GTEST_SKIP() << "no X server: DISPLAY is not set (make test starts one)";
    }
    x = std::make_unique<support::XConnection>();
    // Tests take turns, but the window of the previous test may not be gone
    // yet. Wait for it: the X server gives a departed client's window ids to
    // the next client, so the new window may get that very id. A window that
    // stays belongs to a program still running, whose ids are not reused.
    std::vector<Window> earlier;
    support::pollUntil(2000, [&] { return (earlier = x->windowsTitled(kWindowTitle)).empty(); });
    topLevelBefore = x->topLevelWindows();
    const Launch how = launch();
    program = startProgram(how);
    // Slow under valgrind: a minute there; otherwise a program that shows
    // nothing in 20 s (of the time the machine gave it) is broken, and the
    // test should say so soon. A program that ends before its window shows
    // is not waited for.
    const int patienceMs = how.wrapper.empty() ? 20000 : 60000;
    // A window with another title is the program's too: once one has been
    // there a few seconds, waiting longer for the right title tells nothing.
    // A window with no title yet is not one: Wine, on a busy machine, may
    // take seconds between making the window and naming it.
    std::optional<Window> found;
    std::string others;
    const support::Deadline othersSettled(3000);
    waitOnProgram(patienceMs, [&] {
        found = x->waitForWindow(kWindowTitle, earlier, 0);
        others.clear();
        for (const Window shown : x->topLevelWindows()) {
            const std::string title = x->title(shown);
            if (!title.empty() && title != kWindowTitle &&
                std::find(topLevelBefore.begin(), topLevelBefore.end(), shown) == topLevelBefore.end()) {
                others += (others.empty() ? "\"" : ", \"") + title + "\"";
            }
        }
        return found.has_value() || !program->alive() || (!others.empty() && othersSettled.passed());
    });
    if (!found) {
        const std::optional<int> status = program->waitForExit(0);
        endReported = status.has_value();
        FAIL() << "no window titled exactly \"" << kWindowTitle << "\" appeared"
               << (status           ? "; the program ended with " + exitStatus(*status)
                   : others.empty() ? " in " + std::to_string(patienceMs / 1000) + " s"
                                    : "; the program's windows are titled " + others)
               << standardError(*program) << (status ? standardOutput(*program) : "");
    }
    window = *found;
    const support::Size size = x->size(window);
    view = View{size.width, size.height};
    const auto drawn = [this](const Image& image) {
        return image.width == view.width && image.height == view.height && showsAFrame(image);
    };
    // Once its window is there, a program draws at once; a slow start
    // (valgrind, Wine) is given longer.
    const int framePatienceMs = how.wrapper.empty() && !programIsForWindows() ? 10000 : patienceMs;
    firstFrame = waitForImage(drawn, framePatienceMs);
    if (!drawn(firstFrame)) {
        FAIL() << "the window showed no frame: waited " << framePatienceMs / 1000 << " s for "
               << describe(firstFrameWanted()) << standardError(*program);
    }
    if (how.pointerInWindow) {
        x->movePointer(window, kPointerX, kPointerY);
    }
}

// A frame of glut-alap has been drawn once the credit line's first letter
// shows: the text comes first in every frame and no view, shading or depth
// setting moves it, so a changed program that draws its model wrong still
// gets this far, and its tests say what is wrong with the picture.
bool ProgramTest::showsAFrame(const Image& image) const
{
    switch (firstFrameWanted()) {
    case FirstFrame::WindowAtItsSize:
        return true;
    case FirstFrame::Drawing:
        return std::any_of(image.pixels.begin(), image.pixels.end(),
                           [](const Rgb& c) { return !near(c, kBlack) && !near(c, support::kNoPixel); });
    case FirstFrame::CreditLine:
        break;
    }
    return firstLetter(image, view, 20).has_value();
}

void ProgramTest::TearDown()
{
    // A limit of the sandbox the program was checked in, hit at any time
    // in the test, is the program's doing and named as such, whatever else
    // the test saw (teaching/sandbox/sandbox.cpp says each in a line).
    if (program) {
        std::istringstream errors(program->errors());
        for (std::string line; std::getline(errors, line);) {
            if (line.rfind("sandbox: ", 0) == 0) {
                ADD_FAILURE() << line.substr(9);
            }
        }
    }
    // A program whose window has gone may still be on its way out (its X
    // connection closes before its process ends): it is given a moment.
    if (HasFailure() && program && !endReported && x && window != 0 && x->title(window) != kWindowTitle) {
        program->waitForExit(2000);
    }
    // A test that failed because the program crashed under it should say
    // so, whatever its own message: a window that has gone or a line that
    // never came reads differently once the program's end is known, and
    // the key it ended on, if a key was pressed.
    if (HasFailure() && program && !program->alive() && !endReported) {
        const std::string key = keyItEndedOn();
        ADD_FAILURE() << "the program under test has ended" << (key.empty() ? "" : ", " + key) << ", with "
                      << exitStatus(program->waitForExit(0).value_or(-1)) << standardError(*program);
    }
    // The program goes first, while the server it draws on still runs.
    program.reset();
    x.reset();
    ownServer.reset();
    quietTurn.reset();
}

void ProgramTest::pressKeys(const std::vector<std::string>& chords, int repeat, double delayMs)
{
    bool justPressed = false; // a key of this call, delayMs ago
    for (int round = 0; round < repeat; ++round) {
        for (const std::string& chord : chords) {
            if (!endFound && program && !program->alive()) {
                endFound = true;
                endedOnLastKey = justPressed;
            }
            x->pressKey(chord);
            lastKey = endFound ? lastKey : chord;
            justPressed = true;
            support::sleepMs(delayMs);
        }
    }
}

std::string ProgramTest::keyItEndedOn() const
{
    if (lastKey.empty()) {
        return "";
    }
    return endedOnLastKey ? "when " + lastKey + " was pressed"
                          : "after " + lastKey + " was pressed (the last key pressed while it ran)";
}

void ProgramTest::expectShows(const std::vector<WorldProbe>& probes, const std::string& after)
{
    const Image image = waitForImage([&](const Image& i) { return shows(i, view, probes); });
    for (const WorldProbe& p : probes) {
        EXPECT_TRUE(probe(image, view, p)) << "after " << after;
    }
}

::testing::AssertionResult ProgramTest::quarterTurnRightHidesTheShaft()
{
    const WorldProbe whereTheShaftWas{-8, 0, kBlack, "after 18 x Right, where the shaft was"};
    pressKeys({"Right"}, 18);
    const Image turned = waitForImage([&](const Image& i) { return shows(i, view, {whereTheShaftWas}); });
    return probe(turned, view, whereTheShaftWas);
}

std::vector<pid_t> ProgramTest::ours() const { return {getpid()}; }

std::string ProgramTest::tooBusy(const support::Withheld& withheld, double neededMs)
{
    return "the machine was too busy for a verdict: in " + decimal(withheld.elapsedMs() / 1000, 1) +
           " s on the clock it kept the program, or this check's own processes, waiting for " +
           decimal(withheld.ms() / 1000, 1) + " s, and gave it less than the " + decimal(neededMs / 1000, 1) +
           " s of its own the check gives it; this says nothing of the program";
}

std::optional<std::string> ProgramTest::readProgramLine(int timeoutMs)
{
    std::optional<std::string> line;
    waitOnProgram(timeoutMs, [&] { return (line = program->readLine(20)).has_value(); });
    return line;
}

std::optional<int> ProgramTest::waitForProgramToEnd(int timeoutMs)
{
    waitOnProgram(timeoutMs, [&] { return program->waitForExit(0).has_value(); });
    return program->waitForExit(0);
}

} // namespace e2e
