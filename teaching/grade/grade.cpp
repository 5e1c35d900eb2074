// ---------------------------------------------------------------------------
// make grade: a whole class's programs judged by the steps' checks.
//   grade CLASS [--out DIR] [--jobs N]
// CLASS is Moodle's "Download all submissions", a folder or its zip (see
// class.h). Each student's program goes through step_checks 9 as make step
// runs it, but in the sandbox, one step at a time (none after the first
// not done), on X servers of its own; JOBS students at once (the cores,
// unless said). What each check said goes to DIR (build/grade/<class>
// unless said): grades.csv, results.json and report.html (report.h).
// A program unchanged since the last run into the same DIR, judged by the
// same checks, is not checked again.
// It exits 0 when every student got a verdict (done or not yet), 1 when
// some could not be checked, and 2 when the class cannot be read or the
// sandbox cannot be made on this machine (preflight.h), before any student.
// ---------------------------------------------------------------------------
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "child.h"
#include "class.h"
#include "failure.h"
#include "preflight.h"
#include "report.h"
#include "results.h"
#include "worksheet.h"
#include "zip_file.h"

namespace {

namespace fs = std::filesystem;
using grade::Student;
using results::Status;

// The programs whose change means every program must be checked again.
std::string checksVersion()
{
    std::string digest;
    std::istringstream programs(GRADE_CHECK_PROGRAMS);
    for (std::string program; std::getline(programs, program, '|');) {
        digest = grade::digestOfFile(program, digest);
    }
    return digest;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// What a student gets when their checks could not run at all.
results::Run couldNotCheck(const std::string& why)
{
    results::Run run;
    run.verdict = Status::CouldNotCheck;
    run.message = why;
    return run;
}

// A message with the student's folders on this machine left out: "main.cpp:3:1"
// for the compiler, "checks/pictures/..." for a picture.
std::string withoutFolders(std::string text, const fs::path& dir)
{
    for (const std::string& folder : {(dir / "program").string() + "/", dir.string() + "/"}) {
        for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
            text.erase(at, folder.size());
        }
    }
    return text;
}

// The student's pictures, copied from their work folder into the output
// folder, pictures/<student>/<n>/, the paths made relative to it; the
// check's message says where the copies are, and names no folder of theirs.
std::vector<results::Check> keepPictures(std::vector<results::Check> checks, const fs::path& out,
                                         const std::string& key, const fs::path& dir)
{
    int n = 0;
    for (results::Check& check : checks) {
        for (results::Pictures& pair : check.pictures) {
            const fs::path folder = fs::path("pictures") / key / std::to_string(++n);
            std::error_code error;
            fs::create_directories(out / folder, error);
            fs::copy_file(pair.yours, out / folder / "yours.png", fs::copy_options::overwrite_existing, error);
            fs::copy_file(pair.glutAlap, out / folder / "glut-alap.png", fs::copy_options::overwrite_existing, error);
            const std::string from = fs::path(pair.yours).parent_path().string();
            for (std::size_t at = check.message.find(from); at != std::string::npos;
                 at = check.message.find(from, at)) {
                check.message.replace(at, from.size(), folder.string());
            }
            pair = {(folder / "yours.png").string(), (folder / "glut-alap.png").string()};
        }
        check.message = withoutFolders(check.message, dir);
    }
    return checks;
}

// One student's result, as results.json holds it.
results::Student resultOf(const Student& student, const results::Run& run, double seconds, bool unchanged,
                          const std::string& note, const fs::path& out, const fs::path& dir)
{
    results::Student result;
    result.name = student.name;
    for (const fs::path& folder : student.folders) {
        result.folder += (result.folder.empty() ? "" : " + ") + folder.filename().string();
    }
    result.folder = result.folder.empty() ? student.folderName : result.folder;
    result.number = student.number;
    result.identifier = student.number.empty() ? "" : "Participant " + student.number;
    if (run.verdict != Status::CouldNotCheck) {
        result.step = run.step.value_or(0);
    }
    result.verdict = run.verdict;
    result.seconds = static_cast<double>(static_cast<long>(seconds * 10)) / 10;
    result.unchanged = unchanged;
    result.note = note;
    result.checks = keepPictures(run.checks, out, student.key, dir);
    for (const results::Check& check : result.checks) {
        if (check.status != Status::Done) {
            result.firstNotDone = check;
            result.firstNotDone->pictures.clear();
            break;
        }
    }
    if (!result.firstNotDone && run.verdict != Status::Done) {
        result.firstNotDone = results::Check{1, "", "", run.verdict, withoutFolders(run.message, dir), {}};
    }
    return result;
}

// What the report says of how the student's folders were read, or "".
std::string aboutTheFolders(const Student& student)
{
    std::string said;
    if (!student.moodle) {
        said = "The folder is not named as Moodle names a student's (<Full Name>_<number>_assignsubmission_file): "
               "it is taken for a student of its name.";
    }
    for (const std::string& what : student.besides) {
        said += (said.empty() ? "" : " ") + std::string("Moodle gave their ") + what +
                " too; it is no part of the program, and was left out of it.";
    }
    return said;
}

// A student's program made ready for the checks: copied and unpacked, its
// digest against the last run's, and, where it changed, compiled.
struct Ready {
    std::string note;   // what was left out of the folder, or could not be unpacked
    std::string digest; // of the program and the checks
    bool unchanged = false;
};

// The student's checks, or their build alone (--build-only), as step_checks
// runs them for make grade: in an IPC namespace of their own, which the
// sandbox asks for and makes (sandbox.cpp), with their X servers. The
// sandbox runs as the user of the lane (root only).
support::ChildOptions stepChecks(const fs::path& dir, const std::vector<std::string>& how, int lane, bool onX)
{
    support::ChildOptions options;
    options.command = {SANDBOX, "--ipc-namespace", "--"};
    if (onX) {
        options.command.emplace_back(WITH_XVFB);
    }
    options.command.insert(options.command.end(), {STEP_CHECKS, "9", "--dir", (dir / "program").string(), "--work",
                                                   (dir / "work").string(), "--sandbox"});
    options.command.insert(options.command.end(), how.begin(), how.end());
    // Each student's X servers are their own, never a test run's (make test
    // hands its tests one, tests/support/child.cpp).
    options.environment = {"XDG_CACHE_HOME=" + (dir / "cache").string(),
                           "GLUT_ALAP_SANDBOX_UID=" + std::to_string(62000 + lane), "CTEST_RESOURCE_GROUP_COUNT"};
    options.output = support::Stream::LogFile;
    options.errors = support::Stream::LogFile;
    return options;
}

Ready makeReady(const Student& student, const fs::path& out, const std::string& version, int lane)
{
    const fs::path dir = out / ".work" / student.key;
    fs::create_directories(dir);
    Ready ready;
    try {
        ready.note = grade::prepare(student, dir / "program", SANDBOX);
        ready.note = aboutTheFolders(student) + (ready.note.empty() ? "" : " ") + ready.note;
    } catch (const std::exception& failure) {
        ready.note = failure.what();
    }
    ready.digest = grade::digestOfFolder(dir / "program") + version;
    ready.unchanged = readFile(dir / "digest.txt") == ready.digest && fs::exists(dir / "checks.json");
    if (!ready.unchanged) {
        std::error_code error;
        fs::remove(dir / "digest.txt", error);
        fs::remove(dir / "checks.json", error);
        fs::remove_all(dir / "work", error);
        // The compiler's turn comes before the checks': step_checks finds
        // the program built and builds it no more (or says what went wrong
        // then, when it builds it again).
        support::ChildOptions options = stepChecks(dir, {"--build-only"}, lane, false);
        options.logFile = (dir / "build.txt").string();
        fs::remove(options.logFile, error);
        try {
            support::Child build(options);
            build.waitForExit(10 * 60 * 1000);
        } catch (const support::Failure&) {
            // The checks build it themselves, and say what stops them.
        }
    }
    return ready;
}

// The last lines of a log, for a message that says why.
std::string endOf(const fs::path& log)
{
    std::string text = readFile(log);
    text = text.substr(0, text.find_last_not_of('\n') + 1);
    std::size_t at = text.size();
    for (int lines = 0; lines < 3 && at != std::string::npos && at > 0; ++lines) {
        at = text.rfind('\n', at - 1);
    }
    return text.substr(at == std::string::npos ? 0 : at + 1);
}

// Checks one student's program (or takes what the last run said, if
// nothing changed); `lane` picks the sandbox's user when run as root. A
// verdict, done or not yet, is kept for the next run; a could not check is
// not, as what stopped the checks was not the program's doing.
results::Student check(const Student& student, const Ready& ready, const fs::path& out, int lane, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const fs::path dir = out / ".work" / student.key;
    const fs::path kept = dir / "checks.json";
    const fs::path log = dir / "log.txt";
    std::string failed;
    if (!ready.unchanged) {
        try {
            support::ChildOptions options =
                stepChecks(dir, {"--in-order", "--lane", "--json", kept.string()}, lane, true);
            options.logFile = log.string();
            std::error_code error;
            fs::remove(options.logFile, error);
            support::Child checks(options);
            const std::optional<int> status = checks.waitForExit(30 * 60 * 1000);
            if (!status || *status > 2) {
                failed = "step_checks " + (status ? "ended with status " + std::to_string(*status) : "ran for 30 min");
            }
        } catch (const support::Failure& failure) {
            failed = failure.what();
        }
    }
    results::Run run;
    try {
        if (!failed.empty()) {
            throw std::runtime_error(failed);
        }
        run = results::runFromJson(readFile(kept));
    } catch (const std::exception& failure) {
        run = couldNotCheck(std::string("the checks gave no results (") + failure.what() +
                            "); the end of their log:\n" + endOf(log));
    }
    std::error_code error;
    if (!ready.unchanged && run.verdict != Status::CouldNotCheck) {
        std::ofstream(dir / "digest.txt") << ready.digest;
    } else if (run.verdict == Status::CouldNotCheck) {
        fs::remove(dir / "digest.txt", error);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return resultOf(student, run, seconds, ready.unchanged, withoutFolders(ready.note, dir), out, dir);
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// OUT/feedback.zip, for Moodle's "Upload multiple feedback files in a zip":
// a folder a student, named as the download named their files' folder
// (Moodle's import reads the number after its first "_"), holding their
// own page. What it holds, for the report.
std::string writeFeedback(const std::vector<Student>& students, const results::Class& graded, const fs::path& out)
{
    std::vector<grade::ZipEntry> pages;
    std::vector<std::string> without;
    for (std::size_t i = 0; i < students.size(); ++i) {
        if (!students[i].moodle || students[i].number.empty() || !graded.students[i].step) {
            without.push_back(students[i].name);
            continue;
        }
        pages.push_back(
            {students[i].folderName + "/glut-alap-feedback.html", grade::feedbackPage(graded.students[i], out)});
    }
    std::error_code error;
    fs::remove(out / "feedback.zip", error);
    try {
        grade::writeZip(out / "feedback.zip", pages);
    } catch (const std::exception& failure) {
        return std::string("No feedback.zip: ") + failure.what();
    }
    std::string said = "feedback.zip holds the page of each of " + std::to_string(pages.size()) +
                       (pages.size() == 1 ? " student" : " students") +
                       ", for Moodle's \"Upload multiple feedback "
                       "files in a zip\".";
    if (!without.empty()) {
        said += " None for";
        for (std::size_t i = 0; i < without.size(); ++i) {
            said += (i == 0 ? " " : ", ") + without[i];
        }
        said += ": no verdict, or no folder Moodle's import can take (one it named, with a number).";
    }
    return said;
}

std::string minutes(double seconds)
{
    const long whole = static_cast<long>(seconds);
    return whole < 60 ? std::to_string(whole) + " s"
                      : std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

int usage()
{
    std::cerr << "usage: grade CLASS [--out DIR] [--jobs N] [--worksheet CSV] [--scale GRADES]\n"
                 "CLASS: Moodle's \"Download all submissions\", a folder with a folder a student, or its zip\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage();
    }
    const fs::path given = argv[1];
    fs::path out;
    fs::path worksheetFile;
    std::string scaleText;
    int jobs = static_cast<int>(std::thread::hardware_concurrency());
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '\0';
        if (option == "--out" && hasValue) {
            out = argv[++i];
        } else if (option == "--jobs" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            jobs = std::atoi(argv[++i]);
        } else if (option == "--worksheet" && hasValue) {
            worksheetFile = argv[++i];
        } else if (option == "--scale" && hasValue) {
            scaleText = argv[++i];
        } else {
            return usage();
        }
    }
    // A worksheet or a scale that cannot be used says so now, not after the class.
    std::vector<double> scale;
    std::string worksheet;
    try {
        scale = scaleText.empty() ? std::vector<double>{} : grade::scaleFrom(scaleText);
        if (!worksheetFile.empty()) {
            worksheet = readFile(worksheetFile);
            if (worksheet.empty()) {
                throw std::runtime_error("no worksheet at " + worksheetFile.string());
            }
            grade::fillWorksheet(worksheet, results::Class{}, scale);
        }
    } catch (const std::exception& failure) {
        std::cerr << "make grade: " << (worksheetFile.empty() ? "" : worksheetFile.string() + ": ") << failure.what()
                  << "\n";
        return 2;
    }
    if (out.empty()) {
        out = fs::path(GRADE_DEFAULT_OUT) / given.filename().replace_extension("");
    }
    out = fs::absolute(out);
    // What is written for the sandbox's user to read must be readable by it.
    umask(022);
    fs::create_directories(out);

    // A class that is no class says so first; a machine where no sandbox
    // can be made, once, before any student.
    try {
        grade::isClassZip(fs::absolute(given));
    } catch (const std::exception& failure) {
        std::cerr << "make grade: " << failure.what() << "\n";
        return 2;
    }
    const grade::Sandboxes sandboxes{SANDBOX, WITH_XVFB, GRADE_COMPILER, GRADE_PROBE_PROGRAM, GRADE_SOURCE};
    const std::string cannot = grade::sandboxesCannotBeMade(sandboxes, out / ".preflight");
    if (!cannot.empty()) {
        std::cerr << "make grade: " << cannot << "\n";
        return 2;
    }

    std::vector<Student> students;
    try {
        const fs::path classFolder = grade::openClass(fs::absolute(given), out / ".class", SANDBOX);
        students = grade::studentsIn(classFolder);
    } catch (const std::exception& failure) {
        std::cerr << "make grade: " << failure.what() << "\n";
        return 2;
    }
    if (students.empty()) {
        std::cerr << "make grade: no student's folder in " << given.string()
                  << " (Moodle's download holds a folder a student, \"<Full Name>_<id>_assignsubmission_file_\")\n";
        return 2;
    }
    jobs = std::max(1, std::min(jobs, static_cast<int>(students.size())));
    std::cout << "Grading " << students.size() << " students of " << given.string() << ", " << jobs
              << " at a time; results in " << out.string() << "\n";

    const std::string version = checksVersion();
    const auto start = std::chrono::steady_clock::now();
    // One student at a time is made ready (copied, unpacked, compiled) ahead
    // of the lanes, which check them: a lane need not wait for the compiler.
    // A lane that reaches a student first makes them ready itself.
    enum class Stage { Waiting, Making, Made };
    std::vector<Stage> stage(students.size(), Stage::Waiting);
    std::vector<Ready> ready(students.size());
    std::vector<double> readySeconds(students.size(), 0);
    std::mutex guard;
    std::condition_variable made;
    const auto makeReadyNow = [&](std::size_t i, int lane) {
        const auto began = std::chrono::steady_clock::now();
        Ready done = makeReady(students[i], out, version, lane);
        const std::lock_guard<std::mutex> lock(guard);
        ready[i] = std::move(done);
        readySeconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        stage[i] = Stage::Made;
        made.notify_all();
    };
    std::atomic<bool> over{false};
    std::thread ahead([&] {
        for (std::size_t i = 0; i < students.size() && !over; ++i) {
            {
                const std::lock_guard<std::mutex> lock(guard);
                if (stage[i] != Stage::Waiting) {
                    continue;
                }
                stage[i] = Stage::Making;
            }
            makeReadyNow(i, jobs);
        }
    });
    std::vector<results::Student> graded(students.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> finished{0};
    std::mutex printing;
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < jobs; ++lane) {
        lanes.emplace_back([&, lane] {
            for (std::size_t i = next++; i < students.size(); i = next++) {
                bool mine = false;
                {
                    std::unique_lock<std::mutex> lock(guard);
                    if (stage[i] == Stage::Waiting) {
                        stage[i] = Stage::Making;
                        mine = true;
                    } else {
                        made.wait(lock, [&] { return stage[i] == Stage::Made; });
                    }
                }
                if (mine) {
                    makeReadyNow(i, lane);
                }
                graded[i] = check(students[i], ready[i], out, lane, readySeconds[i]);
                const std::lock_guard<std::mutex> lock(printing);
                std::cout << ++finished << "/" << students.size() << " " << students[i].name << ": "
                          << (graded[i].step ? "step " + std::to_string(*graded[i].step) : "could not check") << ", "
                          << minutes(graded[i].seconds)
                          << (graded[i].unchanged ? " (unchanged since the last run)" : "") << std::endl;
                if (!graded[i].step && graded[i].firstNotDone) {
                    // The grader's failure, in its own words, not the student's.
                    std::cout << "    " << firstLine(graded[i].firstNotDone->message) << std::endl;
                }
            }
        });
    }
    for (std::thread& lane : lanes) {
        lane.join();
    }
    over = true;
    ahead.join();

    const results::Class all{given.string(), version, graded};
    std::ofstream(out / "results.json") << results::toJson(all);
    std::ofstream(out / "grades.csv") << grade::gradesCsv(all);
    std::vector<std::string> notes;
    if (!worksheet.empty()) {
        const grade::FilledWorksheet filled = grade::fillWorksheet(worksheet, all, scale);
        std::ofstream(out / "grading-worksheet.csv", std::ios::binary) << filled.csv;
        std::cout << "\nThe grading worksheet: " << filled.columns << ".\n";
        for (const auto& [who, what] :
             {std::make_pair(&filled.noRow, "Graded, but on no row of the worksheet: "),
              std::make_pair(&filled.noFolder, "On the worksheet, but with no folder in the class: "),
              std::make_pair(&filled.notGraded, "On the worksheet, but not checked, their rows left as they were: ")}) {
            if (!who->empty()) {
                std::string names;
                for (const std::string& name : *who) {
                    names += (names.empty() ? "" : ", ") + name;
                }
                notes.push_back(what + names + ".");
                std::cout << notes.back() << "\n";
            }
        }
    }
    notes.push_back(writeFeedback(students, all, out));
    std::ofstream(out / "report.html") << grade::reportHtml(all, out, notes);

    std::map<int, int> atStep;
    int unchecked = 0;
    int unchanged = 0;
    for (const results::Student& result : graded) {
        unchanged += result.unchanged ? 1 : 0;
        if (result.step) {
            ++atStep[*result.step];
        } else {
            ++unchecked;
        }
    }
    std::cout << "\n"
              << students.size() << " students in "
              << minutes(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) << " ("
              << unchanged << " unchanged since the last run). By step:";
    for (auto it = atStep.rbegin(); it != atStep.rend(); ++it) {
        std::cout << " " << it->first << ": " << it->second << (std::next(it) == atStep.rend() ? "" : ",");
    }
    std::cout << (atStep.empty() ? " none" : "") << ".\n";
    if (unchecked > 0) {
        std::cout << "Could not check: " << unchecked << (unchecked == 1 ? " student" : " students")
                  << ", for a reason of the grader's or the machine's, not theirs: no step is given them, and the "
                     "report says why. Graded again, they are checked again.\n";
    }
    std::cout << "  " << (out / "report.html").string() << "   to read in a browser\n"
              << "  " << (out / "grades.csv").string() << "    for a spreadsheet\n"
              << "  " << (out / "results.json").string() << "  every check\n"
              << "  " << (out / "feedback.zip").string() << "  each student's own page, for Moodle\n";
    if (!worksheet.empty()) {
        std::cout << "  " << (out / "grading-worksheet.csv").string() << "  for Moodle's Upload grading worksheet\n";
    }
    return unchecked > 0 ? 1 : 0;
}
