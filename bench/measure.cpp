// ---------------------------------------------------------------------------
// Starting a case, driving it with keys, and reading what it did.
// ---------------------------------------------------------------------------
#include "measure.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "keyboard.h"

namespace bench {

namespace {

void sleepMs(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

// Starts the case's command with standard output discarded and, if a probe
// is given, the probe preloaded to note every buffer swap.
pid_t start(const Case& c, const Setup* setup)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (setup != nullptr) {
            setenv("LD_PRELOAD", setup->probe.c_str(), 1);
            setenv("BENCH_FRAMES_OUT", setup->framesPath.c_str(), 1);
        }
        if (freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& word : c.command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Ends it as a user's session would (the probe writes its frames then);
// returns its peak resident memory in MB.
double stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Waits for the case's window, gives it the keyboard and presses its
// set-up keys (F1 or F2 to set the tick). False, with a message, if the
// window did not appear.
bool prepare(const Case& c, pid_t pid, Keyboard& keys)
{
    if (c.title.empty()) {
        return true;
    }
    if (!keys.focus(c.title, 20000)) {
        int status = 0;
        const bool ended = waitpid(pid, &status, WNOHANG) == pid;
        std::cerr << "bench: " << c.name << ": no window titled \"" << c.title << "\" appeared; "
                  << (!keys.connected() ? "cannot open the display"
                      : ended           ? "the program ended with status " + std::to_string(status)
                                        : "the program still runs")
                  << "\n";
        return false;
    }
    for (int i = 0; i < c.setupPresses; ++i) {
        keys.tap(c.setupKey);
        sleepMs(2);
    }
    return true;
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

long long cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

FrameRun measureFrames(const Case& c, const Setup& setup, double seconds)
{
    FrameRun result;
    std::remove(setup.framesPath.c_str());
    result.startNs = monotonicNs();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const pid_t pid = start(c, &setup);
    Keyboard keys;
    prepare(c, pid, keys);
    std::this_thread::sleep_until(end);
    result.peakRssMb = stop(pid);

    result.frames = readFrames(setup.framesPath);
    if (result.frames.size() < 3) {
        std::cerr << "bench: " << c.name << " drew only " << result.frames.size() << " frames\n";
        return result;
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
        return result;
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
    const pid_t pid = start(c, &setup);
    Keyboard keys;
    std::vector<long long> pressNs;
    long long endNs = 0;
    if (prepare(c, pid, keys)) {
        // Let the tick slowed by the set-up keys take over before measuring.
        sleepMs(300);
        // Irregular, so that the presses fall at every point of the
        // program's own cycle; seeded, so that every case gets the same.
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> gapMs(40, 80);
        for (int i = 0; i < presses; ++i) {
            pressNs.push_back(keys.tap("Right"));
            sleepMs(gapMs(random));
        }
        endNs = monotonicNs();
    }
    stop(pid);

    std::vector<long long> swapNs;
    for (const Frame& frame : readFrames(setup.framesPath)) {
        swapNs.push_back(frame.wallNs);
    }
    return pairPressesWithSwaps(pressNs, swapNs, endNs);
}

double measureIdleShare(const Case& c, double seconds)
{
    const pid_t pid = start(c, nullptr);
    Keyboard keys;
    prepare(c, pid, keys);
    sleepMs(1000); // past start-up and the set-up keys
    clockid_t clock = 0;
    double share = 0;
    if (clock_getcpuclockid(pid, &clock) == 0) {
        const long long cpu0 = cpuNs(clock);
        const long long wall0 = monotonicNs();
        sleepMs(seconds * 1000);
        const long long cpu1 = cpuNs(clock);
        const long long wall1 = monotonicNs();
        share = static_cast<double>(cpu1 - cpu0) / static_cast<double>(wall1 - wall0);
    } else {
        std::cerr << "bench: " << c.name << ": cannot read the process's CPU clock\n";
    }
    stop(pid);
    return share;
}

} // namespace bench
