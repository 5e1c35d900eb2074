// ---------------------------------------------------------------------------
// Moodle's grading worksheet ("Download grading worksheet", the offline
// grading worksheet feedback type, mod/assign/feedback/offline/), filled
// with the class's grades and comments, for "Upload grading worksheet".
// Moodle writes it as a UTF-8 CSV with a byte order mark, a row a student:
// Identifier ("Participant <number>", the number in the student's folder's
// name), Full name, ..., Grade, Maximum Grade, ..., Feedback comments, its
// headers in the site's language. Its upload matches rows by the number at
// the end of Identifier, and reads Grade and Feedback comments (as HTML);
// it reads nothing else of what is filled here.
// ---------------------------------------------------------------------------
#pragma once

#include <string>
#include <vector>

#include "results.h"

namespace grade {

// What filling a worksheet gave: the file, and what did not meet.
struct FilledWorksheet {
    std::string csv;                    // the worksheet, byte for byte, but Grade and Feedback comments
    std::string columns;                // which columns were read and filled, for the teacher
    std::vector<std::string> noRow;     // students graded whom no row names
    std::vector<std::string> noFolder;  // rows (their Full name or Identifier) that no student's folder names
    std::vector<std::string> notGraded; // rows of students who could not be checked: left as they were
};

// Fills `worksheet` (the file's text) from `graded`: for each row whose
// Identifier's number is a student's (or, in a group assignment, whose
// Group is a group's), Grade with the student's step scaled to the row's
// Maximum Grade (9 steps to the maximum), or `scale[step]` when a scale
// is given (ten grades, steps 0 to 9), rounded to the decimals Maximum
// Grade has and written with its decimal mark; and Feedback comments
// with the step and the first check not done, as HTML-escaped text. The
// rest of the file is left as it came: its order, quoting, separator,
// line ends, byte order mark and headers. Throws std::runtime_error, for
// the teacher, for a file that is not such a worksheet.
FilledWorksheet fillWorksheet(const std::string& worksheet, const results::Class& graded,
                              const std::vector<double>& scale);

// The grades of `SCALE=`: ten numbers, comma or space apart; throws
// std::runtime_error, saying why, for any other text.
std::vector<double> scaleFrom(const std::string& text);

} // namespace grade
