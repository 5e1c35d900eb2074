// ---------------------------------------------------------------------------
// What make grade writes for the teacher, besides results.json: grades.csv
// for the gradebook, and report.html, one page to read it all
// in a browser from the disk. Everything a student wrote (a name, a
// compiler's quote of their code, what their program printed) is data:
// escaped for HTML and CSV, never run, and no formula to a spreadsheet.
// ---------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "results.h"

namespace grade {

// results.json is the class's results as teaching/results writes them.
std::string gradesCsv(const results::Class& graded);
// Pictures (paths relative to `out`) are read from `out` and put in the
// page itself, so that it opens anywhere, with no other file. `notes` are
// said under the class's table (what did not meet on the grading worksheet).
std::string reportHtml(const results::Class& graded, const std::filesystem::path& out,
                       const std::vector<std::string>& notes = {});
// One student's page alone, the same way: their checks, messages and
// pictures, and no other student's (the feedback a student is given).
std::string feedbackPage(const results::Student& student, const std::filesystem::path& out);

} // namespace grade
