// ---------------------------------------------------------------------------
// Building a learner's program as glut-alap is built: every .cpp file of a
// folder, at any depth, compiled and linked as C++17 with GL, GLUT and the
// maths library, into a work folder. Windows' and a Mac's habits that serve
// only the GL headers compile as they stand (stand-in headers); a program
// that really calls Windows is told so.
// ---------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <string>

#include "results.h"

namespace steps {

struct Build {
    results::Status verdict;
    std::string message; // what went wrong, or the program's path
};

// Builds the program of `dir` into `work`, or finds it built there from the
// same files. `sandbox` is the sandbox's program to compile in (make grade:
// an #include reads files too), or "" to compile on the machine itself.
Build buildProgram(const std::filesystem::path& dir, const std::filesystem::path& work, const std::string& sandbox);

} // namespace steps
