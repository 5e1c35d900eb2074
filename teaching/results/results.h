// ---------------------------------------------------------------------------
// The results format: what the checks said of one program (step_checks
// --json, make step JSON=) and of a class (make grade's results.json), as
// records here and as JSON in the files. docs/teaching.md gives the schema;
// the golden files of tests/teaching/golden hold an example of each, and a
// change to the format is a change to them and to kVersion.
// Every string is written as valid UTF-8, whatever bytes a student's
// program or compiler gave it (text.h); objects keep their keys in the
// order the schema lists them.
// ---------------------------------------------------------------------------
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace results {

// The format's version, the first key of every file: a reader that knows
// another version can tell before it reads on.
constexpr int kVersion = 1;

// A check's status; a run's verdict is one of the first three.
enum class Status { Done, NotYet, CouldNotCheck, NotRun };

// "done", "not yet", "could not check", "not run"; and back, throwing
// std::runtime_error for any other word.
const char* nameOf(Status status);
Status statusNamed(const std::string& name);

// The learner's picture and glut-alap's, side by side where they differ.
struct Pictures {
    std::string yours;
    std::string glutAlap;
};

struct Check {
    int step = 1;
    std::string check;     // "compiles", or the GoogleTest tests it runs (a filter)
    std::string lookedFor; // in words, as make step prints it
    Status status = Status::NotRun;
    std::string message; // what it saw, for a check not done
    std::vector<Pictures> pictures;
};

// One program's checks of steps 1 to checkedUpTo (or of that step alone).
struct Run {
    int checkedUpTo = 9;
    // The last step of an unbroken run of steps done from step 1 (0 for
    // none); none when only one step was checked (step_checks --only).
    std::optional<int> step;
    Status verdict = Status::CouldNotCheck;
    std::string message; // why, for a run that stopped before its checks
    std::vector<Check> checks;
};

// A student of a class, as make grade judged them.
struct Student {
    std::string name;
    std::string folder;     // the folder Moodle gave, or folders joined by " + "
    std::string number;     // the number in Moodle's name of the folder (the student's, or a group's), or ""
    std::string identifier; // "Participant <number>", or ""
    // As a Run's, for one who got a verdict; none for one who could not be
    // checked: the grader's failure is no step of the student's.
    std::optional<int> step;
    Status verdict = Status::CouldNotCheck;
    double seconds = 0;
    bool unchanged = false; // the last run's result, kept
    std::string note;       // what was left out of the folder, if anything
    std::optional<Check> firstNotDone;
    std::vector<Check> checks;
};

struct Class {
    std::string given;         // the folder or zip, as the teacher named it
    std::string checksVersion; // a digest of the checks that judged
    std::vector<Student> students;
};

// The JSON text, indented by two spaces a level, ending in a newline.
std::string toJson(const Run& run);
std::string toJson(const Class& graded);

// Read back; throw std::runtime_error, saying what is wrong, for a text
// that is not JSON, not of kVersion, or not of the schema.
Run runFromJson(const std::string& json);
Class classFromJson(const std::string& json);

} // namespace results
