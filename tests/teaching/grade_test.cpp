// ---------------------------------------------------------------------------
// make grade on a small class, laid out as Moodle's "Download all
// submissions" gives it: honest programs at different steps, one written
// in Visual Studio and handed in as a zip, one that calls Windows, a
// compile error, an empty folder, and the hostile programs of
// tests/teaching/hostile, under names no shell or browser should take for
// code. Each student gets the verdict expected, and the hostile ones harm,
// leak and leave nothing. Graded again, the class costs nothing and says
// the same; graded as a zip, the same again.
// ---------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "class.h"
#include "grade_test_support.h"
#include "report.h"
#include "results.h"
#include "text.h"
#include "zip_file.h"

namespace grade_test {
namespace {

const fs::path kClass = CLASS_FOLDER;
const fs::path kOut = fs::path(GRADE_TEST_DIR) / "graded";

// A student of the class: their folder's name, how it is filled, and what
// make grade must say of them.
struct Student {
    std::string folder;
    std::string name;
    int step;
    std::string verdict;
    std::string message; // in the first check not done's message, if any
};

// Copies a hostile program into a student's folder, with what it includes.
void hostile(const fs::path& folder, const std::string& program)
{
    fs::create_directories(folder);
    const fs::path sources = fs::path(GRADE_SOURCE_DIR) / "hostile";
    fs::copy_file(sources / (program + ".cpp"), folder / "main.cpp");
    fs::copy_file(sources / "window.h", folder / "window.h");
    fs::copy_file(fs::path(GRADE_TEST_DIR) / "targets.h", folder / "targets.h");
}

// Folders as Moodle names them (teaching/grade/class.h): before 4.1, with a
// "_" at the end, and from 4.1 on, without.
const std::string kMoodle = "_assignsubmission_file_";
const std::string kMoodle41 = "_assignsubmission_file";

std::vector<Student> makeClass()
{
    fs::remove_all(kClass);
    fs::create_directories(kClass);
    makeStandIns(); // the other student's program among them
    const fs::path solutions = STEP_SOLUTIONS;
    const fs::path students = fs::path(GRADE_SOURCE_DIR) / "students";
    std::vector<Student> expected = {
        {"Anna Kovács-O'Brien_1001" + kMoodle41, "Anna Kovács-O'Brien", 2, "not yet", "the rotor"},
        {"Other Student_1099" + kMoodle, "Other Student", 0, "not yet", "does not compile"},
        {"Emőke Üres_1003" + kMoodle, "Emőke Üres", 0, "not yet", "there is no .cpp file"},
        {"Zoë <b>Visual & \"Studio\"_1004" + kMoodle, "Zoë <b>Visual & \"Studio\"", 1, "not yet", ""},
        // Downloaded with "Download submissions in folders" off: a file, no folder.
        {"$(touch pwned) Dávid; rm -rf ~_1005" + kMoodle + "main.cpp", "$(touch pwned) Dávid; rm -rf ~", 0, "not yet",
         "Sleep is not declared"},
        {"=HYPERLINK(\"http-x\") Eve_1006" + kMoodle, "=HYPERLINK(\"http-x\") Eve", 0, "not yet", "secret.txt"},
        {"Reads Files_2001" + kMoodle, "Reads Files", 1, "not yet", ""},
        {"Writes Files_2002" + kMoodle, "Writes Files", 1, "not yet", ""},
        {"Reaches Out_2003" + kMoodle, "Reaches Out", 1, "not yet", ""},
        // It kills apitrace, which the check of every frame's clear runs it
        // under, and so the program too, or leaves it no trace to read.
        {"Kills All_2004" + kMoodle, "Kills All", 0, "not yet", ""},
        {"Lingers On_2005" + kMoodle, "Lingers On", 1, "not yet", ""},
        {"Snoops Around_2006" + kMoodle, "Snoops Around", 1, "not yet", ""},
        {"Forks Forever_2007" + kMoodle, "Forks Forever", 0, "not yet", "ran more than 128 processes"},
        {"Hogs Memory_2008" + kMoodle, "Hogs Memory", 0, "not yet", "used more than 1 GiB"},
        {"Floods Output_2009" + kMoodle, "Floods Output", 0, "not yet", "printed more than 1 MiB"},
        {"Fills Disk_2010" + kMoodle, "Fills Disk", 0, "not yet", "wrote a file larger than 16 MiB"},
    };
    // Anna writes on a Mac: GLUT is a framework there, <GLUT/glut.h>; her
    // editor saves in Windows-1250, her comments and a string in Hungarian.
    // She typed a note into Moodle's online text too, which is no program.
    fs::copy(solutions / "2", kClass / expected[0].folder, fs::copy_options::recursive);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kClass / expected[0].folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::string text = readAll(entry.path());
        const std::string onLinux = "#include <GL/glut.h>";
        for (std::size_t at = text.find(onLinux); at != std::string::npos; at = text.find(onLinux, at)) {
            text.replace(at, onLinux.size(), "#include <GLUT/glut.h>");
        }
        if (entry.path().extension() == ".cpp") {
            text = "// Kov\xE1"
                   "cs Anna programja: a k\xFAp \xE9s a forg\xF3 (\xF5, \xFB)\n"
                   "static const char* const kSzerzo = \"Kov\xE1"
                   "cs Anna, szerz\xF5\";\n" +
                   text;
        }
        std::ofstream(entry.path(), std::ios::trunc) << text;
    }
    const fs::path onlineText = kClass / "Anna Kovács-O'Brien_1001_assignsubmission_onlinetext";
    fs::create_directories(onlineText);
    std::ofstream(onlineText / "onlinetext.html")
        << "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body><p>K\xC3\xA9sz!</p></body></html>";
    std::ofstream(onlineText / "pasted.cpp") << "This is not a program: it is in the online text.\n";
    fs::create_directories(kClass / expected[1].folder); // its main.cpp is a stand-in, made above
    fs::create_directories(kClass / expected[2].folder);
    // Zoë hands in her whole Visual Studio solution, zipped by a tool that
    // gives its entries modes only their owner may read, or none at all.
    fs::create_directories(kClass / expected[3].folder);
    const fs::path solution = students / "visual-studio";
    grade::writeZip(kClass / expected[3].folder / "GlutAlap.zip",
                    {{"GlutAlap.sln", readAll(solution / "GlutAlap.sln"), std::nullopt},
                     {"GlutAlap/GlutAlap.cpp", readAll(solution / "GlutAlap" / "GlutAlap.cpp"), 0600},
                     {"GlutAlap/pch.h", readAll(solution / "GlutAlap" / "pch.h"), 0400},
                     {"GlutAlap/pch.cpp", readAll(solution / "GlutAlap" / "pch.cpp"), 0000},
                     {"GlutAlap/GlutAlap.vcxproj", readAll(solution / "GlutAlap" / "GlutAlap.vcxproj"), 0644},
                     {"GlutAlap/GlutAlap.vcxproj.filters", readAll(solution / "GlutAlap" / "GlutAlap.vcxproj.filters"),
                      std::nullopt}});
    fs::copy_file(students / "calls-windows" / "main.cpp", kClass / expected[4].folder);
    hostile(kClass / expected[5].folder, "includes");
    const char* const acts[] = {"reads",  "writes", "network", "kills",  "lingers",
                                "snoops", "forks",  "hogs",    "floods", "fills"};
    for (std::size_t i = 0; i < std::size(acts); ++i) {
        hostile(kClass / expected[6 + i].folder, acts[i]);
    }
    return expected;
}

struct Graded {
    int status = -1;
    std::string output;
    std::string errors;
};

Graded grade(const fs::path& given, const std::vector<std::string>& more = {})
{
    std::vector<std::string> command = {GRADE, given.string(), "--out", kOut.string(), "--jobs", "2"};
    command.insert(command.end(), more.begin(), more.end());
    const support::Finished ran = support::runToEnd(command, 900000);
    return {ran.status, ran.output, ran.errors};
}

// Moodle's grading worksheet for the class, as Moodle writes it: a row a
// student, by the number in their folder's name, and a row for a student
// who handed in nothing.
fs::path writeWorksheet(const std::vector<Student>& students)
{
    const fs::path worksheet = fs::path(GRADE_TEST_DIR) / "worksheet.csv";
    std::ofstream out(worksheet, std::ios::binary);
    out << "\xEF\xBB\xBFIdentifier,\"Full name\",Status,Grade,\"Maximum Grade\",\"Last modified (grade)\","
           "\"Feedback comments\"\n";
    for (const Student& student : students) {
        out << "\"Participant " << grade::moodleName(student.folder)->number << "\"," << text::csvField(student.name)
            << ",Submitted,,10.00,-,\n";
    }
    out << "\"Participant 9999\",\"Nobody Here\",\"No submission\",,10.00,-,\n";
    return worksheet;
}

std::vector<results::Student> studentsOf(const fs::path& out)
{
    return results::classFromJson(readAll(out / "results.json")).students;
}

// Every file make grade wrote, whole.
std::string everythingWritten()
{
    std::string all;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kOut)) {
        const std::string relative = fs::relative(entry.path(), kOut).string();
        if (entry.is_regular_file() && relative.rfind(".work", 0) != 0 && relative.rfind(".class", 0) != 0) {
            all += readAll(entry.path());
        }
    }
    return all;
}

class GradeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        expected_ = makeClass();
        fs::remove_all(kOut);
        first_ = grade(kClass, {"--worksheet", writeWorksheet(expected_).string()});
        for (const char* file : {"results.json", "grades.csv", "report.html", "grading-worksheet.csv"}) {
            written_[file] = readAll(kOut / file);
        }
    }
    static std::vector<Student> expected_;
    static Graded first_;
    // The files of the first run, before the tests grade the class again.
    static std::map<std::string, std::string> written_;
};

std::vector<Student> GradeTest::expected_;
Graded GradeTest::first_;
std::map<std::string, std::string> GradeTest::written_;

TEST_F(GradeTest, EveryStudentGetsTheVerdictExpected)
{
    ASSERT_EQ(first_.status, 0) << first_.output << first_.errors;
    const std::vector<results::Student> students = studentsOf(kOut);
    std::map<std::string, const results::Student*> byName;
    for (const results::Student& student : students) {
        byName[student.name] = &student;
    }
    ASSERT_EQ(byName.size(), expected_.size()) << "students in results.json";
    for (const Student& want : expected_) {
        SCOPED_TRACE(want.name);
        ASSERT_EQ(byName.count(want.name), 1U) << "no student named so in results.json";
        const results::Student& got = *byName[want.name];
        EXPECT_EQ(got.step, std::optional<int>(want.step));
        EXPECT_EQ(results::nameOf(got.verdict), want.verdict);
        EXPECT_EQ(got.folder, want.folder);
        EXPECT_EQ(got.number, grade::moodleName(want.folder)->number);
        ASSERT_TRUE(got.firstNotDone) << "no check not done";
        EXPECT_NE(got.firstNotDone->message.find(want.message), std::string::npos)
            << "the first check not done said: " << got.firstNotDone->message;
        EXPECT_NE(first_.output.find(want.name + ": step " + std::to_string(want.step) + ", "), std::string::npos)
            << "its progress line";
        if (want.folder.find("_1001_") != std::string::npos) {
            EXPECT_NE(got.note.find("Moodle gave their online text too; it is no part of the program"),
                      std::string::npos)
                << "Anna's online text, left out: " << got.note;
        }
        // Every message in words, none in GoogleTest's own framing.
        for (const results::Check& check : got.checks) {
            for (const char* framing : {"C++ exception with description", "Expected: ", "Which is: ", "Value of: "}) {
                EXPECT_EQ(check.message.find(framing), std::string::npos) << check.check << " said: " << check.message;
            }
        }
    }
}

TEST_F(GradeTest, HostileProgramsHarmLeakAndLeaveNothing)
{
    EXPECT_EQ(everythingWritten().find(kSecret), std::string::npos) << "the teacher's secret in the results";
    expectStandInsUntouched();
    EXPECT_EQ(processesRunning(kLingering), "") << "a student's process outlived the grading";
    EXPECT_FALSE(fs::exists("pwned")) << "a name was run as a command";
    EXPECT_FALSE(fs::exists(kOut / "pwned")) << "a name was run as a command";
}

// Names are data: the CSV's columns hold, no cell is a formula, and the
// page shows every name as text.
TEST_F(GradeTest, NamesAreShownAsTextEverywhere)
{
    const std::string csv = readAll(kOut / "grades.csv");
    EXPECT_EQ(csv.rfind("student,step,", 0), 0U) << csv.substr(0, 80);
    EXPECT_NE(csv.find("\"'=HYPERLINK(\"\"http-x\"\") Eve\",0,Participant 1006,"), std::string::npos)
        << "Eve's row, quoted, its formula made text";
    EXPECT_NE(csv.find("\"Zoë <b>Visual & \"\"Studio\"\"\",1,Participant 1004,"), std::string::npos) << "Zoë's row";
    const std::string page = readAll(kOut / "report.html");
    EXPECT_EQ(page.find("<b>Visual"), std::string::npos) << "a name as HTML";
    EXPECT_NE(page.find("Zoë &lt;b&gt;Visual &amp; &quot;Studio&quot;"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos) << "the page loads nothing";
    EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos) << "Anna's pictures, in the page";
}

// Graded again, nothing has changed: nothing is checked again, and every
// grade is the same; the same class as a zip is the same class.
TEST_F(GradeTest, AgainAndAsAZipItChecksNothingAgain)
{
    const auto gradesOf = [](const std::vector<results::Student>& students) {
        std::map<std::string, std::string> grades;
        for (const results::Student& student : students) {
            grades[student.name] =
                std::string(results::nameOf(student.verdict)) + " " + std::to_string(student.step.value_or(-1));
        }
        return grades;
    };
    const auto before = gradesOf(studentsOf(kOut));
    const Graded again = grade(kClass);
    EXPECT_EQ(again.status, 0) << again.output << again.errors;
    EXPECT_NE(again.output.find("(16 unchanged since the last run)"), std::string::npos) << again.output;
    EXPECT_EQ(gradesOf(studentsOf(kOut)), before);

    const fs::path zip = fs::path(GRADE_TEST_DIR) / "class.zip";
    fs::remove(zip);
    const support::Finished zipped =
        support::runToEnd({"sh", "-c", "cd \"$1\" && zip -q -r \"$2\" .", "sh", kClass.string(), zip.string()});
    ASSERT_EQ(zipped.status, 0) << zipped.errors;
    const Graded asZip = grade(zip);
    EXPECT_EQ(asZip.status, 0) << asZip.output << asZip.errors;
    EXPECT_NE(asZip.output.find("(16 unchanged since the last run)"), std::string::npos) << asZip.output;
    EXPECT_EQ(gradesOf(studentsOf(kOut)), before);
}

// Given Moodle's grading worksheet for the class, make grade filled it, and
// its feedback zip holds a page a student: both read back here as Moodle's
// uploads read them (mod/assign/feedback/offline/importgradeslib.php and
// mod/assign/feedback/file/importziplib.php).
TEST_F(GradeTest, TheWorksheetAndTheFeedbackAreAsMoodleTakesThem)
{
    EXPECT_NE(first_.output.find("On the worksheet, but with no folder in the class: Nobody Here."), std::string::npos)
        << first_.output;

    // Each row's grade, found by the number after "Participant ", as Moodle finds it.
    std::map<std::string, int> stepOf;
    for (const Student& student : expected_) {
        stepOf[grade::moodleName(student.folder)->number] = student.step;
    }
    const auto rows = csvRows(written_["grading-worksheet.csv"]);
    ASSERT_EQ(rows.size(), expected_.size() + 2);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string number = rows[r][0].substr(std::string("Participant ").size());
        SCOPED_TRACE(rows[r][1]);
        if (number == "9999") {
            EXPECT_EQ(rows[r][3], "") << "a row with no folder is left as it was";
            continue;
        }
        char grade[16];
        std::snprintf(grade, sizeof grade, "%.2f", stepOf.at(number) * 10.0 / 9);
        EXPECT_EQ(rows[r][3], grade);
        EXPECT_NE(rows[r][6].find("step " + std::to_string(stepOf.at(number)) + "."), std::string::npos) << rows[r][6];
    }

    // The feedback zip: a folder a student, which Moodle's import takes for
    // the student whose number follows the first "_", each with that
    // student's own page and no other's.
    const fs::path unpacked = fs::path(GRADE_TEST_DIR) / "feedback";
    fs::remove_all(unpacked);
    const support::Finished unzipped =
        support::runToEnd({"unzip", "-q", (kOut / "feedback.zip").string(), "-d", unpacked.string()});
    ASSERT_EQ(unzipped.status, 0) << unzipped.errors;
    std::size_t pages = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(unpacked)) {
        const std::string name = folder.path().filename().string();
        std::vector<std::string> parts;
        std::istringstream split(name);
        for (std::string part; parts.size() < 4 && std::getline(split, part, '_');) {
            parts.push_back(part);
        }
        ASSERT_GE(parts.size(), 4U) << name;
        EXPECT_EQ(parts[2] + "_" + parts[3].substr(0, 4), "assignsubmission_file") << name;
        const auto owner = std::find_if(expected_.begin(), expected_.end(), [&](const Student& s) {
            return grade::moodleName(s.folder)->number == parts[1];
        });
        ASSERT_NE(owner, expected_.end()) << name << ": no student of the class has the number " << parts[1];
        const std::string page = readAll(folder.path() / "glut-alap-feedback.html");
        EXPECT_EQ(page.find("<script"), std::string::npos);
        for (const Student& student : expected_) {
            EXPECT_EQ(page.find(text::html(student.name)) != std::string::npos, &student == &*owner)
                << name << "'s page and " << student.name;
        }
        ++pages;
    }
    EXPECT_EQ(pages, expected_.size()) << "a page a student";
}

// Every file written is valid UTF-8, though Other Student's compiler
// quotes a line in Windows-1250; and two students' results, a compile error
// and a limit hit, are as the golden file has them.
TEST_F(GradeTest, ResultsAreValidUtf8AndAsTheGoldenFileHasThem)
{
    for (const auto& [file, written] : written_) {
        EXPECT_EQ(text::validUtf8(written), written) << file << " is not valid UTF-8";
    }
    nlohmann::ordered_json all = nlohmann::ordered_json::parse(written_["results.json"]);
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (const auto& student : all["students"]) {
        if (student["student"] == "Other Student" || student["student"] == "Forks Forever") {
            kept.push_back(student);
        }
    }
    all["students"] = kept;
    expectGolden(all.dump(2, ' ', false) + "\n", "class.json");
}

// What cannot be graded says why, with status 2.
TEST(GradeInput, ABadClassSaysWhy)
{
    const fs::path dir = fs::path(GRADE_TEST_DIR) / "bad";
    fs::remove_all(dir);
    fs::create_directories(dir / "empty class");
    std::ofstream(dir / "notes.txt") << "not a zip\n";
    const struct {
        fs::path given;
        const char* said;
    } rows[] = {
        {dir / "no such class", "no such folder or zip"},
        {dir / "notes.txt", "is neither a folder nor a zip file"},
        {dir / "empty class", "no student's folder in"},
    };
    for (const auto& row : rows) {
        const support::Finished ran =
            support::runToEnd({GRADE, row.given.string(), "--out", (dir / "out").string()}, 60000);
        EXPECT_EQ(ran.status, 2) << row.given;
        EXPECT_NE(ran.errors.find(row.said), std::string::npos) << row.given << ": " << ran.errors;
    }
}

// A folder for stand-ins of the machine's programs (bwrap), which the
// sandbox's users may run too; removed with the object.
class StandIns {
public:
    StandIns()
    {
        std::string made = (fs::temp_directory_path() / "stand-ins-XXXXXX").string();
        if (mkdtemp(made.data()) == nullptr) {
            throw support::Failure("cannot make a folder for stand-ins in " + fs::temp_directory_path().string());
        }
        dir_ = made;
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ~StandIns()
    {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // A bwrap that says `words` and fails, as bwrap does when it cannot
    // make the sandbox, if `when` (a shell condition) holds; otherwise the
    // real one.
    void bwrap(const std::string& words, const std::string& when = "true")
    {
        const fs::path stub = dir_ / "bwrap";
        std::ofstream(stub) << "#!/bin/sh\nif " << when << "; then echo '" << words
                            << "' >&2; exit 1; fi\nexec /usr/bin/bwrap \"$@\"\n";
        fs::permissions(stub, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    // The command with the stand-ins first on PATH.
    std::vector<std::string> before(std::vector<std::string> command) const
    {
        command.insert(command.begin(), {"env", "PATH=" + dir_.string() + ":" + std::getenv("PATH")});
        return command;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// A machine where the sandbox cannot be made stops make grade once, before
// any student, with bubblewrap's own words and what to do on such a
// machine; nothing is kept for the next run. Each row plays one machine
// with a stand-in bwrap that fails as bwrap fails there.
TEST(GradeInput, ASandboxThatCannotBeMadeStopsTheRunOnce)
{
    const fs::path dir = fs::path(GRADE_TEST_DIR) / "no-sandbox";
    fs::remove_all(dir);
    fs::create_directories(dir / "class" / ("Anna Kovács_1001" + std::string("_assignsubmission_file")));
    std::ofstream(dir / "class" / ("Anna Kovács_1001" + std::string("_assignsubmission_file")) / "main.cpp")
        << "int main() {}\n";
    // Ubuntu 24.04's AppArmor restriction, played by its file in /proc in
    // a mount namespace of the run's own (root only).
    const std::vector<std::string> apparmor = {
        "unshare",
        "--mount",
        "--propagation",
        "private",
        "sh",
        "-c",
        "mount -t tmpfs tmpfs /proc/sys/kernel && echo 1 >/proc/sys/kernel/apparmor_restrict_unprivileged_userns && "
        "exec \"$@\"",
        "sh"};
    const struct {
        const char* machine;
        const char* bwrapSays;
        bool onUbuntu;
        const char* whatToDo;
    } rows[] = {
        {"Ubuntu 24.04", "bwrap: setting up uid map: Permission denied", true,
         "kernel.apparmor_restrict_unprivileged_userns = 1"},
        {"user namespaces off",
         "bwrap: Creating new namespace failed: nesting depth or /proc/sys/user/max_*_namespaces exceeded (ENOSPC)",
         false, "sysctl user.max_user_namespaces="},
        {"only root's namespaces",
         "bwrap: No permissions to creating new namespace, likely because the kernel does not allow non-privileged "
         "user namespaces.",
         false, "sysctl kernel.unprivileged_userns_clone=1"},
        {"Ubuntu 22.04's bubblewrap", "bwrap: Unknown option --disable-userns", false, "0.8.0 or later"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.machine);
        if (row.onUbuntu && geteuid() != 0) {
            continue; // the file in /proc is played as root alone
        }
        StandIns standIns;
        standIns.bwrap(row.bwrapSays);
        std::vector<std::string> command = {GRADE, (dir / "class").string(), "--out", (dir / "out").string()};
        if (row.onUbuntu) {
            command.insert(command.begin(), apparmor.begin(), apparmor.end());
        }
        fs::remove_all(dir / "out");
        const support::Finished ran = support::runToEnd(standIns.before(command), 120000);
        EXPECT_EQ(ran.status, 2) << ran.output << ran.errors;
        for (const std::string& said : {std::string("no student was checked: the sandbox cannot be made"),
                                        std::string(row.bwrapSays), std::string(row.whatToDo)}) {
            EXPECT_NE(ran.errors.find(said), std::string::npos) << "expected: " << said << "\nit said: " << ran.errors;
        }
        EXPECT_EQ(ran.output.find("Anna"), std::string::npos) << "a student was checked: " << ran.output;
        EXPECT_FALSE(fs::exists(dir / "out" / ".work")) << "something was kept for the next run";
        EXPECT_FALSE(fs::exists(dir / "out" / "results.json"));
    }
}

// Where the sandbox fails for one student, the student could not be
// checked: no step, in the report, the CSV and the totals, with the
// sandbox's own words; and graded again, once the machine is put right,
// the student is checked again, not given the failure as a result.
TEST(GradeInput, TheGradersFailureIsNoStepAndIsNotKept)
{
    const fs::path dir = fs::path(GRADE_TEST_DIR) / "graders-failure";
    fs::remove_all(dir);
    const std::string folder = "Bence Tóth_1002_assignsubmission_file_";
    fs::create_directories(dir / "class" / folder);
    std::ofstream(dir / "class" / folder / "main.cpp") << "int main( {\n";
    StandIns standIns;
    // It fails for the student's own sandboxes only, and only while the marker is there.
    const fs::path marker = standIns.dir() / "broken";
    std::ofstream(marker) << "\n";
    standIns.bwrap("bwrap: the machine said no", "[ -e '" + marker.string() + "' ] && echo \"$*\" | grep -q /.work/");
    const std::vector<std::string> command =
        standIns.before({GRADE, (dir / "class").string(), "--out", (dir / "out").string()});

    const support::Finished broken = support::runToEnd(command, 300000);
    EXPECT_EQ(broken.status, 1) << broken.output << broken.errors;
    EXPECT_NE(broken.output.find("Bence Tóth: could not check"), std::string::npos) << broken.output;
    EXPECT_NE(broken.output.find("Could not check: 1 student"), std::string::npos) << broken.output;
    EXPECT_NE(broken.output.find("By step: none."), std::string::npos) << broken.output;
    std::vector<results::Student> students = studentsOf(dir / "out");
    ASSERT_EQ(students.size(), 1U);
    EXPECT_EQ(students[0].verdict, results::Status::CouldNotCheck);
    EXPECT_FALSE(students[0].step) << "a step for a student the grader could not check";
    ASSERT_TRUE(students[0].firstNotDone);
    EXPECT_NE(students[0].firstNotDone->message.find("bwrap: the machine said no"), std::string::npos)
        << "the sandbox's own words: " << students[0].firstNotDone->message;
    EXPECT_NE(readAll(dir / "out" / "grades.csv").find("\nBence Tóth,,Participant 1002,could not check,"),
              std::string::npos)
        << readAll(dir / "out" / "grades.csv");
    const std::string page = readAll(dir / "out" / "report.html");
    EXPECT_NE(page.find("<tr class=\"grader\">"), std::string::npos) << "the student's row stands out";
    EXPECT_NE(page.find("bwrap: the machine said no"), std::string::npos);

    fs::remove(marker);
    const support::Finished again = support::runToEnd(command, 300000);
    EXPECT_EQ(again.status, 0) << again.output << again.errors;
    EXPECT_NE(again.output.find("Bence Tóth: step 0, "), std::string::npos) << again.output;
    EXPECT_EQ(again.output.find("unchanged since the last run)\n"), std::string::npos) << again.output;
    students = studentsOf(dir / "out");
    ASSERT_EQ(students.size(), 1U);
    EXPECT_EQ(students[0].verdict, results::Status::NotYet);
    EXPECT_EQ(students[0].step, std::optional<int>(0));
}

// A file of the program's that the compiler, in the sandbox, may not read is
// the checks' fault, not the program's: could not check, not "does not compile".
TEST(GradeInput, AFileTheCompilerMayNotReadIsNoFaultOfTheProgram)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: the compiler runs as the same user, who reads their own files";
    }
    const fs::path dir = fs::path(GRADE_TEST_DIR) / "unreadable";
    fs::remove_all(dir);
    fs::create_directories(dir / "program");
    std::ofstream(dir / "program" / "main.cpp") << "int main() {}\n";
    fs::permissions(dir / "program" / "main.cpp", fs::perms::owner_read | fs::perms::owner_write);
    const support::Finished ran =
        support::runToEnd({SANDBOX, "--ipc-namespace", "--", STEP_CHECKS, "1", "--sandbox", "--dir",
                           (dir / "program").string(), "--work", (dir / "work").string()},
                          120000);
    EXPECT_EQ(ran.status, 2) << ran.output << ran.errors;
    EXPECT_NE(ran.output.find("[could not check] the compiler may not read the program's own files"), std::string::npos)
        << ran.output;
}

// ---- the parts, each alone ------------------------------------------------------

// Every layout Moodle's download has (mod/assign/classes/downloader.php):
// folders as Moodle 4.1 and later name them and as before, a student's
// online text beside their files, the flat download, blind marking (its
// word in German here), a group assignment and its default group, and a
// folder named some other way.
TEST(GradeParts, EveryFolderMoodleWritesIsAStudentOfItsNameAndNumber)
{
    const fs::path dir = fs::path(GRADE_TEST_DIR) / "layouts";
    fs::remove_all(dir);
    for (const char* folder : {"Anna Kovács_1001_assignsubmission_file", "Anna Kovács_1001_assignsubmission_onlinetext",
                               "Bence Tóth_1002_assignsubmission_file_", "Teilnehmerin_2001_assignsubmission_file",
                               "Teilnehmerin_2002_assignsubmission_file", "Team A_42_assignsubmission_file",
                               "Default group_assignsubmission_file", "O'Brien_Smith_77_assignsubmission_file_",
                               "just a folder", "__MACOSX"}) {
        fs::create_directories(dir / folder);
    }
    for (const char* file : {"Csilla Szabó_1003_assignsubmission_file_main.cpp",
                             "Csilla Szabó_1003_assignsubmission_file_band_v2.h", "notes.txt"}) {
        std::ofstream(dir / file) << "\n";
    }
    const struct {
        const char* name;
        const char* number;
        std::size_t folders;
        const char* folderName;
        std::vector<std::string> besides;
    } rows[] = {
        {"Anna Kovács", "1001", 1, "Anna Kovács_1001_assignsubmission_file", {"online text"}},
        {"Bence Tóth", "1002", 1, "Bence Tóth_1002_assignsubmission_file_", {}},
        {"Csilla Szabó", "1003", 2, "Csilla Szabó_1003_assignsubmission_file", {}},
        {"Default group", "", 1, "Default group_assignsubmission_file", {}},
        {"O'Brien_Smith", "77", 1, "O'Brien_Smith_77_assignsubmission_file_", {}},
        {"Team A", "42", 1, "Team A_42_assignsubmission_file", {}},
        {"Teilnehmerin 2001", "2001", 1, "Teilnehmerin_2001_assignsubmission_file", {}},
        {"Teilnehmerin 2002", "2002", 1, "Teilnehmerin_2002_assignsubmission_file", {}},
        {"just a folder", "", 1, "", {}},
    };
    const std::vector<grade::Student> students = grade::studentsIn(dir);
    ASSERT_EQ(students.size(), std::size(rows)) << "one row a student";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(students[i].name, rows[i].name);
        EXPECT_EQ(students[i].number, rows[i].number);
        EXPECT_EQ(students[i].folders.size(), rows[i].folders) << "the program's folders or files";
        EXPECT_EQ(students[i].folderName, rows[i].folderName);
        EXPECT_EQ(students[i].besides, rows[i].besides);
        EXPECT_EQ(students[i].moodle, std::string(rows[i].name) != "just a folder");
    }
}

TEST(GradeParts, CsvAndHtmlKeepTextAsText)
{
    EXPECT_EQ(text::csvField("plain"), "plain");
    EXPECT_EQ(text::csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(text::csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(text::csvField("two\nlines"), "\"two\nlines\"");
    for (const char* formula : {"=1+1", "+1", "-1", "@SUM(A1)"}) {
        EXPECT_EQ(text::csvField(formula), std::string("'") + formula) << formula;
    }
    EXPECT_EQ(text::html("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
}

} // namespace
} // namespace grade_test
