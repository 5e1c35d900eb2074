// ---------------------------------------------------------------------------
// Reading a class: its students, their folders, their zips.
// ---------------------------------------------------------------------------
#include "class.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "child.h"
#include "failure.h"
#include "sandboxed.h"
#include "text.h"

namespace grade {

using sandbox::sandboxed;

namespace {

// FNV-1a, 64 bits: enough to tell one program from another in a cache.
struct Digest {
    std::uint64_t value = 1469598103934665603ULL;
    void add(const char* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            value = (value ^ static_cast<unsigned char>(data[i])) * 1099511628211ULL;
        }
    }
    void add(const std::string& text) { add(text.data(), text.size() + 1); }
    std::string hex() const
    {
        char out[17];
        std::snprintf(out, sizeof out, "%016" PRIx64, value);
        return out;
    }
};

void addFile(Digest& digest, const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        digest.add(buffer, static_cast<std::size_t>(in.gcount()));
    }
}

bool isZip(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A zip starts with a local file header, or with its end record when empty.
    return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' &&
           ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6));
}

// Every folder and file below `folder` made readable by every user (and
// folders enterable), whatever mode a zip gave its entries (0600, 0000, or
// none, from Windows): the compiler and the program run as users of their
// own (teaching/sandbox), who must read the student's files.
void readableByAll(const fs::path& folder)
{
    std::error_code error;
    const auto open = [&](const fs::path& path, bool isFolder) {
        const fs::perms mode = fs::status(path, error).permissions();
        const bool runs = isFolder || (mode & fs::perms::owner_exec) != fs::perms::none;
        fs::permissions(
            path,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read |
                (runs ? fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec : fs::perms::none),
            error);
    };
    open(folder, true);
    for (auto entry = fs::recursive_directory_iterator(folder, error); entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        const fs::file_status status = entry->symlink_status(error);
        if (fs::is_directory(status) || fs::is_regular_file(status)) {
            open(entry->path(), fs::is_directory(status));
        }
    }
}

// What unzip says a zip holds, uncompressed, in bytes; throws if it cannot read it.
std::uintmax_t unpackedSize(const fs::path& zip, const std::string& sandbox)
{
    const support::Finished listed =
        support::runToEnd(sandboxed(sandbox, {"--name", "unzip", "--read", zip.string(), "--time", "60", "--", "unzip",
                                              "-Zt", zip.string()}),
                          120000);
    // "1 file, 1234 bytes uncompressed, ..."
    const std::string words = " bytes uncompressed";
    for (std::size_t at = listed.output.find(words); listed.status == 0 && at != std::string::npos;
         at = listed.output.find(words, at + 1)) {
        std::size_t digits = at;
        while (digits > 0 && text::isDigit(listed.output[digits - 1])) {
            --digits;
        }
        if (digits < at) {
            return std::stoull(listed.output.substr(digits, at - digits));
        }
    }
    throw std::runtime_error("cannot read " + zip.filename().string() + " as a zip: " + listed.output + listed.errors);
}

// Unpacks a zip into a new folder, in the sandbox: unzip keeps every entry
// inside that folder, and the sandbox keeps unzip's files to 16 MiB each.
void unpack(const fs::path& zip, const fs::path& into, std::uintmax_t largest, const std::string& sandbox)
{
    const std::uintmax_t size = unpackedSize(zip, sandbox);
    if (size > largest) {
        throw std::runtime_error(zip.filename().string() + " unpacks to " + std::to_string(size >> 20) +
                                 " MiB, more than the " + std::to_string(largest >> 20) + " MiB a zip may hold here");
    }
    fs::create_directories(into);
    const support::Finished unzipped = support::runToEnd(
        sandboxed(sandbox, {"--name", "unzip", "--read", zip.string(), "--write", into.string(), "--time", "120", "--",
                            "unzip", "-q", "-o", zip.string(), "-d", into.string()}),
        180000);
    // Status 1 is a warning (an entry with an unsafe name, left out, say).
    if (unzipped.status > 1) {
        throw std::runtime_error("cannot unpack " + zip.filename().string() + ": " + unzipped.output + unzipped.errors);
    }
    readableByAll(into);
}

// Copies the regular files below `from` into `to`, leaving links, devices
// and macOS's resource forks out; what was left out, by name.
void copyRegular(const fs::path& from, const fs::path& to, std::vector<std::string>& leftOut)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    const std::string name = from.filename().string();
    if (name == "__MACOSX" || name.rfind("._", 0) == 0) {
        return;
    }
    if (fs::is_directory(status)) {
        fs::create_directories(to, error);
        for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
            copyRegular(entry.path(), to / entry.path().filename(), leftOut);
        }
    } else if (fs::is_regular_file(status)) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
        if (error) {
            leftOut.push_back(name + " (" + error.message() + ")");
        } else {
            fs::permissions(
                to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                error);
        }
    } else {
        leftOut.push_back(name + " (" + (fs::is_symlink(status) ? "a link" : "not a file") + ")");
    }
}

} // namespace

// "<prefix>[_<number>]_assignsubmission_<kind>[_[<file>]]" (class.h): the
// first "_assignsubmission_" that a kind follows (letters and digits, then
// the end or "_"), and the digits just before it, after a "_", are the number.
std::optional<MoodleName> moodleName(const std::string& name)
{
    const std::string marker = "_assignsubmission_";
    for (std::size_t at = name.find(marker); at != std::string::npos; at = name.find(marker, at + 1)) {
        const std::size_t kind = at + marker.size();
        std::size_t kindEnd = kind;
        while (kindEnd < name.size() && text::isLetterOrDigit(name[kindEnd])) {
            ++kindEnd;
        }
        if (kindEnd == kind || (kindEnd < name.size() && name[kindEnd] != '_')) {
            continue;
        }
        std::size_t digits = at;
        while (digits > 0 && text::isDigit(name[digits - 1])) {
            --digits;
        }
        const bool numbered = digits < at && digits > 0 && name[digits - 1] == '_';
        const std::size_t prefixEnd = numbered ? digits - 1 : at;
        if (prefixEnd == 0) {
            return std::nullopt;
        }
        return MoodleName{name.substr(0, prefixEnd), numbered ? name.substr(digits, at - digits) : "",
                          name.substr(kind, kindEnd - kind), kindEnd < name.size() ? name.substr(kindEnd + 1) : ""};
    }
    return std::nullopt;
}

std::vector<Student> studentsIn(const fs::path& classFolder)
{
    std::map<std::string, Student> byKey;
    std::map<std::string, std::vector<std::string>> numbersOf; // by prefix
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(classFolder, error)) {
        const std::string name = entry.path().filename().string();
        const fs::file_status status = fs::symlink_status(entry.path(), error);
        const std::optional<MoodleName> moodle = moodleName(name);
        // A plain file is a student's only in Moodle's flat download.
        const bool flatFile = fs::is_regular_file(status) && moodle && !moodle->file.empty();
        if ((!fs::is_directory(status) && !flatFile) || name == "__MACOSX") {
            continue;
        }
        const std::string key = moodle ? moodle->prefix + "_" + moodle->number : "/" + name;
        Student& student = byKey[key];
        student.moodle = moodle.has_value();
        student.name = moodle ? moodle->prefix : name;
        student.number = moodle ? moodle->number : "";
        if (!moodle || moodle->kind == "file") {
            student.folders.push_back(entry.path());
            if (fs::is_directory(status) && student.folderName.empty()) {
                student.folderName = moodle ? name : "";
            }
        } else {
            const std::string what = moodle->kind == "onlinetext" ? "online text" : moodle->kind;
            if (std::find(student.besides.begin(), student.besides.end(), what) == student.besides.end()) {
                student.besides.push_back(what);
            }
        }
        if (moodle && student.folderName.empty()) {
            // As Moodle 4.1 and later name it, for the feedback zip.
            student.folderName =
                moodle->prefix + (moodle->number.empty() ? "" : "_" + moodle->number) + "_assignsubmission_file";
        }
        std::vector<std::string>& numbers = numbersOf[student.name];
        if (moodle && std::find(numbers.begin(), numbers.end(), moodle->number) == numbers.end()) {
            numbers.push_back(moodle->number);
        }
        Digest digest;
        digest.add(key);
        student.key = digest.hex();
    }
    std::vector<Student> students;
    for (auto& [key, student] : byKey) {
        std::sort(student.folders.begin(), student.folders.end());
        if (student.moodle && numbersOf[student.name].size() > 1 && !student.number.empty()) {
            student.name += " " + student.number;
        }
        students.push_back(std::move(student));
    }
    std::stable_sort(students.begin(), students.end(),
                     [](const Student& a, const Student& b) { return a.name < b.name; });
    return students;
}

bool isClassZip(const fs::path& given)
{
    std::error_code error;
    if (fs::is_directory(given, error)) {
        return false;
    }
    if (!fs::exists(given, error)) {
        throw std::runtime_error("no such folder or zip: " + given.string());
    }
    if (!fs::is_regular_file(given, error) || !isZip(given)) {
        throw std::runtime_error(given.string() +
                                 " is neither a folder nor a zip file (a class is Moodle's \"Download all "
                                 "submissions\", as the zip or unpacked)");
    }
    return true;
}

fs::path openClass(const fs::path& given, const fs::path& unpacked, const std::string& sandbox)
{
    if (!isClassZip(given)) {
        return given;
    }
    std::error_code error;
    fs::remove_all(unpacked, error);
    try {
        unpack(given, unpacked, std::uintmax_t(4) << 30, sandbox);
    } catch (const support::Failure& failure) {
        throw std::runtime_error(std::string("cannot unpack ") + given.string() + ": " + failure.what());
    }
    return unpacked;
}

std::string prepare(const Student& student, const fs::path& into, const std::string& sandbox)
{
    std::error_code error;
    fs::remove_all(into, error);
    fs::create_directories(into);
    std::vector<std::string> leftOut;
    // One folder is the program's folder itself, as make step takes it;
    // several (a file and a text handed in) each a folder in it.
    for (const fs::path& folder : student.folders) {
        const std::string name = folder.filename().string();
        const std::optional<MoodleName> moodle = moodleName(name);
        const bool flat = !fs::is_directory(fs::symlink_status(folder, error)) && moodle;
        copyRegular(folder, flat ? into / moodle->file : student.folders.size() == 1 ? into : into / name, leftOut);
    }
    // A zip the student handed in: unpacked beside it, and a zip in that
    // one too, but no deeper.
    std::vector<std::string> problems;
    for (int depth = 0; depth < 2; ++depth) {
        std::vector<fs::path> zips;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(into, error)) {
            if (entry.is_regular_file() && isZip(entry.path()) &&
                !fs::exists(entry.path().string() + ".unpacked", error)) {
                zips.push_back(entry.path());
            }
        }
        for (const fs::path& zip : zips) {
            const fs::path raw = zip.string() + ".raw";
            try {
                unpack(zip, raw, std::uintmax_t(256) << 20, sandbox);
                copyRegular(raw, zip.string() + ".unpacked", leftOut);
            } catch (const std::exception& failure) {
                problems.emplace_back(failure.what());
                fs::create_directories(zip.string() + ".unpacked", error);
            }
            fs::remove_all(raw, error);
        }
    }
    std::string said;
    if (!leftOut.empty()) {
        said += "left out:";
        for (const std::string& name : leftOut) {
            said += " " + name;
        }
    }
    for (const std::string& problem : problems) {
        said += (said.empty() ? "" : "; ") + problem;
    }
    return said;
}

std::string digestOfFolder(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    Digest digest;
    for (const fs::path& file : files) {
        digest.add(fs::relative(file, folder).string());
        addFile(digest, file);
    }
    return digest.hex();
}

std::string digestOfFile(const fs::path& file, const std::string& seed)
{
    Digest digest;
    digest.add(seed);
    addFile(digest, file);
    return digest.hex();
}

} // namespace grade
