// ---------------------------------------------------------------------------
// The helpers themselves: asked for what they cannot do, each fails the test
// with a message that says what and why, instead of doing nothing. (A
// misspelt key name that pressed nothing would let a row expecting the
// start picture pass without testing anything.)
// ---------------------------------------------------------------------------
#include <functional>
#include <memory>

#include <signal.h>
#include <unistd.h>

#include "failure.h"
#include "fixture.h"
#include "withheld.h"

namespace e2e {
namespace {

// Runs `act` and passes if it throws a support::Failure whose message holds `words`.
::testing::AssertionResult failsSaying(const std::function<void()>& act, const std::string& words)
{
    try {
        act();
    } catch (const support::Failure& failure) {
        const std::string message = failure.what();
        if (message.find(words) != std::string::npos) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "expected a failure saying \"" << words << "\", observed \"" << message << "\"";
    }
    return ::testing::AssertionFailure() << "expected a failure saying \"" << words << "\"; it went through";
}

support::ChildOptions command(std::vector<std::string> words)
{
    support::ChildOptions options;
    options.command = std::move(words);
    return options;
}

TEST(ChildTest, AProgramThatCannotRunFails)
{
    EXPECT_TRUE(failsSaying([] { support::Child child(command({"/nonexistent/glut-alap"})); },
                            "cannot run /nonexistent/glut-alap: No such file or directory"));
}

TEST(ChildTest, OutputThatEndsBeforeTheLineFailsWithTheExitStatus)
{
    support::Child child(command({"sh", "-c", "printf partial; echo oops >&2; exit 3"}));
    EXPECT_TRUE(failsSaying([&] { child.readLine(5000); }, "ended with status 3"));
}

TEST(ChildTest, RunToEndGivesAllOutputStatusAndErrors)
{
    // More than a pipe holds on both streams at once: neither may block the other.
    const support::Finished done =
        support::runToEnd({"sh", "-c", "seq 20000; seq 20000 >&2; echo last; exit 4"}, 20000);
    EXPECT_EQ(done.status, 4);
    EXPECT_EQ(done.output.substr(0, 4), "1\n2\n");
    EXPECT_EQ(done.output.substr(done.output.size() - 12), "\n20000\nlast\n");
    EXPECT_EQ(done.errors.size(), done.output.size() - 5);
}

TEST(ChildTest, RunToEndOfAToolThatNeverEndsFails)
{
    EXPECT_TRUE(failsSaying(
        [] {
            support::runToEnd({"sleep", "10"}, 300);
        },
        "sleep had not closed its output after 300 ms"));
}

// A mouse button the helpers cannot follow, or released without having
// been pressed, fails: a check that pressed nothing would see a program that
// prints nothing on a press as right.
TEST(ButtonTest, AButtonNotHeldOrUnknownFails)
{
    if (!haveXServer()) {
        GTEST_SKIP() << "no X server: DISPLAY is not set (make test starts one)";
    }
    support::XConnection x;
    EXPECT_TRUE(failsSaying([&] { x.releaseButton(1); }, "cannot release mouse button 1: it is not held"));
    // The number is refused before the window is looked at.
    for (const unsigned int button : {0U, 6U}) {
        EXPECT_TRUE(failsSaying([&] { x.pressButton(0, 10, 10, button); },
                                "cannot press mouse button " + std::to_string(button) + ": X numbers them from 1"));
    }
}

TEST(MachineTurnTest, ComesOnlyWhenNoOtherHoldsIt)
{
    const std::string name = "glut-alap: support test " + std::to_string(getpid());
    auto first = std::make_unique<support::MachineTurn>(name, 1000);
    EXPECT_TRUE(failsSaying([&] { support::MachineTurn second(name, 200); }, "did not come within 200 ms"));
    first.reset();
    support::MachineTurn second(name, 1000); // released: it comes at once
}

// Time withheld: a stop of the check's own processes counts, whole; the
// program's own stop does not, nor its waits on its own busy threads; and
// nothing is withheld from processes that sleep.
TEST(WithheldTest, CountsTheMachinesDelaysNotTheProgramsOwn)
{
    const auto watched = [](const std::vector<std::string>& words, bool asProgram, bool stop) {
        support::Child child(command(words));
        if (stop) {
            kill(child.pid(), SIGSTOP);
        }
        support::Withheld withheld(asProgram ? std::vector<pid_t>{child.pid()} : std::vector<pid_t>{},
                                   asProgram ? std::vector<pid_t>{} : std::vector<pid_t>{child.pid()});
        support::pollUntil(800, [&] {
            withheld.look();
            return false;
        });
        kill(child.pid(), SIGCONT);
        return withheld.ms();
    };
    const std::vector<std::string> sleeper = {"sleep", "5"};
    EXPECT_GT(watched(sleeper, false, true), 600) << "a stopped process of the check's own: its stop is withheld";
    EXPECT_LT(watched(sleeper, true, true), 100) << "the program stopped itself: nothing withheld";
    EXPECT_LT(watched(sleeper, false, false), 100) << "a process that sleeps: nothing withheld";
    // Three times as many busy threads as cores keep one another waiting,
    // each for two thirds of the watch (530 ms) if its waits counted. Under
    // make test the machine is busy with others too, and withholds a little.
    const std::string threads = std::to_string(3 * sysconf(_SC_NPROCESSORS_ONLN));
    const std::vector<std::string> busy = {"sh", "-c",
                                           "for i in $(seq " + threads + "); do (while :; do :; done) & done; wait"};
    EXPECT_LT(watched(busy, true, false), 250) << "the program kept the processors busy itself: not its waits";
}

using HelperTest = ProgramTest;

TEST_F(HelperTest, AKeyNameXDoesNotKnowFails)
{
    // "Rigth" for "Right": the press must fail, not quietly press nothing.
    EXPECT_TRUE(failsSaying([&] { pressKeys({"Right", "Rigth"}); }, "cannot press \"Rigth\""));
    EXPECT_TRUE(failsSaying([&] { pressKeys({""}); }, "cannot press \"\": no key named"));
}

// Once the program has ended, whatever a test asks of its window fails.
TEST_F(HelperTest, AWindowThatHasGoneFails)
{
    program->stop();
    endReported = true; // it was asked to end
    const std::pair<const char*, std::function<void()>> asks[] = {
        {"capture", [&] { x->capture(window); }},
        {"size", [&] { x->size(window); }},
        {"count frames", [&] { x->countFrames(window, 100); }},
        {"move the pointer", [&] { x->movePointer(window, 10, 10); }},
        {"press a mouse button", [&] { x->pressButton(window, 10, 10, 1); }},
        {"resize", [&] { x->resize(window, 200, 200); }},
    };
    for (const auto& ask : asks) {
        EXPECT_TRUE(failsSaying(ask.second, std::to_string(window))) << ask.first;
    }
}

} // namespace
} // namespace e2e
