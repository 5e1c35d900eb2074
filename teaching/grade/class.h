// ---------------------------------------------------------------------------
// A class's programs as a teacher gets them: Moodle's "Download all
// submissions", a folder (or a zip of folders) with one folder a student,
// named "<Full Name>_<id>_assignsubmission_<kind>_". Everything in it is a
// student's, and so untrusted: zips are unpacked in the sandbox, links and
// other special files are never followed, and names are only ever data.
// ---------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace grade {

namespace fs = std::filesystem;

struct Student {
    std::string name;              // "Anna Kovács"
    std::vector<fs::path> folders; // the folders, or files, Moodle gave for the student
    std::string key;               // a short name for the student's folders of work, from the name and id
};

// The student's name in a folder's name: what comes before
// "_<id>_assignsubmission_"; any other name whole.
std::string studentName(const std::string& folder);

// The number Moodle gives the student in this assignment, from a folder's
// name ("1234"), or "": the number its grading worksheet's Identifier
// column gives as "Participant 1234".
std::string participantNumber(const std::string& folder);

// The students of a class folder, in the order of their names: one for
// each name and id (Moodle gives a student who handed in a file and a text
// two folders), and one for each other folder. Moodle's flat download (one
// file a submission, "<Full Name>_<id>_assignsubmission_file_<name>") works
// the same way. Files of the class folder's own are no student's.
std::vector<Student> studentsIn(const fs::path& classFolder);

// Throws std::runtime_error, with a message for the teacher, for a class
// that is neither a folder nor a zip, or a zip that cannot be unpacked.
// Unpacks a zip into `unpacked`, in the sandbox, and gives that folder; a
// folder is given as it is.
fs::path openClass(const fs::path& given, const fs::path& unpacked, const std::string& sandbox);
// Whether the class is a zip (false: a folder); throws as openClass does
// for one that is neither, without unpacking anything.
bool isClassZip(const fs::path& given);

// The student's program, made ready to check in `into`: a copy of every
// regular file of theirs (links and devices are left out, as are macOS's
// "__MACOSX" folders and "._" files), and every zip among them unpacked, in
// the sandbox, into a folder named after it. What was left out or could not
// be unpacked, in words, or "".
std::string prepare(const Student& student, const fs::path& into, const std::string& sandbox);

// A digest of every file below `folder` (names and contents), for knowing a
// program unchanged since the last run.
std::string digestOfFolder(const fs::path& folder);
// The same of one file's contents, added to `seed`.
std::string digestOfFile(const fs::path& file, const std::string& seed = "");

} // namespace grade
