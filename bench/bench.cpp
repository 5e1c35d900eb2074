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

// A gnuplot script for the two charts, frame-period.png and latency.png,
// naming the data files written for exactly these cases.
void writeCharts(const std::string& outDir, const std::vector<Case>& periodCases, const std::vector<Case>& latencyCases)
{
    std::ofstream gp(outDir + "/charts.gp");
    const auto plotLine = [&](const std::string& data, const std::string& style, const std::string& title, bool last) {
        gp << "\"" << outDir << "/" << data << "\" with " << style << " title \"" << title << "\""
           << (last ? "\n" : ", \\\n     ");
    };
    gp << "set terminal pngcairo size 900,500 font \",10\"\n"
       << "set output \"" << outDir << "/frame-period.png\"\n"
       << "set title \"Frame period over one run (Xvfb, Mesa llvmpipe)\"\n"
       << "set xlabel \"time since start (s)\"\nset ylabel \"frame period (ms)\"\n"
       << "set logscale y\nset yrange [2:200]\nset key outside right\nplot ";
    for (const Case& c : periodCases) {
        const std::string point = c.floorName.empty() ? "pt 6 ps 0.4" : "pt 7 ps 0.4";
        plotLine("periods-" + fileName(c.name) + ".dat", "linespoints " + point, c.name + " tick",
                 &c == &periodCases.back());
    }
    gp << "\nset terminal pngcairo size 1000,450 font \",10\"\n"
       << "set output \"" << outDir << "/latency.png\"\n"
       << "set multiplot layout 1," << latencyCases.size() / 2
       << " title \"Key-to-frame latency: share of presses answered within a time (Xvfb, Mesa llvmpipe)\"\n"
       << "set xlabel \"from key press sent to buffer swapped (ms)\"\nset ylabel \"share of presses\"\n"
       << "unset logscale y\nset logscale x\nset xrange [0.2:50]\nset yrange [0:1]\nset grid\nset key bottom right\n";
    // The cases come in pairs, floor and program, one chart a pair.
    for (std::size_t i = 0; i + 1 < latencyCases.size(); i += 2) {
        const Case& floor = latencyCases[i];
        const Case& mine = latencyCases[i + 1];
        gp << "set title \"" << floor.name.substr(std::string("floor ").size()) << " window\"\nplot ";
        plotLine("latency-" + fileName(mine.name) + ".dat", "steps lw 2", "glut-alap", false);
        plotLine("latency-" + fileName(floor.name) + ".dat", "steps lw 2", "floor", true);
    }
    gp << "unset multiplot\n";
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
    const Programs programs{program, floorProgram};
    const std::string fullHd = "1920x1080";

    const std::vector<Setting> paces = {{50, "", "50 ms"}, {5, "", "5 ms"}};
    std::vector<Case> frameCases = pairs(programs, paces);
    const std::vector<Case> fullHdFrames = pairs(programs, {{50, fullHd, fullHd}});
    frameCases.insert(frameCases.end(), fullHdFrames.begin(), fullHdFrames.end());
    frameCases.push_back({"glxgears", "floor 50 ms", {"glxgears", "-geometry", "300x300"}, "glxgears", "", 0, 0});
    // The rotor's tick slowed to 1 s, so that nearly every frame after a
    // press is the press's own.
    const std::vector<Case> latencyCases = pairs(programs, {{1000, "", "300x300"}, {1000, fullHd, fullHd}});
    const std::vector<Case> idleCases = pairs(programs, paces);
    std::cerr << "bench: " << runs << " interleaved runs of " << frameCases.size() << " frame cases x " << seconds
              << " s, " << latencyCases.size() << " latency cases x " << kLatencyPresses << " presses and "
              << idleCases.size() << " idle cases x " << kIdleSeconds << " s\n";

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

    // The charts: frame periods of the last run at each pace, and every latency.
    const std::vector<Case> periodCases = pairs(programs, paces);
    for (const Case& c : periodCases) {
        writePeriods(outDir + "/periods-" + fileName(c.name) + ".dat", frameRuns[c.name].back());
    }
    for (const Case& c : latencyCases) {
        writeDistribution(outDir + "/latency-" + fileName(c.name) + ".dat", latencies[c.name].ms);
    }
    writeCharts(outDir, periodCases, latencyCases);
    std::cout << "\nWritten: " << outDir << "/results.md, results.csv, charts.gp and its data\n";
    return 0;
}
