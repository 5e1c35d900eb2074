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
// are pooled over the runs.
// ---------------------------------------------------------------------------
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "measure.h"
#include "report.h"
#include "stats.h"

using namespace bench;

namespace {

const char* const kTitle = "GLUT Alap";
const char* const kFloorTitle = "GLUT Alap floor";

// Presses a case of the latency and idle measurements gets.
const int kLatencyPresses = 100;
const double kIdleSeconds = 10;

template <typename Run, typename Field> double medianOf(const std::vector<Run>& runs, Field Run::*field)
{
    std::vector<double> values;
    for (const Run& run : runs) {
        values.push_back(static_cast<double>(run.*field));
    }
    return median(values);
}

Table frameTable(const std::vector<Case>& cases, std::map<std::string, std::vector<FrameRun>>& runs)
{
    Table table{"Frames",
                {"case", "set delay (ms)", "CPU per frame (ms)", "vs floor", "period mean (ms)", "period median (ms)",
                 "first frame (ms)", "vs floor", "peak RSS (MB)", "vs floor"},
                {}};
    for (const Case& c : cases) {
        const auto& mine = runs[c.name];
        const auto& floor = runs[c.floorName];
        const double cpu = medianOf(mine, &FrameRun::cpuPerFrameMs);
        const double first = medianOf(mine, &FrameRun::firstFrameMs);
        const double rss = medianOf(mine, &FrameRun::peakRssMb);
        table.rows.push_back({c.name, c.setDelayMs > 0 ? fixed(c.setDelayMs, 0) : "none", fixed(cpu, 3),
                              ratio(cpu, medianOf(floor, &FrameRun::cpuPerFrameMs)),
                              fixed(medianOf(mine, &FrameRun::meanPeriodMs), 2),
                              fixed(medianOf(mine, &FrameRun::medianPeriodMs), 2), fixed(first, 0),
                              ratio(first, medianOf(floor, &FrameRun::firstFrameMs)), fixed(rss, 1),
                              ratio(rss, medianOf(floor, &FrameRun::peakRssMb))});
    }
    return table;
}

Table latencyTable(const std::vector<Case>& cases, std::map<std::string, Latencies>& pooled)
{
    Table table{"Key-to-frame latency",
                {"case", "presses", "left out", "median (ms)", "90th percentile (ms)", "max (ms)", "median vs floor"},
                {}};
    for (const Case& c : cases) {
        const Latencies& mine = pooled[c.name];
        const double med = median(mine.ms);
        const double floorMedian = c.floorName.empty() ? 0 : median(pooled[c.floorName].ms);
        table.rows.push_back({c.name, std::to_string(mine.ms.size()), std::to_string(mine.ambiguous + mine.unanswered),
                              fixed(med, 3), fixed(percentile(mine.ms, 90), 3), fixed(percentile(mine.ms, 100), 3),
                              ratio(med, floorMedian)});
    }
    return table;
}

Table idleTable(const std::vector<Case>& cases, std::map<std::string, std::vector<double>>& shares)
{
    Table table{"CPU when left alone", {"case", "tick (ms)", "CPU (% of one core)", "vs floor"}, {}};
    for (const Case& c : cases) {
        const double share = median(shares[c.name]);
        const double floorShare = c.floorName.empty() ? 0 : median(shares[c.floorName]);
        table.rows.push_back({c.name, fixed(c.setDelayMs, 0), fixed(share * 100, 2), ratio(share, floorShare)});
    }
    return table;
}

// Frame periods over one run, for the chart: seconds since start, period.
void writePeriods(const std::string& path, const FrameRun& run)
{
    std::ofstream out(path);
    for (std::size_t i = 1; i < run.frames.size(); ++i) {
        out << fixed(static_cast<double>(run.frames[i].wallNs - run.startNs) / 1e9, 4) << " "
            << fixed(static_cast<double>(run.frames[i].wallNs - run.frames[i - 1].wallNs) / 1e6, 3) << "\n";
    }
}

// Latencies in order with the share of presses answered as fast, for the chart.
void writeDistribution(const std::string& path, std::vector<double> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    std::ofstream out(path);
    for (std::size_t i = 0; i < latencies.size(); ++i) {
        out << fixed(latencies[i], 4) << " "
            << fixed(static_cast<double>(i + 1) / static_cast<double>(latencies.size()), 4) << "\n";
    }
}

std::string fileName(std::string caseName)
{
    std::replace(caseName.begin(), caseName.end(), ' ', '-');
    return caseName;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: bench PROGRAM FLOOR PROBE OUTPUT_DIR [RUNS] [SECONDS]\n";
        return 2;
    }
    const std::string program = argv[1];
    const std::string floorProgram = argv[2];
    const std::string outDir = argv[4];
    const Setup setup{argv[3], outDir + "/frames.tmp"};
    const int runs = argc > 5 ? std::atoi(argv[5]) : 3;
    const double seconds = argc > 6 ? std::atof(argv[6]) : 3.0;
    const std::vector<std::string> fullHd = {"-geometry", "1920x1080"};
    auto with = [](std::vector<std::string> command, const std::vector<std::string>& more) {
        command.insert(command.end(), more.begin(), more.end());
        return command;
    };

    const std::vector<Case> frameCases = {
        {"floor 50 ms", "", {floorProgram, "50"}, "", "", 0, 50},
        {"glut-alap 50 ms", "floor 50 ms", {program}, "", "", 0, 50},
        {"floor 5 ms", "", {floorProgram, "5"}, "", "", 0, 5},
        {"glut-alap 5 ms", "floor 5 ms", {program}, kTitle, "F2", 9, 5},
        {"floor 1920x1080", "", with({floorProgram}, with(fullHd, {"50"})), "", "", 0, 50},
        {"glut-alap 1920x1080", "floor 1920x1080", with({program}, fullHd), "", "", 0, 50},
        {"glxgears", "floor 50 ms", {"glxgears", "-geometry", "300x300"}, "", "", 0, 0},
    };
    // The rotor's tick slowed to 1 s (190 presses of F1 on top of 50 ms), so
    // that nearly every frame after a press is the press's own.
    const std::vector<Case> latencyCases = {
        {"floor 300x300", "", {floorProgram, "1000"}, kFloorTitle, "", 0, 1000},
        {"glut-alap 300x300", "floor 300x300", {program}, kTitle, "F1", 190, 1000},
        {"floor 1920x1080", "", with({floorProgram}, with(fullHd, {"1000"})), kFloorTitle, "", 0, 1000},
        {"glut-alap 1920x1080", "floor 1920x1080", with({program}, fullHd), kTitle, "F1", 190, 1000},
    };
    const std::vector<Case> idleCases = {
        {"floor 50 ms", "", {floorProgram, "50"}, "", "", 0, 50},
        {"glut-alap 50 ms", "floor 50 ms", {program}, "", "", 0, 50},
        {"floor 5 ms", "", {floorProgram, "5"}, "", "", 0, 5},
        {"glut-alap 5 ms", "floor 5 ms", {program}, kTitle, "F2", 9, 5},
    };

    std::map<std::string, std::vector<FrameRun>> frameRuns;
    std::map<std::string, Latencies> latencies;
    std::map<std::string, std::vector<double>> idleShares;
    for (int run = 1; run <= runs; ++run) {
        for (const Case& c : frameCases) {
            std::cerr << "bench: run " << run << "/" << runs << ": frames, " << c.name << "\n";
            frameRuns[c.name].push_back(measureFrames(c, setup, seconds));
        }
        for (const Case& c : latencyCases) {
            std::cerr << "bench: run " << run << "/" << runs << ": latency, " << c.name << "\n";
            const Latencies one = measureLatency(c, setup, kLatencyPresses);
            Latencies& all = latencies[c.name];
            all.ms.insert(all.ms.end(), one.ms.begin(), one.ms.end());
            all.ambiguous += one.ambiguous;
            all.unanswered += one.unanswered;
        }
        for (const Case& c : idleCases) {
            std::cerr << "bench: run " << run << "/" << runs << ": left alone, " << c.name << "\n";
            idleShares[c.name].push_back(measureIdleShare(c, kIdleSeconds));
        }
    }
    std::remove(setup.framesPath.c_str());

    const std::vector<Table> tables = {frameTable(frameCases, frameRuns), latencyTable(latencyCases, latencies),
                                       idleTable(idleCases, idleShares)};
    std::ofstream csv(outDir + "/results.csv");
    std::ofstream md(outDir + "/results.md");
    for (const Table& table : tables) {
        printAligned(std::cout, table);
        writeMarkdown(md, table);
        // One CSV file: each table under its own header row, a blank line between.
        csv << (&table == &tables.front() ? "" : "\n");
        writeCsv(csv, table);
    }

    // For the charts: frame periods of the last run, and every latency.
    for (const char* name : {"glut-alap 50 ms", "floor 50 ms", "glut-alap 5 ms", "floor 5 ms"}) {
        writePeriods(outDir + "/periods-" + fileName(name) + ".dat", frameRuns[name].back());
    }
    for (const Case& c : latencyCases) {
        writeDistribution(outDir + "/latency-" + fileName(c.name) + ".dat", latencies[c.name].ms);
    }
    std::cout << "\nWritten: " << outDir << "/results.md, results.csv, periods-*.dat, latency-*.dat\n";
    return 0;
}
