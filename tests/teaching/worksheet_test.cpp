// ---------------------------------------------------------------------------
// Moodle's grading worksheet, filled, and read back as Moodle's "Upload
// grading worksheet" reads it (mod/assign/feedback/offline/importgradeslib.php):
// the columns found by their headers in the uploader's language, a row's
// student by the number after Identifier's first letters (its length of
// "Participant " cut off), Grade read as a number with the language's
// decimal mark, Feedback comments as HTML. Worksheets as Moodle writes them:
// a byte order mark, PHP's fputcsv quoting, in English and in Hungarian.
// ---------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "results.h"
#include "text.h"
#include "worksheet.h"

namespace grade_test {
namespace {

using results::Status;

results::Student student(const std::string& name, const std::string& number, std::optional<int> step)
{
    results::Student s;
    s.name = name;
    s.number = number;
    s.step = step;
    s.verdict = !step ? Status::CouldNotCheck : *step == 9 ? Status::Done : Status::NotYet;
    if (step && *step < 9) {
        s.firstNotDone = results::Check{*step + 1,
                                        "Start/ModelTest.ShowsTheModelAsGlutAlapDoes/Default",
                                        "the band & the rotor <as glut-alap shows them>",
                                        Status::NotYet,
                                        "Start/ModelTest.ShowsTheModelAsGlutAlapDoes/Default:\n472 pixels differ\nmore",
                                        {}};
    }
    return s;
}

const results::Class kGraded{"class.zip",
                             "digest",
                             {student("Anna Kovács", "1001", 2), student("Bence Tóth", "1002", 9),
                              student("Csilla Szabó", "1003", std::nullopt), student("Late Dénes", "1009", 4),
                              student("Team A", "42", 5)}};

const std::string kBom = "\xEF\xBB\xBF";

// A worksheet as Moodle 4 writes one in English: Anna and Bence have
// folders, Csilla's checks could not run, Eszter handed in nothing.
const std::string kEnglish =
    kBom + "Identifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum Grade\",\"Grade can be changed\","
           "\"Last modified (submission)\",\"Last modified (grade)\",\"Feedback comments\"\n"
           "\"Participant 1001\",\"Anna Kovács\",anna@example.org,\"Submitted for grading\",,100.00,Yes,"
           "\"Monday, 3 March 2025, 10:15 AM\",-,\n"
           "\"Participant 1002\",\"Bence Tóth\",bence@example.org,\"Submitted for grading\",,100.00,Yes,"
           "\"Monday, 3 March 2025, 10:16 AM\",-,\n"
           "\"Participant 1003\",\"Csilla Szabó\",csilla@example.org,\"Submitted for grading\",,100.00,Yes,"
           "\"Monday, 3 March 2025, 10:17 AM\",-,\n"
           "\"Participant 1004\",\"Eszter Nagy\",eszter@example.org,\"No submission\",,100.00,Yes,-,-,\n";

// The same class's worksheet from a Hungarian site (Moodle's Hungarian
// strings: Identifier "Azonosító", hidden user "Résztvevő" with no space,
// the decimal mark a comma).
const std::string kHungarian =
    kBom +
    "Azonosító,\"Teljes név\",\"E-mail cím\",Állapot,Pont,\"Maximális osztályzat\",\"Az osztályozás módosítható\","
    "\"Utolsó módosítás (leadott munka)\",\"Utolsó módosítás (osztályzat)\",\"Visszajelző megjegyzések\"\n"
    "Résztvevő1001,\"Anna Kovács\",anna@example.org,Beadva,,\"10,00\",Igen,\"2025. március 3., 10:15\",-,\n"
    "Résztvevő1002,\"Bence Tóth\",bence@example.org,Beadva,,\"10,00\",Igen,\"2025. március 3., 10:16\",-,\n";

// What Moodle's upload takes from a worksheet: for each row, the number
// after the hidden user's word (cut off by its length), its grade read
// with the decimal mark, and its comment.
struct Read {
    double grade;
    std::string comment;
};
std::map<std::string, Read> readAsMoodleDoes(const std::string& csv, const std::string& identifier,
                                             const std::string& grade, const std::string& comments,
                                             const std::string& hiddenUser, char decimalMark)
{
    const auto rows = csvRows(csv);
    const auto column = [&](const std::string& header) {
        for (std::size_t i = 0; i < rows[0].size(); ++i) {
            if (rows[0][i] == header) {
                return i;
            }
        }
        ADD_FAILURE() << "no column " << header;
        return std::size_t{0};
    };
    std::map<std::string, Read> read;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].size(), rows[0].size()) << "row " << r << ": Moodle refuses a row of another width";
        std::string value = rows[r][column(grade)];
        if (value.empty()) {
            continue; // no grade: Moodle leaves the row as it is
        }
        std::replace(value.begin(), value.end(), decimalMark, '.');
        read[rows[r][column(identifier)].substr(hiddenUser.size())] = {std::stod(value), rows[r][column(comments)]};
    }
    return read;
}

TEST(Worksheet, FilledAsMoodlesUploadReadsIt)
{
    const grade::FilledWorksheet filled = grade::fillWorksheet(kEnglish, kGraded, {});
    const auto read = readAsMoodleDoes(filled.csv, "Identifier", "Grade", "Feedback comments", "Participant ", '.');
    ASSERT_EQ(read.size(), 2U) << "graded: Anna and Bence; Csilla could not be checked, Eszter has no folder";
    EXPECT_DOUBLE_EQ(read.at("1001").grade, 22.22) << "step 2 of 9, to 2 decimals";
    EXPECT_DOUBLE_EQ(read.at("1002").grade, 100);
    EXPECT_EQ(read.at("1001").comment,
              "glut-alap&#39;s checks of steps 1 to 9: step 2. Not yet done, at step 3: the band &amp; the rotor "
              "&lt;as glut-alap shows them&gt;. The check saw: 472 pixels differ");
    EXPECT_EQ(read.at("1002").comment, "glut-alap&#39;s checks of steps 1 to 9: step 9. Every check is done.");
    EXPECT_EQ(filled.noFolder, std::vector<std::string>{"Eszter Nagy"});
    EXPECT_EQ(filled.notGraded, std::vector<std::string>{"Csilla Szabó"});
    EXPECT_EQ(filled.noRow, (std::vector<std::string>{"Late Dénes", "Team A"}));
}

// Nothing changes but Grade and Feedback comments: the byte order mark,
// the header, every other field as it was quoted, the rows' order.
TEST(Worksheet, ChangesNothingButGradesAndComments)
{
    for (const std::string& given : {kEnglish, kHungarian}) {
        const std::string csv = grade::fillWorksheet(given, kGraded, {}).csv;
        EXPECT_EQ(csv.rfind(kBom, 0), 0U) << "the byte order mark";
        EXPECT_EQ(text::validUtf8(csv), csv);
        std::istringstream before(given);
        std::istringstream after(csv);
        std::string was;
        std::string is;
        std::getline(before, was);
        std::getline(after, is);
        EXPECT_EQ(is, was) << "the header";
        const auto old = csvRows(given);
        const auto now = csvRows(csv);
        ASSERT_EQ(now.size(), old.size());
        for (std::size_t r = 0; r < old.size(); ++r) {
            ASSERT_EQ(now[r].size(), old[r].size()) << "row " << r;
            for (std::size_t c = 0; c < old[r].size(); ++c) {
                if (c != 4 && c != 9) { // Grade, Feedback comments
                    EXPECT_EQ(now[r][c], old[r][c]) << "row " << r << ", column " << c;
                }
            }
        }
        // Fields left as they were keep their quotes, byte for byte.
        EXPECT_TRUE(csv.find("\"Monday, 3 March 2025, 10:15 AM\",-,") != std::string::npos ||
                    csv.find("\"2025. március 3., 10:15\",-,") != std::string::npos);
    }
}

// A Hungarian site's worksheet: found by its Hungarian headers, the grade
// written with its decimal comma (and quoted, as a comma in a field is).
TEST(Worksheet, InAnotherLanguage)
{
    const grade::FilledWorksheet filled = grade::fillWorksheet(kHungarian, kGraded, {});
    const auto read = readAsMoodleDoes(filled.csv, "Azonosító", "Pont", "Visszajelző megjegyzések", "Résztvevő", ',');
    ASSERT_EQ(read.size(), 2U);
    EXPECT_DOUBLE_EQ(read.at("1001").grade, 2.22);
    EXPECT_DOUBLE_EQ(read.at("1002").grade, 10);
    EXPECT_NE(filled.csv.find(",\"2,22\","), std::string::npos) << filled.csv;
    EXPECT_NE(filled.columns.find("\"Visszajelző megjegyzések\""), std::string::npos) << filled.columns;
}

// SCALE gives the grade of each step; a group assignment's folders are the
// groups', found by the Group column, each member given the group's grade.
TEST(Worksheet, AScaleAndAGroupAssignment)
{
    const std::vector<double> scale = grade::scaleFrom("0, 0, 1, 1, 2, 2, 3, 3, 4, 5");
    const std::string groups = kBom + "Identifier,\"Full name\",Status,Group,Grade,\"Maximum Grade\",\"Last modified "
                                      "(grade)\",\"Feedback comments\"\n"
                                      "\"Participant 7001\",\"Anna Kovács\",-,\"Team A\",,5.0,-,\n"
                                      "\"Participant 7002\",\"Bence Tóth\",-,\"Team A\",,5.0,-,\n"
                                      "\"Participant 1001\",\"Anna Other\",-,\"Team B\",,5.0,-,\n";
    const grade::FilledWorksheet filled = grade::fillWorksheet(groups, kGraded, scale);
    const auto read = readAsMoodleDoes(filled.csv, "Identifier", "Grade", "Feedback comments", "Participant ", '.');
    ASSERT_EQ(read.size(), 3U) << filled.csv;
    EXPECT_DOUBLE_EQ(read.at("7001").grade, 2) << "Team A, at step 5: the scale's grade for step 5";
    EXPECT_DOUBLE_EQ(read.at("7002").grade, 2);
    EXPECT_DOUBLE_EQ(read.at("1001").grade, 1) << "Anna Kovács (folder 1001) at step 2";
    EXPECT_NE(filled.csv.find(",2.0,"), std::string::npos) << "to the maximum's one decimal";
}

TEST(Worksheet, WhatIsNoWorksheetOrScaleSaysWhy)
{
    const struct {
        std::string given;
        const char* said;
    } rows[] = {
        {"Identifier,Grade\n", "no row for a student"},
        {"Name,Note\nAnna,good\n", "cannot tell the worksheet's Identifier, Grade and Maximum Grade columns apart"},
        {"Identifier,Grade,\"Maximum Grade\"\n\"Participant 1\",,100.00,extra\n", "a row of the worksheet has 4"},
        {"Identifier,Grade,\"Maximum Grade\"\n\"Participant 1\",\"open\n", "a quoted field runs to the end"},
        {"Identifier,Grade\n\"Participant \xE1\",,1\n", "not UTF-8"},
    };
    for (const auto& row : rows) {
        try {
            grade::fillWorksheet(row.given, kGraded, {});
            ADD_FAILURE() << "no error for: " << row.given;
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find(row.said), std::string::npos) << failure.what();
        }
    }
    for (const char* scale : {"1 2 3", "0 1 2 3 4 5 6 7 8 nine", "0 1 2 3 4 5 6 7 8 9,5"}) {
        EXPECT_THROW(grade::scaleFrom(scale), std::runtime_error) << scale;
    }
}

} // namespace
} // namespace grade_test
