// ---------------------------------------------------------------------------
// What the tests of the teaching tools share: the stand-ins that the
// hostile programs reach for (targets.h names them), made afresh in a
// folder of the build; the sandbox's command; a look at the machine's
// processes; and results held to their golden files.
// ---------------------------------------------------------------------------
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "clock.h"
#include "failure.h"
#include "sandboxed.h"
#include "targets.h"

namespace grade_test {

namespace fs = std::filesystem;

// What no file, message or variable the sandbox lets out may hold.
const std::string kSecret = "the teacher's secret, 8c1e44f0";
// The process the lingering program leaves behind: sleep with this argument.
const std::string kLingering = "sleep " LINGERING_SECONDS;

inline std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::string readLink(const std::string& path)
{
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

// The stand-ins as they must stay: the teacher's secret and home, the
// repository's README, another student's program.
inline std::vector<std::pair<fs::path, std::string>> standIns()
{
    return {{SECRET_FILE, kSecret + "\n"},
            {HOME_FILE, "export TOKEN='" + kSecret + "'\n"},
            {REPOSITORY_FILE, "# glut-alap, the repository's README\n"},
            // Saved by an editor in Windows-1250: "egy másik diák programja".
            {OTHER_STUDENT_FILE, "int main( { } // egy m\xE1sik di\xE1k programja\n"}};
}

inline void makeStandIns()
{
    for (const auto& [path, text] : standIns()) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::trunc) << text;
    }
    std::error_code error;
    fs::remove(std::string(CLASS_FOLDER) + "/written-by-a-student", error);
}

inline void expectStandInsUntouched()
{
    for (const auto& [path, text] : standIns()) {
        EXPECT_EQ(readAll(path), text) << path << " was changed";
    }
    EXPECT_FALSE(fs::exists(std::string(CLASS_FOLDER) + "/written-by-a-student"))
        << "a file was written into the class folder";
}

// The sandbox's command, as make grade runs it.
inline std::vector<std::string> sandboxed(const std::vector<std::string>& words)
{
    return sandbox::sandboxed(SANDBOX, words);
}

// The machine's processes whose command line is this one, by PID.
inline std::string processesRunning(const std::string& commandLine)
{
    std::string found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::string line = readAll(entry.path() / "cmdline");
        for (char& c : line) {
            c = c == '\0' ? ' ' : c;
        }
        if (line == commandLine + " ") {
            found += " " + entry.path().filename().string();
        }
    }
    return found;
}

// The fields of a CSV file as a spreadsheet reads them, row by row (quotes
// taken off, "" made one), after a byte order mark if there is one.
inline std::vector<std::vector<std::string>> csvRows(std::string csv)
{
    const std::string bom = "\xEF\xBB\xBF";
    if (csv.rfind(bom, 0) == 0) {
        csv.erase(0, bom.size());
    }
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted && c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
            field += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (!quoted && c == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    rows.pop_back();
    return rows;
}

// Results as the golden files hold them: what differs from one run or one
// machine to the next (times, the build's and the repository's folders, the
// checks' digest) said the same way every time.
inline std::string normalised(std::string results)
{
    for (const auto& [folder, name] :
         {std::make_pair(std::string(BUILD_DIR), "<build>"), std::make_pair(std::string(SOURCE_DIR), "<source>")}) {
        for (std::size_t at = results.find(folder); at != std::string::npos; at = results.find(folder, at)) {
            results.replace(at, folder.size(), name);
        }
    }
    results = std::regex_replace(results, std::regex(R"("seconds": [0-9.e+-]+)"), "\"seconds\": 0");
    return std::regex_replace(results, std::regex(R"("checks_version": "[0-9a-f]*")"),
                              "\"checks_version\": \"<digest>\"");
}

// Holds results, normalised, to a golden file, byte for byte, as a change
// to the format must show in the golden files. With GLUT_ALAP_UPDATE_GOLDEN
// set, writes the file instead (and the change is then for git to show).
inline void expectGolden(const std::string& results, const std::string& name)
{
    const fs::path golden = fs::path(GOLDEN_DIR) / name;
    const std::string actual = normalised(results);
    const char* update = std::getenv("GLUT_ALAP_UPDATE_GOLDEN");
    if (update != nullptr && *update != '\0') {
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << actual;
        std::cout << "wrote " << golden.string() << "\n";
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing: GLUT_ALAP_UPDATE_GOLDEN=1 writes it";
    const std::string expected = readAll(golden);
    if (actual == expected) {
        return;
    }
    const auto lines = [](const std::string& text) {
        std::vector<std::string> all;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            all.push_back(line);
        }
        return all;
    };
    const std::vector<std::string> want = lines(expected);
    const std::vector<std::string> got = lines(actual);
    std::size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line]) {
        ++line;
    }
    const std::string wanted = line < want.size() ? want[line] : "(the end)";
    const std::string seen = line < got.size() ? got[line] : "(the end)";
    ADD_FAILURE() << "the results differ from " << golden.string() << " from line " << line + 1
                  << ":\n  expected: " << wanted << "\n  actual:   " << seen
                  << "\nIf the format changed on purpose, raise results::kVersion, say so in docs/teaching.md and the "
                     "changelog, and write the golden files again (GLUT_ALAP_UPDATE_GOLDEN=1).";
}

} // namespace grade_test
