// ---------------------------------------------------------------------------
// Building a learner's program: the compiler's command, its first error in
// words, and the stand-in headers for Windows' and a Mac's habits.
// ---------------------------------------------------------------------------
#include "build_program.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "child.h"
#include "text.h"

namespace steps {

namespace fs = std::filesystem;
using results::Status;

namespace {

// The compiler's first error, with the lines that show where it is.
std::string firstError(const std::string& errors)
{
    std::istringstream lines(errors);
    std::string found;
    int context = 0;
    for (std::string line; std::getline(lines, line);) {
        const bool error =
            line.find("error:") != std::string::npos || line.find("undefined reference") != std::string::npos;
        if (found.empty() && error) {
            found = line;
            context = 3;
        } else if (!found.empty() && context > 0 && !line.empty() &&
                   (line[0] == ' ' || line.find(" | ") != std::string::npos)) {
            found += "\n" + line;
            --context;
        } else if (!found.empty()) {
            break;
        }
    }
    return found.empty() ? text::cutUtf8(errors, 2000) : found;
}

// What the sandbox said it stopped, if it did (its lines start "sandbox: ").
std::string sandboxSaid(const std::string& errors)
{
    std::istringstream lines(errors);
    std::string said;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("sandbox: ", 0) == 0) {
            said += (said.empty() ? "" : "\n") + line.substr(9);
        }
    }
    return said;
}

// The name an error says was never declared, or "": GCC's "error: 'name'
// was not declared in this scope" or "... has not been declared", the name
// quoted 'so' in the C locale and in curly quotes in UTF-8.
std::string undeclaredIn(const std::string& error)
{
    const auto isNameChar = [](char c, bool first) {
        return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
    };
    const auto quoteAt = [&](std::size_t at, const std::string& curly) {
        return error.compare(at, 1, "'") == 0 ? 1 : error.compare(at, curly.size(), curly) == 0 ? curly.size() : 0;
    };
    for (std::size_t at = error.find("error: "); at != std::string::npos; at = error.find("error: ", at + 1)) {
        std::size_t i = at + 7;
        const std::size_t open = quoteAt(i, "\xe2\x80\x98");
        if (open == 0) {
            continue;
        }
        const std::size_t start = i += open;
        while (i < error.size() && isNameChar(error[i], i == start)) {
            ++i;
        }
        const std::size_t close = quoteAt(i, "\xe2\x80\x99");
        if (i == start || close == 0) {
            continue;
        }
        const std::string rest = error.substr(i + close);
        if (rest.rfind(" was not declared in this scope", 0) == 0 || rest.rfind(" has not been declared", 0) == 0) {
            return error.substr(start, i - start);
        }
    }
    return "";
}

// A first error that names something never declared, in a program that
// includes windows.h: most likely one of Windows' own calls, which the
// checks cannot give it. What to say about it, or nothing.
std::string windowsCall(const std::string& errors, const std::vector<std::string>& sources)
{
    const std::string first = firstError(errors);
    const std::string name = undeclaredIn(first);
    if (name.empty()) {
        return "";
    }
    bool windows = false;
    for (const std::string& source : sources) {
        std::ifstream in(source);
        for (std::string line; !windows && std::getline(in, line);) {
            std::transform(line.begin(), line.end(), line.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            windows = line.find("#include") != std::string::npos && line.find("windows.h") != std::string::npos;
        }
    }
    if (!windows) {
        return "";
    }
    return "\n" + name + " is not declared. The program includes windows.h: if " + name +
           " is one of Windows' own calls, it is not there where the checks run, on Linux, and windows.h is only a "
           "stand-in for the GL headers' sake. GLUT and the C++ library have what the program needs (glutTimerFunc "
           "in place of Sleep, say).";
}

// Visual Studio's habits, kept for the GL headers' sake, as headers that
// stand in for Windows' own, searched after the learner's folder: a
// windows.h that GL's headers need there and nothing here, a stdafx.h or
// pch.h the project was made with, <tchar.h> for _tmain, and GLUT's headers
// by the names Windows, blind to case, finds them under; and a Mac's
// <GLUT/glut.h> and <OpenGL/gl.h>. Written into the
// work folder, where the sandbox lets the compiler see them (and kept out of
// the repository, where names that differ only in case would clash on
// Windows and macOS).
bool writeWindowsHabits(const fs::path& dir)
{
    const std::string standIn = "// A stand-in for Windows' header: on Linux, GL and GLUT need nothing from it.\n";
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"windows.h", standIn},
        {"Windows.h", standIn},
        {"WINDOWS.H", standIn},
        {"stdafx.h", standIn},
        {"StdAfx.h", standIn},
        {"pch.h", standIn},
        {"tchar.h", standIn + "#define _tmain main\n#define _TCHAR char\n#define _T(text) text\n"},
        {"glut.h", "#include <GL/glut.h>\n"},
        {"gl/glut.h", "#include <GL/glut.h>\n"},
        {"gl/gl.h", "#include <GL/gl.h>\n"},
        {"gl/glu.h", "#include <GL/glu.h>\n"},
        {"gl/freeglut.h", "#include <GL/freeglut.h>\n"},
        {"GL/GLUT.H", "#include <GL/glut.h>\n"},
        {"GL/Glut.h", "#include <GL/glut.h>\n"},
        // And a Mac's, where GLUT and GL are frameworks.
        {"GLUT/glut.h", "#include <GL/glut.h>\n"},
        {"OpenGL/gl.h", "#include <GL/gl.h>\n"},
        {"OpenGL/glu.h", "#include <GL/glu.h>\n"},
    };
    std::error_code error;
    fs::remove_all(dir, error);
    for (const auto& [name, text] : headers) {
        fs::create_directories((dir / name).parent_path(), error);
        std::ofstream out(dir / name);
        out << "#pragma once\n" << text;
        if (!out) {
            return false;
        }
    }
    return true;
}

} // namespace

Build buildProgram(const fs::path& dir, const fs::path& work, const std::string& sandbox)
{
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        return {Status::CouldNotCheck, "there is no folder " + dir.string()};
    }
    std::vector<std::string> sources;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".cpp") {
            sources.push_back(entry.path().string());
        }
    }
    if (sources.empty()) {
        return {Status::NotYet, "there is no .cpp file in " + dir.string() + " or below"};
    }
    std::sort(sources.begin(), sources.end());
    fs::create_directories(work);
    const fs::path program = work / "glut-alap";
    const fs::path habits = work / "windows-habits";
    if (!writeWindowsHabits(habits)) {
        return {Status::CouldNotCheck, "cannot write the stand-in headers in " + habits.string()};
    }
    // As glut-alap is built: C++17, its folder for #include "...", GL, GLUT
    // and the maths library; unoptimised, with what a debugger needs, as a
    // program being written wants it. At the lowest priority, so that the
    // checks of another program, running beside this one in make test, keep
    // their pace. In the sandbox, as an #include reads files too, and a
    // compile error quotes them.
    std::vector<std::string> command;
    if (!sandbox.empty()) {
        command = {sandbox, "--name", "the compiler", "--read", dir.string(), "--write", work.string(), "--"};
    }
    command.insert(command.end(), {"nice", "-n", "19", STEP_COMPILER, "-std=c++17", "-g", "-I", dir.string()});
    // A project kept in a folder of the folder given (a zip's, handed in
    // through make grade) has its own root for #include "...": the folder
    // that holds all its .cpp files.
    fs::path root = fs::path(sources.front()).parent_path();
    for (const std::string& source : sources) {
        while (fs::path(source).lexically_relative(root).string().rfind("..", 0) == 0) {
            root = root.parent_path();
        }
    }
    if (root != dir) {
        command.insert(command.end(), {"-I", root.string()});
    }
    command.insert(command.end(), {"-idirafter", habits.string()});
    command.insert(command.end(), sources.begin(), sources.end());
    command.insert(command.end(), {"-o", program.string()});
    std::istringstream libraries(STEP_LIBRARIES);
    for (std::string library; libraries >> library;) {
        command.push_back(library);
    }
    command.push_back("-lm");

    // Built before from the same files, none changed since: no need to build again.
    std::string said;
    for (const std::string& word : command) {
        said += word + "\n";
    }
    const fs::path stamp = work / "built-with";
    std::ifstream last(stamp);
    const std::string lastSaid((std::istreambuf_iterator<char>(last)), std::istreambuf_iterator<char>());
    bool current = lastSaid == said && fs::exists(program, error);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir, error)) {
        current =
            current && (!entry.is_regular_file() || entry.last_write_time() <= fs::last_write_time(program, error));
    }
    if (current) {
        return {Status::Done, program.string()};
    }
    fs::remove(stamp, error);
    const support::Finished compiled = support::runToEnd(command, 300000);
    if (compiled.status != 0 || !fs::exists(program)) {
        const std::string limit = sandboxSaid(compiled.errors);
        if (limit.rfind("cannot make the sandbox", 0) == 0) {
            return {Status::CouldNotCheck, limit};
        }
        if (!limit.empty()) {
            return {Status::NotYet, "the program could not be compiled: " + limit};
        }
        // The program's own files are the checks' copies, made readable to
        // the compiler: one it cannot read is the checks' fault.
        const std::string first = firstError(compiled.errors);
        if (first.find(dir.string()) != std::string::npos && first.find("Permission denied") != std::string::npos) {
            return {Status::CouldNotCheck, "the compiler may not read the program's own files (a fault of the "
                                           "checks, not the program's): " +
                                               first};
        }
        return {Status::NotYet, "the program does not compile; the first error:\n" + firstError(compiled.errors) +
                                    windowsCall(compiled.errors, sources)};
    }
    std::ofstream(stamp) << said;
    return {Status::Done, program.string()};
}

} // namespace steps
