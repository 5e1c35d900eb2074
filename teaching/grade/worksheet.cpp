// ---------------------------------------------------------------------------
// The grading worksheet, read and filled (worksheet.h).
// ---------------------------------------------------------------------------
#include "worksheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "text.h"

namespace grade {

namespace {

// A field as the file has it (quotes and all) and as it reads.
struct Field {
    std::string raw;
    std::string value;
};

struct Row {
    std::vector<Field> fields;
    std::string end; // "\n", "\r\n", or "" for a last row without one
};

// A column's field in a row; the columns below are counted from 0, and -1 is none.
Field& at(Row& row, int column) { return row.fields[static_cast<std::size_t>(column)]; }

const Field& at(const Row& row, int column) { return row.fields[static_cast<std::size_t>(column)]; }

struct Csv {
    std::string bom;
    char separator = ',';
    std::vector<Row> rows;
};

const std::string kBom = "\xEF\xBB\xBF";

// The separator of the header line: the first of those Moodle's upload
// offers (comma, semicolon, tab, colon) outside quotes.
char separatorOf(const std::string& text)
{
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == ';' || c == '\t' || c == ':')) {
            return c;
        } else if (!quoted && c == '\n') {
            break;
        }
    }
    return ',';
}

Csv parse(const std::string& file)
{
    Csv csv;
    std::string text = file;
    if (text.rfind(kBom, 0) == 0) {
        csv.bom = kBom;
        text.erase(0, kBom.size());
    }
    csv.separator = separatorOf(text);
    Row row;
    Field field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            field.raw += c;
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.raw += '"';
                field.value += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.value += c;
            }
        } else if (c == '"') {
            quoted = true;
            field.raw += c;
        } else if (c == csv.separator) {
            row.fields.push_back(field);
            field = Field{};
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            row.end = c == '\n' ? "\n" : "\r\n";
            i += c == '\r' ? 1 : 0;
            row.fields.push_back(field);
            csv.rows.push_back(row);
            row = Row{};
            field = Field{};
        } else {
            field.raw += c;
            field.value += c;
        }
    }
    if (quoted) {
        throw std::runtime_error("a quoted field runs to the end of the file");
    }
    if (!field.raw.empty() || !row.fields.empty()) {
        row.fields.push_back(field);
        csv.rows.push_back(row);
    }
    return csv;
}

std::string written(const Csv& csv)
{
    std::string out = csv.bom;
    for (const Row& row : csv.rows) {
        for (std::size_t i = 0; i < row.fields.size(); ++i) {
            out += (i == 0 ? "" : std::string(1, csv.separator)) + row.fields[i].raw;
        }
        out += row.end;
    }
    return out;
}

// A field as PHP's fputcsv, which Moodle's worksheet is written with,
// writes it: quoted where it holds the separator, a quote, a line break,
// a tab or a space.
Field fieldOf(const std::string& value, char separator)
{
    if (value.find_first_of(std::string("\"\n\r\t ") + separator) == std::string::npos) {
        return {value, value};
    }
    std::string raw = "\"";
    for (const char c : value) {
        raw += c == '"' ? "\"\"" : std::string(1, c);
    }
    return {raw + "\"", value};
}

// The text without the spaces around it.
std::string trimmed(const std::string& text)
{
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && text::isSpace(text[from])) {
        ++from;
    }
    while (to > from && text::isSpace(text[to - 1])) {
        --to;
    }
    return text.substr(from, to - from);
}

// The length of the run of digits at `from`.
std::size_t digitsAt(const std::string& text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && text::isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

// A number as the worksheet writes it ("100.00", "7,5"), or none.
std::optional<double> numberIn(const std::string& text)
{
    std::string number = trimmed(text);
    const std::size_t whole = digitsAt(number, 0);
    if (whole == 0) {
        return std::nullopt;
    }
    if (whole < number.size()) {
        const bool mark = number[whole] == '.' || number[whole] == ',';
        const std::size_t fraction = digitsAt(number, whole + 1);
        if (!mark || fraction == 0 || whole + 1 + fraction != number.size()) {
            return std::nullopt;
        }
        number[whole] = '.';
    }
    return std::stod(number);
}

// The number at the end of an Identifier ("Participant 1234" gives "1234"), or "".
std::string numberAtTheEnd(const std::string& text)
{
    const std::string end = trimmed(text);
    std::size_t digits = end.size();
    while (digits > 0 && text::isDigit(end[digits - 1])) {
        --digits;
    }
    return end.substr(digits);
}

// The headers Moodle gives the columns filled here and read, in the
// languages whose strings are known here: English, Hungarian (Moodle 3.10's
// pack) and German (4.5's); see docs/teaching.md. In another, the columns
// are found by what they hold (columnsOf()).
const std::map<std::string, std::vector<std::string>> kHeaders = {
    {"identifier", {"Identifier", "Azonosító", "ID"}},
    {"grade", {"Grade", "Pont", "Bewertung"}},
    {"maximum", {"Maximum Grade", "Maximum grade", "Maximális osztályzat", "Bestwertung"}},
    {"feedback", {"Feedback comments", "Visszajelző megjegyzések", "Feedback als Kommentar"}},
    {"group", {"Group", "Csoport", "Gruppe"}},
    {"name", {"Full name", "Teljes név", "Vollständiger Name"}},
};

int columnNamed(const Row& header, const std::string& what)
{
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::vector<std::string>& names = kHeaders.at(what);
        if (std::find(names.begin(), names.end(), header.fields[i].value) != names.end()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The worksheet's columns: by their headers in a language known here, or,
// in another, by where Moodle puts them and what they hold: Identifier
// first, every row's ending in a number; Grade just before Maximum Grade,
// the first column in which every row holds the same number. Feedback
// comments is known by its header alone: Moodle may write other columns
// after it, or none (without the feedback comments type, Last modified
// (grade) is last), and a guess could overwrite one Moodle reads back.
struct Columns {
    int identifier = -1;
    int grade = -1;
    int maximum = -1;
    int feedback = -1;
    int group = -1;
    int name = -1;
};

Columns columnsOf(const Csv& csv)
{
    const Row& header = csv.rows.front();
    const int width = static_cast<int>(header.fields.size());
    Columns columns{columnNamed(header, "identifier"), columnNamed(header, "grade"), columnNamed(header, "maximum"),
                    columnNamed(header, "feedback"),   columnNamed(header, "group"), columnNamed(header, "name")};
    const auto every = [&](int column, auto holds) {
        return std::all_of(csv.rows.begin() + 1, csv.rows.end(), [&](const Row& row) {
            return column < static_cast<int>(row.fields.size()) && holds(at(row, column).value);
        });
    };
    if (columns.identifier < 0 && every(0, [](const std::string& v) { return !numberAtTheEnd(v).empty(); })) {
        columns.identifier = 0;
    }
    if (columns.maximum < 0) {
        for (int column = 1; column < width && columns.maximum < 0; ++column) {
            const std::string first = csv.rows.size() > 1 ? at(csv.rows[1], column).value : "";
            if (numberIn(first) && every(column, [&](const std::string& v) { return v == first; }) &&
                every(column - 1, [](const std::string& v) { return v.empty() || v == "-" || numberIn(v); })) {
                columns.maximum = column;
            }
        }
    }
    if (columns.grade < 0 && columns.maximum > 0) {
        columns.grade = columns.maximum - 1;
    }
    return columns;
}

std::string formatted(double value, int decimals, char mark)
{
    const double rounded = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string out = buffer;
    std::replace(out.begin(), out.end(), '.', mark);
    return out;
}

// The comment for the student, as Moodle shows it: HTML, so the text is escaped.
std::string commentFor(const results::Student& student)
{
    std::string said = "glut-alap's checks of steps 1 to 9: step " + std::to_string(student.step.value_or(0)) + ". ";
    if (!student.firstNotDone) {
        said += "Every check is done.";
    } else {
        const results::Check& first = *student.firstNotDone;
        std::string saw = first.message;
        // The first line of what it saw, but the test's name the checks begin with.
        if (!first.check.empty() && saw.rfind(first.check + ":\n", 0) == 0) {
            saw.erase(0, first.check.size() + 2);
        }
        saw = saw.substr(0, saw.find('\n'));
        said += "Not yet done, at step " + std::to_string(first.step) + ": " +
                (first.lookedFor.empty() ? std::string("the program") : first.lookedFor) +
                ". The check saw: " + text::cutUtf8(saw, 400) + (saw.size() > 400 ? " ..." : "");
    }
    return text::html(said);
}

} // namespace

std::vector<double> scaleFrom(const std::string& text)
{
    std::vector<double> scale;
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::istringstream words(spaced);
    for (std::string word; words >> word;) {
        const std::optional<double> grade = numberIn(word);
        if (!grade || word.find(',') != std::string::npos) {
            throw std::runtime_error("SCALE: \"" + word + "\" is not a grade (write decimals with a point)");
        }
        scale.push_back(*grade);
    }
    if (scale.size() != 10) {
        throw std::runtime_error("SCALE: expected ten grades, for steps 0 to 9; it has " +
                                 std::to_string(scale.size()));
    }
    return scale;
}

FilledWorksheet fillWorksheet(const std::string& worksheet, const results::Class& graded,
                              const std::vector<double>& scale)
{
    if (text::validUtf8(worksheet) != worksheet) {
        throw std::runtime_error("the worksheet is not UTF-8, as Moodle writes it: download it again, or save it "
                                 "as CSV in UTF-8");
    }
    Csv csv = parse(worksheet);
    if (csv.rows.size() < 2) {
        throw std::runtime_error("the worksheet has no row for a student");
    }
    const Columns columns = columnsOf(csv);
    const Row& header = csv.rows.front();
    const auto headerOf = [&](int column) { return "\"" + at(header, column).value + "\""; };
    if (columns.identifier < 0 || columns.grade < 0 || columns.maximum < 0) {
        throw std::runtime_error("cannot tell the worksheet's Identifier, Grade and Maximum Grade columns apart: "
                                 "is it Moodle's grading worksheet, as downloaded?");
    }
    for (const Row& row : csv.rows) {
        if (row.fields.size() != header.fields.size()) {
            throw std::runtime_error("a row of the worksheet has " + std::to_string(row.fields.size()) +
                                     " fields, its header " + std::to_string(header.fields.size()) +
                                     ": Moodle's upload would refuse it");
        }
    }
    FilledWorksheet filled;
    filled.columns =
        "Identifier in column " + std::to_string(columns.identifier + 1) + " (" + headerOf(columns.identifier) +
        "), grades in " + std::to_string(columns.grade + 1) + " (" + headerOf(columns.grade) + ") out of column " +
        std::to_string(columns.maximum + 1) + " (" + headerOf(columns.maximum) + "), " +
        (columns.feedback >= 0
             ? "comments in " + std::to_string(columns.feedback + 1) + " (" + headerOf(columns.feedback) + ")"
             : "no comments: no column's header is Feedback comments in a language "
               "known here");

    std::map<std::string, const results::Student*> byNumber;
    std::map<std::string, const results::Student*> byName;
    for (const results::Student& student : graded.students) {
        if (!student.number.empty()) {
            byNumber[student.number] = &student;
        }
        byName[student.name] = &student;
    }
    std::map<const results::Student*, bool> met;
    for (std::size_t r = 1; r < csv.rows.size(); ++r) {
        Row& row = csv.rows[r];
        const std::string number = numberAtTheEnd(at(row, columns.identifier).value);
        const results::Student* student = byNumber.count(number) != 0 ? byNumber[number] : nullptr;
        // In a group assignment the folders are the groups', by the group's name and number.
        if (student == nullptr && columns.group >= 0) {
            const auto group = byName.find(at(row, columns.group).value);
            student = group != byName.end() ? group->second : nullptr;
        }
        const std::string who = columns.name >= 0 ? at(row, columns.name).value : at(row, columns.identifier).value;
        if (student == nullptr) {
            filled.noFolder.push_back(who);
            continue;
        }
        met[student] = true;
        if (!student->step) {
            filled.notGraded.push_back(who);
            continue;
        }
        const std::string maximum = at(row, columns.maximum).value;
        const std::optional<double> outOf = numberIn(maximum);
        if (!outOf) {
            filled.notGraded.push_back(who + " (Maximum Grade \"" + maximum + "\" is no number)");
            continue;
        }
        const std::size_t mark = maximum.find_first_of(".,");
        const int decimals = mark == std::string::npos ? 0 : static_cast<int>(maximum.size() - mark - 1);
        const double grade =
            scale.empty() ? *outOf * *student->step / 9.0 : scale.at(static_cast<std::size_t>(*student->step));
        at(row, columns.grade) =
            fieldOf(formatted(grade, decimals, mark == std::string::npos ? '.' : maximum[mark]), csv.separator);
        if (columns.feedback >= 0) {
            at(row, columns.feedback) = fieldOf(commentFor(*student), csv.separator);
        }
    }
    for (const results::Student& student : graded.students) {
        if (met.count(&student) == 0) {
            filled.noRow.push_back(student.name);
        }
    }
    filled.csv = written(csv);
    return filled;
}

} // namespace grade
