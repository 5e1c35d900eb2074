// ---------------------------------------------------------------------------
// A class's programs as a teacher gets them: Moodle's "Download all
// submissions", a folder (or a zip of folders). Moodle names what each
// student handed in by the student and the kind of submission
// (mod/assign/classes/downloader.php, Moodle 4.1 and later; before, the
// same with a "_" at the end):
//   <Full Name>_<number>_assignsubmission_file          the files they handed in
//   <Full Name>_<number>_assignsubmission_onlinetext    what they typed (onlinetext.html)
//   <Full Name>_<number>_assignsubmission_file_<name>   one file, when "Download
//                                                       submissions in folders" is off
// The number is Moodle's for the student in this assignment, the same as in
// its grading worksheet's Identifier column ("Participant <number>"). Under
// blind marking the name is a word of the site's language ("Participant");
// in a group assignment, the group's name and number, or "Default group"
// (with no number) for students in none. Everything in it is a student's,
// and so untrusted: zips are unpacked in the sandbox, links and other
// special files are never followed, and names are only ever data.
// ---------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace grade {

namespace fs = std::filesystem;

// What a name Moodle's download gives says.
struct MoodleName {
    std::string prefix; // "Anna Kovács", "Participant", "Team A", "Default group"
    std::string number; // "123456", or "" (Default group)
    std::string kind;   // "file", "onlinetext", ...
    std::string file;   // in the flat download, the file's own name; "" for a folder
};
std::optional<MoodleName> moodleName(const std::string& name);

struct Student {
    std::string name;   // "Anna Kovács"; "Participant 123456" under blind marking; a group's name
    std::string number; // Moodle's number for the student (or the group), or ""
    // The folders, or files, of the program: what Moodle's file submission
    // gave for the student.
    std::vector<fs::path> folders;
    // The name of the student's file submission's folder, as the download
    // gives it (and Moodle's "Upload multiple feedback files in a zip"
    // takes it back); "" for a folder not named as Moodle names them.
    std::string folderName;
    // What else Moodle gave for the student, no part of the program: "online text".
    std::vector<std::string> besides;
    bool moodle = true; // named as Moodle names a student's submission
    std::string key;    // a short name for the student's folders of work, from the name and number
};

// The students of a class folder, in the order of their names: one for
// each name and number (a student who handed in a file and a text has two
// folders; in the flat download, a file each), and one for each folder
// named some other way (a student of that name). Files of the class
// folder's own are no student's. Where the same name comes with several
// numbers (blind marking, or two students of one name), the number is
// part of the name.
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
