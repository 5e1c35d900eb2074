// ---------------------------------------------------------------------------
// The checks of the nine steps in which a learner writes the program from an
// empty file (docs/learn/steps), run by `make step N=<k>`:
//   step_checks STEP [--dir DIR] [--work DIR] [--only] [--expect done|not-yet]
//               [--sandbox] [--in-order] [--lane] [--json FILE] [--summary FILE] [--build-only]
// STEP is a step's number (1 to 9) or its name. The learner's program is
// every .cpp file in DIR and below (the repository's my-program/ unless
// said otherwise), built into the work folder (build_program.h). The
// checks of steps 1 to STEP (steps.cpp) are run on it (--only: STEP's
// alone), each by running its judge, one of glut-alap's own test programs,
// with the learner's program in glut-alap's place (run_check.h). Those
// that count no frames against the clock run two at a time, on two X
// servers, and the two that do run after them, alone. What they said is
// printed step by step; a step with something not yet done ends the run.
//
// It prints [done] or [not yet] for each check and one verdict line, and
// exits 0 for done, 1 for not yet and 2 for could not check: what stopped
// a check was not the learner's doing (no X server, a missing tool, a check
// that broke). With --expect (make test, on the steps' own solutions) it
// exits 0 if the verdict is the one expected and every check could check,
// 1 otherwise.
//
// make grade checks a class's programs with it, each program:
//   --sandbox   compiled and run in the sandbox (teaching/sandbox)
//   --in-order  the window looked for before anything else, then every check
//               in the order of the steps, two at a time, none started after
//               a step with a check not done
//   --lane      beside other programs' checks: those that count no frames
//               give way (niceness 10), those that do take the machine's turn
//   --json      every check's verdict written to FILE in the results format
//               (teaching/results, docs/teaching.md), --summary as a Markdown
//               table added to FILE
//   --build-only  the program built, and no check run (make grade builds
//               one student's program while another's are checked)
// ---------------------------------------------------------------------------
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "build_program.h"
#include "failure.h"
#include "results.h"
#include "run_check.h"
#include "steps.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;
using results::Status;
using steps::Check;
using steps::Step;

// Lines after the first indented to stand under the first, so that a
// message reads as one block.
std::string indented(const std::string& text, int by)
{
    std::string out;
    const std::string trimmed = text.substr(0, text.find_last_not_of(" \n") + 1);
    for (const char c : trimmed) {
        out += c == '\n' ? "\n" + std::string(static_cast<std::size_t>(by), ' ') : std::string(1, c);
    }
    return out;
}

// Prints what each of a step's checks said (running those not run yet);
// the step's verdict.
Status printStep(const Step& step, const std::string& program, steps::Said& said, const steps::How& how)
{
    std::cout << "\nstep " << step.number << ", " << step.name << ": " << step.adds << "\n";
    Status verdict = Status::Done;
    for (const Check& check : step.checks) {
        if (said.find(&check) == said.end()) {
            steps::runFirst(step, check, program, said, how);
        }
        const std::vector<steps::TestResult>& tests = said[&check];
        const steps::Outcome outcome = steps::outcomeOf(tests);
        if (steps::sawNoWindow(tests)) {
            // Every other check of the program's window would say the same.
            std::cout << "  [not yet] looked for: a window titled \"GLUT Alap\"\n             saw: "
                      << indented(tests.front().saw, 19) << "\n";
            return Status::NotYet;
        }
        if (outcome.status == Status::Done) {
            std::cout << "  [done] " << indented(check.lookedFor, 9) << "\n";
        } else {
            std::cout << (outcome.status == Status::NotYet ? "  [not yet] looked for: "
                                                           : "  [could not check] looked for: ")
                      << indented(check.lookedFor, 14) << "\n             saw: " << indented(outcome.saw, 19) << "\n";
        }
        verdict = verdict == Status::NotYet ? verdict : (outcome.status == Status::Done ? verdict : outcome.status);
    }
    return verdict;
}

// The folders where a check saved the learner's picture and glut-alap's
// ("both pictures are in DIR").
std::vector<std::string> picturesIn(const std::string& saw)
{
    std::vector<std::string> dirs;
    const std::string words = "both pictures are in ";
    for (std::size_t at = saw.find(words); at != std::string::npos; at = saw.find(words, at)) {
        at += words.size();
        const std::size_t end = std::min(saw.find_first_of(" \t\n\r\f\v", at), saw.size());
        if (end > at) {
            dirs.push_back(saw.substr(at, end - at));
        }
    }
    return dirs;
}

// Every check of steps 1 to `wanted` (or of that step alone), and the build
// before them, with what it said; `step`: the highest step whose checks,
// and every earlier step's, are all done.
results::Run runOf(const steps::Build& build, const steps::Said& said, const Step& wanted, bool only, Status verdict,
                   const std::string& why)
{
    results::Run run;
    run.checkedUpTo = wanted.number;
    run.verdict = verdict;
    run.message = why;
    run.checks.push_back({1,
                          "compiles",
                          "every .cpp file compiled and linked as glut-alap is, as C++17 with GL and GLUT",
                          build.verdict,
                          build.verdict == Status::Done ? "" : build.message,
                          {}});
    int reached = build.verdict == Status::Done ? 0 : -1;
    for (const Step& step : steps::all()) {
        if (step.number > wanted.number || (only && step.number != wanted.number)) {
            continue;
        }
        bool stepDone = true;
        for (const Check& check : step.checks) {
            results::Check entry{step.number, check.filter, check.lookedFor, Status::NotRun, "", {}};
            const auto found = said.find(&check);
            if (found == said.end()) {
                entry.message = "not run: an earlier step is not done";
                stepDone = false;
            } else {
                const steps::Outcome outcome = steps::outcomeOf(found->second);
                entry.status = outcome.status;
                entry.message = outcome.saw;
                for (const std::string& dir : picturesIn(outcome.saw)) {
                    entry.pictures.push_back({dir + "/yours.png", dir + "/glut-alap.png"});
                }
                stepDone = stepDone && outcome.status == Status::Done;
            }
            run.checks.push_back(entry);
        }
        if (stepDone && reached == step.number - 1) {
            reached = step.number;
        }
    }
    if (!only) {
        run.step = std::max(reached, 0);
    }
    return run;
}

// The run as a table for a forge's job summary ($GITHUB_STEP_SUMMARY).
std::string summary(const results::Run& run)
{
    std::ostringstream out;
    out << "## glut-alap's checks: " << (run.step ? "step " + std::to_string(*run.step) + " of 9 done, " : "")
        << results::nameOf(run.verdict)
        << "\n\n| step | looked for | verdict | what the check saw |\n|---|---|---|---|\n";
    for (const results::Check& check : run.checks) {
        out << "| " << check.step << " | " << text::markdownCell(check.lookedFor) << " | "
            << results::nameOf(check.status) << " | " << text::markdownCell(check.message) << " |\n";
    }
    return out.str();
}

int usage()
{
    std::cerr << "usage: step_checks STEP [--dir DIR] [--work DIR] [--only] [--expect done|not-yet]\n"
                 "                   [--sandbox] [--in-order] [--lane] [--json FILE] [--summary FILE] [--build-only]\n"
                 "STEP is 1 to 9, or one of:";
    for (const Step& step : steps::all()) {
        std::cerr << " " << step.name;
    }
    std::cerr << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage();
    }
    const Step* const wanted = steps::find(argv[1]);
    fs::path dir = STEP_DEFAULT_DIR;
    steps::How how;
    how.work = STEP_WORK_DIR;
    bool only = false;
    bool inOrder = false;
    bool buildOnly = false;
    std::string jsonFile;
    std::string summaryFile;
    std::optional<Status> expected;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--dir" && hasValue) {
            dir = argv[++i];
        } else if (option == "--work" && hasValue) {
            how.work = argv[++i];
        } else if (option == "--only") {
            only = true;
        } else if (option == "--sandbox") {
            how.sandbox = SANDBOX;
        } else if (option == "--in-order") {
            inOrder = true;
        } else if (option == "--build-only") {
            buildOnly = true;
        } else if (option == "--lane") {
            how.lane = true;
        } else if (option == "--json" && hasValue) {
            jsonFile = argv[++i];
        } else if (option == "--summary" && hasValue) {
            summaryFile = argv[++i];
        } else if (option == "--expect" && hasValue &&
                   (std::string(argv[i + 1]) == "done" || std::string(argv[i + 1]) == "not-yet")) {
            expected = std::string(argv[++i]) == "done" ? Status::Done : Status::NotYet;
        } else {
            return usage();
        }
    }
    if (wanted == nullptr) {
        std::cerr << "step_checks: no step \"" << argv[1] << "\"\n";
        return usage();
    }
    how.work = fs::absolute(how.work);

    std::cout << "Your program: every .cpp file in " << fs::absolute(dir).lexically_normal().string() << "\n";
    Status verdict = Status::Done;
    std::string why;
    const steps::Build build = steps::buildProgram(fs::absolute(dir), how.work, how.sandbox);
    if (buildOnly) {
        std::cout << (build.verdict == Status::Done ? "built: " : "not built: ") << build.message << "\n";
        return build.verdict == Status::Done ? 0 : 1;
    }
    steps::Said said;
    if (build.verdict != Status::Done) {
        verdict = build.verdict;
        why = build.message;
        std::cout << (verdict == Status::NotYet ? "[not yet] " : "[could not check] ") << indented(why, 2) << "\n";
    } else if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        verdict = Status::CouldNotCheck;
        why = "no X server to run the program on: DISPLAY is not set (make step starts one)";
        std::cout << "[could not check] " << why << "\n";
    } else {
        std::vector<const Step*> chosen;
        for (const Step& step : steps::all()) {
            if (step.number <= wanted->number && (!only || step.number == wanted->number)) {
                chosen.push_back(&step);
            }
        }
        try {
            steps::Displays servers;
            // All the checks that count no frames first, side by side; or,
            // in order, the window before anything else, then every check
            // in the order of the steps, none after a step not done.
            if (inOrder && !chosen.empty() && chosen.front()->number == 1) {
                const Check& window = chosen.front()->checks.front();
                steps::runFirst(*chosen.front(), window, build.message, said, how);
                if (!steps::sawNoWindow(said[&window])) {
                    steps::runInOrder(chosen, build.message, servers, said, how);
                }
            }
            if (!inOrder && chosen.size() > 1) {
                steps::runSideBySide(chosen, build.message, servers, said, how);
            }
            for (const Step* step : chosen) {
                verdict = printStep(*step, build.message, said, how);
                if (verdict != Status::Done) {
                    if (step->number + 1 == wanted->number) {
                        std::cout << "\nStep " << wanted->number << " was not checked: step " << step->number
                                  << " comes first.\n";
                    } else if (step->number < wanted->number) {
                        std::cout << "\nSteps " << step->number + 1 << " to " << wanted->number
                                  << " were not checked: step " << step->number << " comes first.\n";
                    }
                    break;
                }
            }
        } catch (const support::Failure& failure) {
            std::cout << "[could not check] " << indented(failure.what(), 2) << "\n";
            verdict = Status::CouldNotCheck;
            why = failure.what();
        }
    }

    std::cout << "\nstep " << wanted->number << " (" << wanted->name << "): " << results::nameOf(verdict) << "\n";
    const results::Run run = runOf(build, said, *wanted, only, verdict, why);
    if (!jsonFile.empty()) {
        std::ofstream(jsonFile) << results::toJson(run);
    }
    if (!summaryFile.empty()) {
        std::ofstream(summaryFile, std::ios::app) << summary(run);
    }
    if (expected) {
        // The verdict expected, and from checks that all could check: one
        // that could not is a fault of the checks, whatever the verdict.
        const bool allChecked = std::none_of(run.checks.begin(), run.checks.end(), [](const results::Check& check) {
            return check.status == Status::CouldNotCheck;
        });
        if (!allChecked) {
            std::cout << "\n--expect: a check could not check, which is no verdict on the program\n";
        }
        return verdict == *expected && allChecked ? 0 : 1;
    }
    return verdict == Status::Done ? 0 : verdict == Status::NotYet ? 1 : 2;
}
