// ---------------------------------------------------------------------------
// Running checks: each its judge with a filter, read from GoogleTest's JSON
// report; and the order they run in.
// ---------------------------------------------------------------------------
#include "run_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "child.h"
#include "failure.h"

namespace steps {

namespace fs = std::filesystem;
using results::Status;

namespace {

using Json = nlohmann::json;

const char* programOf(Judge judge)
{
    switch (judge) {
    case Judge::Steps:
        return STEP_TESTS;
    case Judge::EndToEnd:
        return E2E_TESTS;
    case Judge::Pace:
        return PACE_TESTS;
    case Judge::Desktops:
        return DESKTOP_TESTS;
    }
    return "";
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A line of a test's failure as the learner wants it: what the check said,
// without how GoogleTest frames a false condition ("Value of: ...",
// "Actual: false (why)", "Expected: true") or a check that could not go on
// ("C++ exception with description "why" thrown in SetUp().").
std::string readable(const std::string& line)
{
    const std::string actual = "  Actual: false (";
    if (line.rfind(actual, 0) == 0 && endsWith(line, ")")) {
        return line.substr(actual.size(), line.size() - actual.size() - 1) + "\n";
    }
    const std::string exception = "C++ exception with description \"";
    const std::size_t thrown = line.rfind("\" thrown in ");
    if (line.rfind(exception, 0) == 0 && thrown != std::string::npos && thrown >= exception.size()) {
        return line.substr(exception.size(), thrown - exception.size()) + "\n";
    }
    const bool framing = line.rfind("Value of: ", 0) == 0 || line == "  Actual: false" || line == "Expected: true" ||
                         line == "  Actual: true" || line == "Expected: false" || line == "Failed" || line.empty() ||
                         line.rfind("apitrace: ", 0) == 0;
    return framing ? "" : line + "\n";
}

// GoogleTest 1.12 writes each byte of a non-ASCII character as a code point
// of its own ("\u00C3\u00A9" for é); such a string's code points are the
// bytes that were written.
std::string bytesOf(const std::string& text)
{
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead >= 0xC2 && lead <= 0xC3 && at + 1 < text.size()) {
            bytes += static_cast<char>(((lead & 0x03U) << 6) | (static_cast<unsigned char>(text[++at]) & 0x3FU));
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

// Whether a report holds such an escape of a byte from 0x80 to 0xFF
// ("\u0080" to "\u00FF"), which GoogleTest 1.12 writes and later ones do not.
bool hasByteEscape(const std::string& report)
{
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    for (std::size_t at = report.find("\\u00"); at != std::string::npos; at = report.find("\\u00", at + 1)) {
        if (at + 6 <= report.size() && isHex(report[at + 4]) && !(report[at + 4] >= '0' && report[at + 4] <= '7') &&
            isHex(report[at + 5])) {
            return true;
        }
    }
    return false;
}

// What a test's failures say, from the report's text of each.
TestResult judged(const std::string& test, const Json& failures, bool escapedBytes)
{
    TestResult result{test, Status::NotYet, ""};
    std::string raw;
    for (const Json& failure : failures) {
        std::string text = failure.value("failure", "");
        text = escapedBytes ? bytesOf(text) : text;
        // Its first line says where in the test's code it failed.
        raw += text.substr(std::min(text.size(), text.find('\n') + 1)) + "\n";
    }
    std::istringstream lines(raw);
    for (std::string line; std::getline(lines, line);) {
        result.saw += readable(line);
    }
    // A failure because something threw is the learner's doing only if their
    // program ended under the test (the fixture then says so); and with no
    // sandbox for the program, nothing of it ran.
    const bool threw =
        raw.find("C++ exception") != std::string::npos || raw.find("exception thrown") != std::string::npos;
    const bool ended = raw.find("the program under test has ended") != std::string::npos;
    const bool unsandboxed = raw.find("cannot make the sandbox") != std::string::npos;
    if ((threw && !ended) || unsandboxed) {
        result.status = Status::CouldNotCheck;
    }
    return result;
}

// The checks' own reports, a file each, numbered in the order they start.
std::atomic<int> reportsMade{0};

std::vector<TestResult> runOnce(const Check& check, const Step& step, const std::string& program,
                                const std::string& display, const How& how)
{
    const fs::path reports = how.work / "checks" / "reports";
    fs::create_directories(reports);
    const fs::path report = reports / (std::to_string(++reportsMade) + ".json");
    std::error_code error;
    fs::remove(report, error);

    support::ChildOptions options;
    // Beside other programs' checks, one that counts no frames gives way.
    if (how.lane && !countsFrames(check)) {
        options.command = {"nice", "-n", "10"};
    }
    // A check's first failure is enough to act on, and the rest of its rows
    // would often fail the same way, each after its own wait.
    options.command.insert(options.command.end(),
                           {programOf(check.judge), std::string("--gtest_filter=") + check.filter, "--gtest_color=no",
                            "--gtest_fail_fast", "--gtest_output=json:" + report.string()});
    // The X server is this run's choice, not the test run's that may have
    // started it (make test hands a test one, tests/support/child.cpp): the
    // resources ctest handed this run stay with it.
    options.environment = {"GLUT_ALAP_BINARY=" + program, std::string("GLUT_ALAP_FIRST_FRAME=") + step.firstFrame,
                           "DISPLAY=" + display, "GLUT_ALAP_WORK_DIR=" + (how.work / "checks").string(),
                           "CTEST_RESOURCE_GROUP_COUNT"};
    if (!how.sandbox.empty()) {
        options.environment.push_back("GLUT_ALAP_SANDBOX=" + how.sandbox);
    }
    if (countsFrames(check)) {
        // On an X server of its own, in the machine's turn (tests/e2e/fixture.cpp).
        options.environment.emplace_back("GLUT_ALAP_COUNTS_FRAMES=1");
    }
    support::Child child(options);
    child.readToEnd(300000);
    const std::optional<int> status = child.waitForExit(10000);

    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) {
        return {TestResult{check.filter, Status::CouldNotCheck,
                           "the check's own program ended before it wrote its report" +
                               (status ? ", with status " + std::to_string(*status) +
                                             (*status > 128 ? " (signal " + std::to_string(*status - 128) + ")" : "")
                                       : std::string()) +
                               "; standard error: " + child.errors()}};
    }
    std::vector<TestResult> tests = readReport(text);
    if (tests.empty()) {
        return {TestResult{check.filter, Status::CouldNotCheck,
                           "no test of " + fs::path(programOf(check.judge)).filename().string() + " matched " +
                               check.filter + "; standard error: " + child.errors()}};
    }
    return tests;
}

// A check run, its judge's failures to run turned into results.
std::vector<TestResult> checkedOnce(const Check& check, const Step& step, const std::string& program,
                                    const std::string& display, const How& how)
{
    try {
        return runOnce(check, step, program, display, how);
    } catch (const support::Failure& failure) {
        return {TestResult{check.filter, Status::CouldNotCheck, failure.what()}};
    }
}

using Work = std::vector<std::pair<const Step*, const Check*>>;

} // namespace

std::vector<TestResult> readReport(const std::string& report)
{
    Json json;
    try {
        json = Json::parse(report);
    } catch (const Json::exception& failure) {
        throw support::Failure(std::string("GoogleTest's report is not JSON: ") + failure.what());
    }
    const bool escapedBytes = hasByteEscape(report);
    std::vector<TestResult> tests;
    bool failedBefore = false;
    try {
        for (const Json& suite : json.at("testsuites")) {
            for (const Json& test : suite.at("testsuite")) {
                const std::string name = suite.at("name").get<std::string>() + "." + test.at("name").get<std::string>();
                if (test.value("status", "") == "NOTRUN") {
                    continue; // disabled
                }
                if (test.contains("failures")) {
                    tests.push_back(judged(name, test.at("failures"), escapedBytes));
                    failedBefore = true;
                } else if (test.value("result", "") == "SKIPPED") {
                    // After a failure, --gtest_fail_fast skips the rest: they were not run.
                    if (!failedBefore) {
                        tests.push_back({name, Status::CouldNotCheck,
                                         "the test skipped itself, and GoogleTest's report gives no reason\n"});
                    }
                } else {
                    tests.push_back({name, Status::Done, ""});
                }
            }
        }
    } catch (const Json::exception& failure) {
        throw support::Failure(std::string("GoogleTest's report is not as GoogleTest writes it: ") + failure.what());
    }
    return tests;
}

std::vector<TestResult> runCheck(const Check& check, const Step& step, const std::string& program,
                                 const std::string& display, const How& how)
{
    std::vector<TestResult> tests = checkedOnce(check, step, program, display, how);
    const bool couldNotCheck =
        std::any_of(tests.begin(), tests.end(), [](const TestResult& t) { return t.status == Status::CouldNotCheck; });
    return couldNotCheck ? checkedOnce(check, step, program, display, how) : tests;
}

Outcome outcomeOf(const std::vector<TestResult>& tests)
{
    Outcome outcome;
    for (const TestResult& test : tests) {
        if (test.status != Status::Done) {
            outcome.status = outcome.status == Status::NotYet ? outcome.status : test.status;
            outcome.saw += (outcome.saw.empty() ? "" : "\n") + test.test + ":\n" + test.saw;
        }
    }
    return outcome;
}

bool sawNoWindow(const std::vector<TestResult>& tests)
{
    return outcomeOf(tests).saw.find("no window titled exactly") != std::string::npos;
}

std::vector<std::string> Displays::get(std::size_t wanted)
{
    std::vector<std::string> displays = {std::getenv("DISPLAY")};
    if (wanted > 1) {
        if (!second_) {
            second_ = std::make_unique<support::PrivateXServer>("1280x1024x24");
        }
        displays.push_back(second_->display());
    }
    return displays;
}

void runSideBySide(const std::vector<const Step*>& steps, const std::string& program, Displays& servers, Said& said,
                   const How& how)
{
    Work work;
    for (const Step* step : steps) {
        for (const Check& check : step->checks) {
            if (!countsFrames(check) && said.find(&check) == said.end()) {
                work.emplace_back(step, &check);
            }
        }
    }
    std::mutex guard;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> lanes;
    for (const std::string& display : servers.get(work.size())) {
        lanes.emplace_back([&, display] {
            for (std::size_t i = next++; i < work.size(); i = next++) {
                std::vector<TestResult> tests = runCheck(*work[i].second, *work[i].first, program, display, how);
                const std::lock_guard<std::mutex> lock(guard);
                said[work[i].second] = std::move(tests);
            }
        });
    }
    for (std::thread& lane : lanes) {
        lane.join();
    }
}

void runFirst(const Step& step, const Check& check, const std::string& program, Said& said, const How& how)
{
    said[&check] = runCheck(check, step, program, std::getenv("DISPLAY"), how);
}

void runInOrder(const std::vector<const Step*>& steps, const std::string& program, Displays& servers, Said& said,
                const How& how)
{
    Work work;
    for (const Step* step : steps) {
        for (const Check& check : step->checks) {
            if (said.find(&check) == said.end()) {
                work.emplace_back(step, &check);
            }
        }
    }
    std::mutex guard;
    std::size_t next = 0;
    int notDoneAt = std::numeric_limits<int>::max();
    std::vector<std::thread> lanes;
    for (const std::string& display : servers.get(work.size())) {
        lanes.emplace_back([&, display] {
            for (;;) {
                std::pair<const Step*, const Check*> item;
                {
                    const std::lock_guard<std::mutex> lock(guard);
                    if (next == work.size() || work[next].first->number > notDoneAt) {
                        return;
                    }
                    item = work[next++];
                }
                std::vector<TestResult> tests = runCheck(*item.second, *item.first, program, display, how);
                const std::lock_guard<std::mutex> lock(guard);
                if (outcomeOf(tests).status != Status::Done) {
                    notDoneAt = std::min(notDoneAt, item.first->number);
                }
                said[item.second] = std::move(tests);
            }
        });
    }
    for (std::thread& lane : lanes) {
        lane.join();
    }
}

} // namespace steps
