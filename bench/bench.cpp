// ---------------------------------------------------------------------------
// What glut-alap costs and how quickly it answers, side by side with the
// floor (a GLUT program that only clears and swaps) and glxgears, measured
// from outside: a preloaded probe notes each buffer swap's time and CPU time.
//
//   bench PROGRAM FLOOR PROBE OUTPUT_DIR [RUNS] [SECONDS]
//
// Three measurements: frames (cost, pace, start-up, memory), key-to-frame
// latency, and CPU use when left alone. Cases run interleaved, program and
// floor in turn (A B C ... A B C ...), so that drift of the machine falls on
// all of them alike; each figure is the median over the runs, and latencies
// are pooled over the runs. This file names the cases and runs them;
// measure.cpp takes one run of one case, report.cpp writes what they found.
// ---------------------------------------------------------------------------
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "failure.h"
#include "measure.h"
#include "report.h"

using namespace bench;

namespace {

const char* const kTitle = "GLUT Alap";
const char* const kFloorTitle = "GLUT Alap floor";
// The program's own tick at start and what F1 and F2 change it by.
const int kDefaultTickMs = 50;
const int kTickStepMs = 5;

// Presses a case of the latency and idle measurements gets.
const int kLatencyPresses = 100;
const double kIdleSeconds = 10;

struct Programs {
    std::string program;
    std::string floor;
};

std::vector<std::string> sizeArguments(const std::string& size)
{
    return size.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-geometry", size};
}

// The floor at a tick and window size (empty: the default), under "floor LABEL".
Case floorCase(const Programs& programs, int tickMs, const std::string& size, const std::string& label)
{
    Case c{"floor " + label, "", {programs.floor}, kFloorTitle, "", 0, static_cast<double>(tickMs)};
    const std::vector<std::string> geometry = sizeArguments(size);
    c.command.insert(c.command.end(), geometry.begin(), geometry.end());
    c.command.push_back(std::to_string(tickMs));
    return c;
}

// glut-alap at a tick and window size, compared with the floor of the same
// label; the tick is set as a user would, with F1 or F2 from the default.
Case programCase(const Programs& programs, int tickMs, const std::string& size, const std::string& label)
{
    Case c{"glut-alap " + label, "floor " + label, {programs.program}, kTitle, "", 0, static_cast<double>(tickMs)};
    const std::vector<std::string> geometry = sizeArguments(size);
    c.command.insert(c.command.end(), geometry.begin(), geometry.end());
    c.setupKey = tickMs > kDefaultTickMs ? "F1" : "F2";
    c.setupPresses = std::abs(tickMs - kDefaultTickMs) / kTickStepMs;
    return c;
}

// A tick and a window size (empty: the default 300x300), named for the tables.
struct Setting {
    int tickMs;
    std::string size;
    std::string label;
};

// Each program case after its floor.
std::vector<Case> pairs(const Programs& programs, const std::vector<Setting>& settings)
{
    std::vector<Case> cases;
    for (const Setting& setting : settings) {
        cases.push_back(floorCase(programs, setting.tickMs, setting.size, setting.label));
        cases.push_back(programCase(programs, setting.tickMs, setting.size, setting.label));
    }
    return cases;
}

// Every case of every measurement, in the order the tables list them.
CaseLists allCases(const Programs& programs)
{
    const std::string fullHd = "1920x1080";
    const std::vector<Setting> paces = {{50, "", "50 ms"}, {5, "", "5 ms"}};
    CaseLists cases;
    cases.frames = pairs(programs, paces);
    const std::vector<Case> fullHdFrames = pairs(programs, {{50, fullHd, fullHd}});
    cases.frames.insert(cases.frames.end(), fullHdFrames.begin(), fullHdFrames.end());
    cases.frames.push_back({"glxgears", "floor 50 ms", {"glxgears", "-geometry", "300x300"}, "glxgears", "", 0, 0});
    // The rotor's tick slowed to 1 s, so that nearly every frame after a
    // press is the press's own.
    cases.latency = pairs(programs, {{1000, "", "300x300"}, {1000, fullHd, fullHd}});
    cases.idle = pairs(programs, paces);
    cases.periodChart = pairs(programs, paces);
    return cases;
}

// Runs every case `runs` times, interleaved.
Results measureAll(const CaseLists& cases, const Setup& setup, int runs, double seconds)
{
    Results results;
    for (int run = 1; run <= runs; ++run) {
        for (const Case& c : cases.frames) {
            std::cerr << "bench: run " << run << "/" << runs << ": frames, " << c.name << "\n";
            results.frames[c.name].push_back(measureFrames(c, setup, seconds));
        }
        for (const Case& c : cases.latency) {
            std::cerr << "bench: run " << run << "/" << runs << ": latency, " << c.name << "\n";
            const Latencies one = measureLatency(c, setup, kLatencyPresses);
            Latencies& all = results.latencies[c.name];
            all.ms.insert(all.ms.end(), one.ms.begin(), one.ms.end());
            all.ambiguous += one.ambiguous;
            all.unanswered += one.unanswered;
        }
        for (const Case& c : cases.idle) {
            std::cerr << "bench: run " << run << "/" << runs << ": left alone, " << c.name << "\n";
            results.idleShares[c.name].push_back(measureIdleShare(c, kIdleSeconds));
        }
    }
    std::remove(setup.framesPath.c_str());
    return results;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: bench PROGRAM FLOOR PROBE OUTPUT_DIR [RUNS] [SECONDS]\n";
        return 2;
    }
    const std::string outDir = argv[4];
    const Setup setup{argv[3], outDir + "/frames.tmp"};
    const int runs = argc > 5 ? std::atoi(argv[5]) : 3;
    const double seconds = argc > 6 ? std::atof(argv[6]) : 3.0;
    const CaseLists cases = allCases(Programs{argv[1], argv[2]});
    std::cerr << "bench: " << runs << " interleaved runs of " << cases.frames.size() << " frame cases x " << seconds
              << " s, " << cases.latency.size() << " latency cases x " << kLatencyPresses << " presses and "
              << cases.idle.size() << " idle cases x " << kIdleSeconds << " s\n";
    try {
        const Results results = measureAll(cases, setup, runs, seconds);
        writeTables(outDir, cases, results, std::cout);
        writeCharts(outDir, cases, results);
    } catch (const support::Failure& failure) {
        std::cerr << "bench: " << failure.what() << "\n";
        return 1;
    }
    std::cout << "\nWritten: " << outDir << "/results.md, results.csv, charts.gp and its data\n";
    return 0;
}
