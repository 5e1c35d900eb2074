// ---------------------------------------------------------------------------
// One run of one case, measured from outside the program: its frames (from
// the preloaded frame probe), its answer to key presses, or its CPU use when
// left alone.
// ---------------------------------------------------------------------------
#pragma once

#include <string>
#include <vector>

#include "stats.h"

namespace bench {

struct Case {
    std::string name;
    std::string floorName; // the floor case it is compared with ("" for a floor)
    std::vector<std::string> command;
    std::string title;         // its window's title, for the keys below
    const char* setupKey = ""; // pressed setupPresses times once the window is up
    int setupPresses = 0;
    double setDelayMs = 0; // the tick it runs at (0: free-running)
};

struct Frame {
    long long wallNs;
    long long cpuNs;
};

struct FrameRun {
    double cpuPerFrameMs = 0;
    double meanPeriodMs = 0;
    double medianPeriodMs = 0;
    double firstFrameMs = 0;
    double peakRssMb = 0;
    std::vector<Frame> frames;
    long long startNs = 0;
};

struct Setup {
    std::string probe;      // the frame probe library, preloaded
    std::string framesPath; // where it writes the frames
};

// Runs the case for `seconds`: frame cost and pace over the last two
// thirds, time to the first frame, peak memory.
FrameRun measureFrames(const Case& c, const Setup& setup, double seconds);

// Presses Right `presses` times at irregular gaps of 40 to 80 ms (the same
// gaps for every case) and pairs each press with the swap that answers it.
Latencies measureLatency(const Case& c, const Setup& setup, int presses);

// The program's CPU time over `seconds` of being left alone, as a share of
// one core (1.0 = one core busy all the time).
double measureIdleShare(const Case& c, double seconds);

} // namespace bench
