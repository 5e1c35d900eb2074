// ---------------------------------------------------------------------------
// The results format and the text in it: written and read back, held to
// its golden file, valid UTF-8 whatever bytes a student's program gave it;
// and GoogleTest's own report read into the checks' verdicts.
// ---------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "grade_test_support.h"
#include "results.h"
#include "run_check.h"
#include "text.h"

namespace grade_test {
namespace {

using results::Status;

// "Egy másik diák programja; ő" as Windows-1250 saves it: á is 0xE1, ő 0xF5.
const std::string kWindows1250 = "Egy m\xE1sik di\xE1k programja; \xF5";

bool isValidUtf8(const std::string& text) { return text::validUtf8(text) == text; }

TEST(ResultsText, InvalidUtf8BecomesTheReplacementCharacter)
{
    const struct {
        std::string given;
        std::string valid;
    } rows[] = {
        {"plain", "plain"},
        {"Kovács Ő ű € 𝄞", "Kovács Ő ű € 𝄞"},
        {kWindows1250, "Egy m\uFFFDsik di\uFFFDk programja; \uFFFD"},
        {"cut \xC5", "cut \uFFFD"},             // the first byte of ő alone
        {"\xC0\xAF", "\uFFFD\uFFFD"},           // an overlong /
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text::validUtf8(row.given), row.valid) << row.given;
    }
}

TEST(ResultsText, ACutNeverSplitsACharacter)
{
    const std::string text = "aőb𝄞c"; // 1, 2, 1, 4 and 1 bytes
    const std::string cuts[] = {"", "a", "a", "aő", "aőb", "aőb", "aőb", "aőb", "aőb𝄞", "aőb𝄞c"};
    for (std::size_t bytes = 0; bytes < std::size(cuts); ++bytes) {
        EXPECT_EQ(text::cutUtf8(text, bytes), cuts[bytes]) << bytes << " bytes";
    }
}

results::Run aRun()
{
    results::Run run;
    run.checkedUpTo = 3;
    run.step = 2;
    run.verdict = Status::NotYet;
    run.checks = {{1, "compiles", "every .cpp file compiled", Status::Done, "", {}},
                  {3,
                   "Start/ModelTest.*",
                   "the rotor",
                   Status::NotYet,
                   "472 pixels differ\n",
                   {{"pictures/1/yours.png", "pictures/1/glut-alap.png"}}},
                  {4, "Shapes/*", "any shape", Status::NotRun, "not run: an earlier step is not done", {}}};
    return run;
}

TEST(ResultsFormat, ReadsWhatItWrites)
{
    const results::Run run = aRun();
    const results::Run read = results::runFromJson(results::toJson(run));
    EXPECT_EQ(read.checkedUpTo, 3);
    EXPECT_EQ(read.step, std::optional<int>(2));
    EXPECT_EQ(read.verdict, Status::NotYet);
    ASSERT_EQ(read.checks.size(), 3U);
    EXPECT_EQ(read.checks[1].message, "472 pixels differ\n");
    ASSERT_EQ(read.checks[1].pictures.size(), 1U);
    EXPECT_EQ(read.checks[1].pictures[0].glutAlap, "pictures/1/glut-alap.png");
    EXPECT_EQ(read.checks[2].status, Status::NotRun);

    results::Class graded{"class.zip", "0123abcd", {}};
    results::Student student;
    student.name = "Zoë <b>";
    student.identifier = "Participant 7";
    student.step = 2;
    student.verdict = Status::NotYet;
    student.seconds = 11.2;
    student.firstNotDone = run.checks[1];
    student.checks = run.checks;
    graded.students.push_back(student);
    const results::Class back = results::classFromJson(results::toJson(graded));
    ASSERT_EQ(back.students.size(), 1U);
    EXPECT_EQ(back.students[0].name, "Zoë <b>");
    EXPECT_EQ(back.students[0].seconds, 11.2);
    ASSERT_TRUE(back.students[0].firstNotDone);
    EXPECT_EQ(back.students[0].firstNotDone->lookedFor, "the rotor");
}

// Every file starts with its version, and a reader refuses any other.
TEST(ResultsFormat, SaysItsVersionAndRefusesAnother)
{
    const nlohmann::ordered_json written = nlohmann::ordered_json::parse(results::toJson(aRun()));
    EXPECT_EQ(written.begin().key(), "version");
    EXPECT_EQ(written["version"], results::kVersion);
    nlohmann::ordered_json other = written;
    other["version"] = results::kVersion + 1;
    EXPECT_THROW(results::runFromJson(other.dump()), std::runtime_error);
    other.erase("version");
    EXPECT_THROW(results::runFromJson(other.dump()), std::runtime_error);
    EXPECT_THROW(results::runFromJson("{\"cut\": "), std::runtime_error);
}

// A student whose program and compiler speak Windows-1250: the file is
// valid UTF-8, each stray byte a U+FFFD, and reads back so.
TEST(ResultsFormat, IsValidUtf8WhateverAStudentsProgramSaid)
{
    results::Run run = aRun();
    run.checks[1].message = kWindows1250;
    const std::string written = results::toJson(run);
    EXPECT_TRUE(isValidUtf8(written));
    EXPECT_EQ(results::runFromJson(written).checks[1].message, text::validUtf8(kWindows1250));
}

// GoogleTest 1.12's report, as its judges write it: each byte of a
// character beyond ASCII escaped on its own.
const char* const kReport = R"({
  "tests": 6, "failures": 3, "testsuites": [
    {"name": "StepWindowTest", "testsuite": [
      {"name": "Passes", "status": "RUN", "result": "COMPLETED", "classname": "StepWindowTest"},
      {"name": "Fails", "status": "RUN", "result": "COMPLETED", "classname": "StepWindowTest",
       "failures": [{"failure": "step_e2e_test.cpp:40\nValue of: sameAs(glutAlap)\n  Actual: false (472 pixels differ: K\u00C3\u00B6r)\nExpected: true", "type": ""}]},
      {"name": "Throws", "status": "RUN", "result": "COMPLETED", "classname": "StepWindowTest",
       "failures": [{"failure": "unknown file\nC++ exception with description \"no X server answered\" thrown in SetUp().", "type": ""}]}
    ]},
    {"name": "Shapes/ModelTest", "testsuite": [
      {"name": "Ended/0", "status": "RUN", "result": "COMPLETED", "classname": "Shapes/ModelTest",
       "failures": [{"failure": "fixture.cpp:258\nthe program under test has ended, with status 139\n\nWin\u00F5", "type": ""}]},
      {"name": "AfterTheFailure/1", "status": "RUN", "result": "SKIPPED", "classname": "Shapes/ModelTest"},
      {"name": "Disabled", "status": "NOTRUN", "result": "SUPPRESSED", "classname": "Shapes/ModelTest"}
    ]}
  ]
})";

TEST(CheckReport, VerdictsAreReadFromGoogleTestsReport)
{
    const std::vector<steps::TestResult> tests = steps::readReport(kReport);
    ASSERT_EQ(tests.size(), 4U) << "the skipped test after a failure was not run; the disabled one is not there";
    const struct {
        const char* test;
        Status status;
        std::string saw;
    } rows[] = {
        {"StepWindowTest.Passes", Status::Done, ""},
        {"StepWindowTest.Fails", Status::NotYet, "472 pixels differ: Kör\n"},
        {"StepWindowTest.Throws", Status::CouldNotCheck, "no X server answered\n"},
        {"Shapes/ModelTest.Ended/0", Status::NotYet, "the program under test has ended, with status 139\nWin\xF5\n"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(tests[i].test, rows[i].test);
        EXPECT_EQ(tests[i].status, rows[i].status) << rows[i].test;
        EXPECT_EQ(tests[i].saw, rows[i].saw) << rows[i].test;
    }
    // A test that skipped itself, with nothing failed before it, could not check.
    const std::string skipped = R"({"testsuites": [{"name": "A", "testsuite": [
        {"name": "Skips", "status": "RUN", "result": "SKIPPED"}]}]})";
    ASSERT_EQ(steps::readReport(skipped).size(), 1U);
    EXPECT_EQ(steps::readReport(skipped)[0].status, Status::CouldNotCheck);
    EXPECT_THROW(steps::readReport("[ RUN      ] A.B"), support::Failure) << "console text is no report";
}

// What step 2's program gets from step 3's checks (make test's
// steps.2-band.not-yet-3 writes it), as the golden file has it.
TEST(GoldenStep, StepTwosProgramAtStepThree)
{
    ASSERT_TRUE(fs::exists(GOLDEN_STEP_RUN)) << GOLDEN_STEP_RUN << " is missing: steps.2-band.not-yet-3 writes it";
    const std::string written = readAll(GOLDEN_STEP_RUN);
    EXPECT_TRUE(isValidUtf8(written));
    expectGolden(written, "step-2-band.not-yet-3.json");
}

} // namespace
} // namespace grade_test
