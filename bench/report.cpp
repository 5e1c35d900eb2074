// ---------------------------------------------------------------------------
// Writing the tables and charts.
// ---------------------------------------------------------------------------
#include "report.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace bench {

namespace {

// A case's measurements, or none (a floor has no floor to compare with).
template <typename Value> const Value& of(const std::map<std::string, Value>& byCase, const std::string& name)
{
    static const Value none{};
    const auto found = byCase.find(name);
    return found != byCase.end() ? found->second : none;
}

template <typename Run, typename Field> double medianOf(const std::vector<Run>& runs, Field Run::*field)
{
    std::vector<double> values;
    for (const Run& run : runs) {
        values.push_back(static_cast<double>(run.*field));
    }
    return median(values);
}

Table frameTable(const std::vector<Case>& cases, const Results& results)
{
    Table table{"Frames",
                {"case", "set delay (ms)", "CPU per frame (ms)", "vs floor", "period mean (ms)", "period median (ms)"},
                {}};
    for (const Case& c : cases) {
        const std::vector<FrameRun>& mine = of(results.frames, c.name);
        const std::vector<FrameRun>& floor = of(results.frames, c.floorName);
        const double cpu = medianOf(mine, &FrameRun::cpuPerFrameMs);
        table.rows.push_back({c.name, c.setDelayMs > 0 ? fixed(c.setDelayMs, 0) : "none", fixed(cpu, 3),
                              ratio(cpu, medianOf(floor, &FrameRun::cpuPerFrameMs)),
                              fixed(medianOf(mine, &FrameRun::meanPeriodMs), 2),
                              fixed(medianOf(mine, &FrameRun::medianPeriodMs), 2)});
    }
    return table;
}

// The same runs' start-up and memory, a table of its own: one with every
// column would be too wide to read on a page.
Table startTable(const std::vector<Case>& cases, const Results& results)
{
    Table table{"Start-up and memory", {"case", "first frame (ms)", "vs floor", "peak RSS (MB)", "vs floor"}, {}};
    for (const Case& c : cases) {
        const std::vector<FrameRun>& mine = of(results.frames, c.name);
        const std::vector<FrameRun>& floor = of(results.frames, c.floorName);
        const double first = medianOf(mine, &FrameRun::firstFrameMs);
        const double rss = medianOf(mine, &FrameRun::peakRssMb);
        table.rows.push_back({c.name, fixed(first, 0), ratio(first, medianOf(floor, &FrameRun::firstFrameMs)),
                              fixed(rss, 1), ratio(rss, medianOf(floor, &FrameRun::peakRssMb))});
    }
    return table;
}

Table latencyTable(const std::vector<Case>& cases, const Results& results)
{
    Table table{"Key-to-frame latency",
                {"case", "presses", "left out", "median (ms)", "90th percentile (ms)", "max (ms)", "median vs floor"},
                {}};
    for (const Case& c : cases) {
        const Latencies& mine = of(results.latencies, c.name);
        const double med = median(mine.ms);
        const double floorMedian = median(of(results.latencies, c.floorName).ms);
        table.rows.push_back({c.name, std::to_string(mine.ms.size()), std::to_string(mine.ambiguous + mine.unanswered),
                              fixed(med, 3), fixed(percentile(mine.ms, 90), 3), fixed(percentile(mine.ms, 100), 3),
                              ratio(med, floorMedian)});
    }
    return table;
}

Table idleTable(const std::vector<Case>& cases, const Results& results)
{
    Table table{"CPU when left alone", {"case", "tick (ms)", "CPU (% of one core)", "vs floor"}, {}};
    for (const Case& c : cases) {
        const double share = median(of(results.idleShares, c.name));
        const double floorShare = median(of(results.idleShares, c.floorName));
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

// The gnuplot script for the two charts, frame-period.png and latency.png,
// naming the data files written for exactly these cases.
void writeScript(const std::string& outDir, const std::vector<Case>& periodCases, const std::vector<Case>& latencyCases)
{
    std::ofstream gp(outDir + "/charts.gp");
    const auto plotLine = [&](const std::string& data, const std::string& style, const std::string& title, bool last) {
        gp << "\"" << outDir << "/" << data << "\" with " << style << " title \"" << title << "\""
           << (last ? "\n" : ", \\\n     ");
    };
    // One panel a tick, each on a plain axis around its own tick, and every
    // frame a dot: lines from dot to dot would only draw the jitter as a zig-zag.
    std::vector<double> ticks;
    for (const Case& c : periodCases) {
        if (std::find(ticks.begin(), ticks.end(), c.setDelayMs) == ticks.end()) {
            ticks.push_back(c.setDelayMs);
        }
    }
    gp << "set terminal pngcairo size 900,440 font \",14\"\n"
       << "set output \"" << outDir << "/frame-period.png\"\n"
       << "set multiplot layout 1," << ticks.size() << " title \"Frame period over one run (Xvfb, Mesa llvmpipe)\"\n"
       << "set xlabel \"time since start (s)\"\nset ylabel \"frame period (ms)\"\nset xrange [0:*]\nset autoscale xfixmax\nset grid\nset key top right\n";
    for (const double tick : ticks) {
        gp << "set title \"" << fixed(tick, 0) << " ms tick\"\nset yrange [" << fixed(tick * 0.5, 1) << ":"
           << fixed(tick * 1.5, 1) << "]\nplot ";
        std::vector<const Case*> these;
        for (const Case& c : periodCases) {
            if (c.setDelayMs == tick) {
                these.push_back(&c);
            }
        }
        for (const Case* c : these) {
            const bool floor = c->floorName.empty();
            plotLine("periods-" + fileName(c->name) + ".dat", std::string("points pt 7 ps ") + (floor ? "0.3" : "0.5"),
                     floor ? "floor" : "glut-alap", c == these.back());
        }
    }
    gp << "unset multiplot\nset title\nunset grid\n";
    gp << "set terminal pngcairo size 900,440 font \",14\"\n"
       << "set output \"" << outDir << "/latency.png\"\n"
       << "set multiplot layout 1," << latencyCases.size() / 2
       << " title \"Key-to-frame latency: share of presses answered within a time (Xvfb, Mesa llvmpipe)\"\n"
       << "set xlabel \"key press sent to buffer swapped (ms)\"\nset ylabel \"share of presses\"\n"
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

void writeTables(const std::string& outDir, const CaseLists& cases, const Results& results, std::ostream& terminal)
{
    const std::vector<Table> tables = {frameTable(cases.frames, results), startTable(cases.frames, results),
                                       latencyTable(cases.latency, results), idleTable(cases.idle, results)};
    std::ofstream csv(outDir + "/results.csv");
    std::ofstream md(outDir + "/results.md");
    for (const Table& table : tables) {
        printAligned(terminal, table);
        writeMarkdown(md, table);
        // One CSV file: each table under its own header row, a blank line between.
        csv << (&table == &tables.front() ? "" : "\n");
        writeCsv(csv, table);
    }
}

void writeCharts(const std::string& outDir, const CaseLists& cases, const Results& results)
{
    for (const Case& c : cases.periodChart) {
        writePeriods(outDir + "/periods-" + fileName(c.name) + ".dat", of(results.frames, c.name).back());
    }
    for (const Case& c : cases.latency) {
        writeDistribution(outDir + "/latency-" + fileName(c.name) + ".dat", of(results.latencies, c.name).ms);
    }
    writeScript(outDir, cases.periodChart, cases.latency);
}

void printAligned(std::ostream& out, const Table& table)
{
    std::vector<std::size_t> widths;
    for (const std::string& column : table.columns) {
        widths.push_back(column.size());
    }
    for (const auto& row : table.rows) {
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            out << std::left << std::setw(static_cast<int>(widths[i] + 2)) << cells[i];
        }
        out << "\n";
    };
    out << "\n" << table.title << "\n";
    line(table.columns);
    for (const auto& row : table.rows) {
        line(row);
    }
}

void writeCsv(std::ostream& out, const Table& table)
{
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out << (i > 0 ? "," : "") << cells[i];
        }
        out << "\n";
    };
    line(table.columns);
    for (const auto& row : table.rows) {
        line(row);
    }
}

void writeMarkdown(std::ostream& out, const Table& table)
{
    auto line = [&](const std::vector<std::string>& cells) {
        out << "|";
        for (const std::string& cell : cells) {
            out << " " << cell << " |";
        }
        out << "\n";
    };
    out << "\n### " << table.title << "\n\n";
    line(table.columns);
    out << "|";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        out << "---|";
    }
    out << "\n";
    for (const auto& row : table.rows) {
        line(row);
    }
}

std::string fixed(double value, int decimals)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

std::string ratio(double value, double floorValue) { return floorValue > 0 ? fixed(value / floorValue, 2) + "x" : "-"; }

} // namespace bench
