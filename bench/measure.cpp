// ---------------------------------------------------------------------------
// Starting a case, driving it with keys, and reading what it did. Processes,
// windows, key presses and the clock are the tests' own support library.
// ---------------------------------------------------------------------------
#include "measure.h"

#include <time.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "child.h"
#include "clock.h"
#include "failure.h"
#include "x11.h"

namespace bench {

namespace {

using support::monotonicNs;
using support::sleepMs;

// Starts the case's command with standard output discarded and, if a probe
// is given, the probe preloaded to note every buffer swap.
std::unique_ptr<support::Child> start(const Case& c, const Setup* setup)
{
    support::ChildOptions options;
    options.command = c.command;
    options.output = support::Stream::Null;
    options.errors = support::Stream::Null;
    if (setup != nullptr) {
        options.environment = {"LD_PRELOAD=" + setup->probe, "BENCH_FRAMES_OUT=" + setup->framesPath};
    }
    return std::make_unique<support::Child>(options);
}

// Waits for the case's window, rests the pointer in its middle (without a
// window manager the keyboard goes where the pointer is) and presses its
// set-up keys (F1 or F2 to set the tick). Throws if the window does not come.
void prepare(const Case& c, support::Child& program, support::XConnection& x)
{
    const std::optional<support::Window> window = x.waitForWindow(c.title, {}, 20000);
    if (!window) {
        throw support::Failure(
            c.name + ": no window titled \"" + c.title + "\" appeared within 20 s; " +
            (program.alive() ? "the program still runs"
                             : "the program ended with status " + std::to_string(program.waitForExit(0).value_or(-1))));
    }
    const support::Size size = x.size(*window);
    x.movePointer(*window, size.width / 2, size.height / 2);
    x.pressKeys({c.setupKey}, c.setupPresses, 2);
}

std::vector<Frame> readFrames(const std::string& path)
{
    std::vector<Frame> frames;
    std::ifstream in(path);
    Frame frame{};
    while (in >> frame.wallNs >> frame.cpuNs) {
        frames.push_back(frame);
    }
    return frames;
}

} // namespace

FrameRun measureFrames(const Case& c, const Setup& setup, double seconds)
{
    FrameRun result;
    std::remove(setup.framesPath.c_str());
    result.startNs = monotonicNs();
    const support::Deadline end(seconds * 1000);
    const std::unique_ptr<support::Child> program = start(c, &setup);
    // Only a case with keys to press looks for its window: the search
    // would otherwise keep the X server busy while the program starts.
    if (c.setupPresses > 0) {
        support::XConnection x;
        prepare(c, *program, x);
    }
    sleepMs(end.msLeft());
    // Ended as a user's session would end it: the probe writes its frames then.
    program->stop();
    result.peakRssMb = program->peakRssMb();

    result.frames = readFrames(setup.framesPath);
    if (result.frames.size() < 3) {
        throw support::Failure(c.name + ": the frame probe noted only " + std::to_string(result.frames.size()) +
                               " frames in " + setup.framesPath);
    }
    result.firstFrameMs = static_cast<double>(result.frames.front().wallNs - result.startNs) / 1e6;
    // Steady state: the last two thirds of the run, well after start-up and key presses.
    const long long steadyFrom = result.startNs + static_cast<long long>(seconds / 3 * 1e9);
    std::vector<Frame> steady;
    for (const Frame& frame : result.frames) {
        if (frame.wallNs >= steadyFrom) {
            steady.push_back(frame);
        }
    }
    if (steady.size() < 3) {
        throw support::Failure(c.name + ": only " + std::to_string(steady.size()) + " frames after the first " +
                               std::to_string(seconds / 3) + " s");
    }
    std::vector<double> periods;
    for (std::size_t i = 1; i < steady.size(); ++i) {
        periods.push_back(static_cast<double>(steady[i].wallNs - steady[i - 1].wallNs) / 1e6);
    }
    const double frameCount = static_cast<double>(steady.size() - 1);
    result.cpuPerFrameMs = static_cast<double>(steady.back().cpuNs - steady.front().cpuNs) / 1e6 / frameCount;
    result.meanPeriodMs = static_cast<double>(steady.back().wallNs - steady.front().wallNs) / 1e6 / frameCount;
    result.medianPeriodMs = median(periods);
    return result;
}

Latencies measureLatency(const Case& c, const Setup& setup, int presses)
{
    std::remove(setup.framesPath.c_str());
    const std::unique_ptr<support::Child> program = start(c, &setup);
    std::vector<long long> pressNs;
    long long endNs = 0;
    {
        support::XConnection x;
        prepare(c, *program, x);
        // Let the tick slowed by the set-up keys take over before measuring.
        sleepMs(300);
        // Irregular, so that the presses fall at every point of the
        // program's own cycle; seeded, so that every case gets the same.
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> gapMs(40, 80);
        for (int i = 0; i < presses; ++i) {
            pressNs.push_back(x.pressKey("Right"));
            sleepMs(gapMs(random));
        }
        endNs = monotonicNs();
    }
    program->stop();

    std::vector<long long> swapNs;
    for (const Frame& frame : readFrames(setup.framesPath)) {
        swapNs.push_back(frame.wallNs);
    }
    return pairPressesWithSwaps(pressNs, swapNs, endNs);
}

double measureIdleShare(const Case& c, double seconds)
{
    const std::unique_ptr<support::Child> program = start(c, nullptr);
    if (c.setupPresses > 0) {
        support::XConnection x;
        prepare(c, *program, x);
    }
    sleepMs(1000); // past start-up and the set-up keys
    clockid_t clock = 0;
    if (clock_getcpuclockid(program->pid(), &clock) != 0) {
        throw support::Failure(c.name + ": cannot read the process's CPU clock");
    }
    const long long cpu0 = support::clockNs(clock);
    const long long wall0 = monotonicNs();
    sleepMs(seconds * 1000);
    const long long cpu1 = support::clockNs(clock);
    const long long wall1 = monotonicNs();
    program->stop();
    return static_cast<double>(cpu1 - cpu0) / static_cast<double>(wall1 - wall0);
}

} // namespace bench
