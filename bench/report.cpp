// ---------------------------------------------------------------------------
// Writing tables.
// ---------------------------------------------------------------------------
#include "report.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace bench {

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
