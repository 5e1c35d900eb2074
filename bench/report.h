// ---------------------------------------------------------------------------
// What the benchmark found, written out: four tables (frames, start-up and
// memory, key-to-frame latency, CPU when left alone), each printed aligned
// for the terminal and written as Markdown and CSV, and the data and gnuplot
// script of the two charts.
// ---------------------------------------------------------------------------
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "measure.h"
#include "stats.h"

namespace bench {

// Every measurement, by case name.
struct Results {
    std::map<std::string, std::vector<FrameRun>> frames;   // one a run
    std::map<std::string, Latencies> latencies;            // pooled over the runs
    std::map<std::string, std::vector<double>> idleShares; // one a run
};

// The cases of each measurement, in the order the tables list them.
struct CaseLists {
    std::vector<Case> frames;
    std::vector<Case> latency;
    std::vector<Case> idle;
    std::vector<Case> periodChart; // whose last run's frame periods are charted
};

// The three tables, to the terminal and to outDir/results.md and results.csv.
void writeTables(const std::string& outDir, const CaseLists& cases, const Results& results, std::ostream& terminal);

// The charts' data files and outDir/charts.gp, which draws frame-period.png
// and latency.png from them.
void writeCharts(const std::string& outDir, const CaseLists& cases, const Results& results);

// ---- a table and its three forms ----

struct Table {
    std::string title;
    std::vector<std::string> columns; // units go in the names: "CPU per frame (ms)"
    std::vector<std::vector<std::string>> rows;
};

void printAligned(std::ostream& out, const Table& table);
void writeCsv(std::ostream& out, const Table& table);
void writeMarkdown(std::ostream& out, const Table& table);

// A number with a fixed count of decimals.
std::string fixed(double value, int decimals);
// value / floorValue as "2.06x", or "-" where there is no floor to compare with.
std::string ratio(double value, double floorValue);

} // namespace bench
