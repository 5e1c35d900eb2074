// ---------------------------------------------------------------------------
// Tables of results, each written three ways: aligned for the terminal, as
// CSV for other tools, and as Markdown for the README.
// ---------------------------------------------------------------------------
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace bench {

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
