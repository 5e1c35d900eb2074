// ---------------------------------------------------------------------------
// Running checks on a learner's program: a check runs its judge, one of
// glut-alap's own test programs, with the learner's program in glut-alap's
// place, and reads how each test ended from GoogleTest's own JSON report
// (--gtest_output=json); several checks run two at a time, on two X
// servers, or in the order of the steps.
// ---------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "results.h"
#include "steps.h"
#include "x_server.h"

namespace steps {

// How the checks of this run are made.
struct How {
    std::string sandbox;        // the sandbox to run the program in, or "" for none
    bool lane = false;          // beside other programs' checks (make grade): those that count no frames give way
    std::filesystem::path work; // the program's work folder: the checks' files go to its checks/
};

// What one test of a check said.
struct TestResult {
    std::string test;
    results::Status status = results::Status::Done;
    std::string saw; // its failures, in words
};

// The tests of GoogleTest's JSON report, in the order they ran, each with
// its status: done, not yet (it failed), or could not check (it threw
// without the program having ended, it found no sandbox, it skipped itself).
// A test skipped after one that failed was not run (--gtest_fail_fast) and
// is left out. Throws support::Failure for a text that is not such a report.
std::vector<TestResult> readReport(const std::string& report);

// A check run on the program on an X server; one that could not check is
// run once more, as what stopped it was not the program's doing and may not
// stop it again (a check's own program that a busy machine saw end, say).
std::vector<TestResult> runCheck(const Check& check, const Step& step, const std::string& program,
                                 const std::string& display, const How& how);

// What a check's tests come to: the worst status, and what the failing ones saw.
struct Outcome {
    results::Status status = results::Status::Done;
    std::string saw;
};
Outcome outcomeOf(const std::vector<TestResult>& tests);

// Whether the check found no window of the program's at all (every other
// check of its window would say the same).
bool sawNoWindow(const std::vector<TestResult>& tests);

// What the checks said, by check.
using Said = std::map<const Check*, std::vector<TestResult>>;

// The X servers the checks run on: DISPLAY's, and a second of its own from
// the first time two are wanted.
class Displays {
public:
    std::vector<std::string> get(std::size_t wanted);

private:
    std::unique_ptr<support::PrivateXServer> second_;
};

// The checks of these steps that count no frames, not run yet, run two at
// a time, each on an X server of its own.
void runSideBySide(const std::vector<const Step*>& steps, const std::string& program, Displays& servers, Said& said,
                   const How& how);

// These checks alone (the window, looked for before anything else).
void runFirst(const Step& step, const Check& check, const std::string& program, Said& said, const How& how);

// Every check of these steps not run yet, in the order of the steps, two at
// a time (those that count frames take the machine's turn,
// tests/e2e/fixture.cpp); none of a step after one with a check not done is
// started.
void runInOrder(const std::vector<const Step*>& steps, const std::string& program, Displays& servers, Said& said,
                const How& how);

} // namespace steps
