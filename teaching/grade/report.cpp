// ---------------------------------------------------------------------------
// grades.csv and report.html, from the class's results.
// ---------------------------------------------------------------------------
#include "report.h"

#include <fstream>
#include <sstream>

#include "text.h"

namespace grade {

namespace {

using results::Status;

std::string base64(const std::string& data)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const auto n = static_cast<unsigned>(static_cast<unsigned char>(data[i]) << 16 |
                                             static_cast<unsigned char>(data[i + 1]) << 8 |
                                             static_cast<unsigned char>(data[i + 2]));
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
    }
    if (i + 1 == data.size()) {
        const auto n = static_cast<unsigned>(static_cast<unsigned char>(data[i]) << 16);
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == data.size()) {
        const auto n = static_cast<unsigned>(static_cast<unsigned char>(data[i]) << 16 |
                                             static_cast<unsigned char>(data[i + 1]) << 8);
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
    }
    return out;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The first line of a message, for a table's cell.
std::string firstLine(const std::string& text)
{
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end) + " ...";
}

const char* const kStyle = R"(
body { font: 15px/1.45 system-ui, sans-serif; margin: 2em auto; max-width: 72em; padding: 0 1em; color: #1f2328; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; margin-top: 2em; border-top: 1px solid #d0d7de; padding-top: 1em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #d0d7de; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #f6f8fa; }
td.step { text-align: right; font-weight: 600; white-space: nowrap; }
table.class td:first-child { white-space: nowrap; }
.bar { display: inline-flex; gap: 2px; margin-left: 0.5em; vertical-align: middle; }
.bar i { display: inline-block; width: 0.7em; height: 0.9em; background: #d0d7de; }
.bar i.on { background: #1a7f37; }
.done { color: #1a7f37; } .not-yet { color: #9a6700; } .not-run { color: #57606a; }
.could-not-check { color: #bc4c00; font-weight: 600; } tr.grader td { background: #fff8c5; }
pre { white-space: pre-wrap; word-break: break-word; background: #f6f8fa; padding: 0.5em; margin: 0.3em 0 0;
      font-size: 0.9em; max-height: 20em; overflow: auto; }
.pictures { display: flex; flex-wrap: wrap; gap: 1em; margin: 0.5em 0 1em; }
figure { margin: 0; } figcaption { font-size: 0.9em; color: #57606a; }
details { margin: 0.5em 0; } summary { cursor: pointer; color: #1a7f37; } ul.done { color: #57606a; }
img { image-rendering: pixelated; border: 1px solid #d0d7de; max-width: 100%; }
)";

std::string statusClass(const std::string& status)
{
    std::string out = status;
    for (char& c : out) {
        c = c == ' ' ? '-' : c;
    }
    return out;
}

std::string stepBar(int step)
{
    std::string bar = "<span class=\"bar\" aria-hidden=\"true\">";
    for (int i = 1; i <= 9; ++i) {
        bar += i <= step ? "<i class=\"on\"></i>" : "<i></i>";
    }
    return bar + "</span>";
}

// The page's head: no script, no request, nothing but the page itself and
// its own pictures.
std::string pageHead(const std::string& title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
           "style-src 'unsafe-inline'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           text::html(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

// A student's checks: the step, what was done, and each check not done
// with what it saw and the pictures.
void studentSection(std::ostringstream& page, const results::Student& student, std::size_t i,
                    const std::filesystem::path& out)
{
    const std::string verdict = results::nameOf(student.verdict);
    page << "<h2 id=\"student-" << i + 1 << "\">" << text::html(student.name) << ": "
         << (student.step ? "step " + std::to_string(*student.step) : std::string("could not check"))
         << "</h2>\n<p>Folder: <code>" << text::html(student.folder) << "</code>. Verdict: <span class=\""
         << statusClass(verdict) << "\">" << text::html(verdict) << "</span>.";
    if (!student.note.empty()) {
        page << " " << text::html(student.note);
    }
    page << "</p>\n";
    // The checks done, folded: what is not done is what the teacher reads.
    std::string done;
    int doneCount = 0;
    for (const results::Check& check : student.checks) {
        if (check.status == Status::Done) {
            ++doneCount;
            done += "<li>step " + std::to_string(check.step) + ": " + text::html(check.lookedFor) + "</li>\n";
        }
    }
    if (doneCount > 0) {
        page << "<details><summary>" << doneCount << (doneCount == 1 ? " check" : " checks")
             << " done</summary>\n<ul class=\"done\">\n"
             << done << "</ul>\n</details>\n";
    }
    page << "<table class=\"checks\">\n<thead><tr><th>step</th><th>looked for</th><th>verdict</th></tr>"
            "</thead>\n<tbody>\n";
    // The checks not run (a step before them is not done) in one row.
    int firstNotRun = 0;
    int lastNotRun = 0;
    bool any = false;
    for (const results::Check& check : student.checks) {
        if (check.status == Status::Done) {
            continue;
        }
        any = true;
        if (check.status == Status::NotRun) {
            firstNotRun = firstNotRun == 0 ? check.step : firstNotRun;
            lastNotRun = check.step;
            continue;
        }
        const std::string status = results::nameOf(check.status);
        page << "<tr><td>" << check.step << "</td><td>" << text::html(check.lookedFor);
        if (!check.message.empty()) {
            page << "<pre>" << text::html(check.message) << "</pre>";
        }
        // Where the picture differs from glut-alap's, the two side by side.
        for (const results::Pictures& pair : check.pictures) {
            page << "<div class=\"pictures\">";
            for (const auto& [file, caption] : {std::make_pair(pair.yours, student.name + "'s program"),
                                                std::make_pair(pair.glutAlap, std::string("glut-alap"))}) {
                page << "<figure><img alt=\"" << text::html(caption) << "\" src=\"data:image/png;base64,"
                     << base64(readFile(out / file)) << "\"><figcaption>" << text::html(caption)
                     << "</figcaption></figure>";
            }
            page << "</div>";
        }
        page << "</td><td class=\"" << statusClass(status) << "\">" << text::html(status) << "</td></tr>\n";
    }
    if (firstNotRun > 0) {
        page << "<tr><td>" << firstNotRun
             << (lastNotRun > firstNotRun ? "&ndash;" + std::to_string(lastNotRun) : std::string()) << "</td><td>"
             << (lastNotRun > firstNotRun ? "every check of these steps" : "every check of this step")
             << ": an earlier step is not done</td><td class=\"not-run\">not run</td></tr>\n";
    }
    if (!any) {
        page << "<tr><td></td><td>every check of steps 1 to 9</td><td class=\"done\">done</td></tr>\n";
    }
    page << "</tbody>\n</table>\n";
}

} // namespace

std::string gradesCsv(const results::Class& graded)
{
    std::string csv = "student,step,identifier,verdict,first_not_done_step,first_not_done,message,folder,seconds\n";
    for (const results::Student& student : graded.students) {
        const std::optional<results::Check>& first = student.firstNotDone;
        csv += text::csvField(student.name) + "," + (student.step ? std::to_string(*student.step) : "") + "," +
               text::csvField(student.identifier) + "," + text::csvField(results::nameOf(student.verdict)) + "," +
               (first ? std::to_string(first->step) : "") + "," + text::csvField(first ? first->lookedFor : "") + "," +
               text::csvField(first ? first->message : "") + "," + text::csvField(student.folder) + "," +
               std::to_string(static_cast<int>(student.seconds)) + "\n";
    }
    return csv;
}

std::string reportHtml(const results::Class& graded, const std::filesystem::path& out,
                       const std::vector<std::string>& notes)
{
    std::ostringstream page;
    page << pageHead("glut-alap: the class's steps") << "<h1>The class's steps</h1>\n<p>" << graded.students.size()
         << " students of " << text::html(std::filesystem::path(graded.given).filename().string())
         << ", each program judged by glut-alap's step checks, steps 1 to 9, by what its window shows and what it "
            "prints. A student's step is the last of an unbroken run of steps done.</p>\n"
         << "<table class=\"class\">\n<thead><tr><th>student</th><th>verdict</th><th>step</th>"
            "<th>first check not done</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < graded.students.size(); ++i) {
        const results::Student& student = graded.students[i];
        const std::string verdict = results::nameOf(student.verdict);
        page << (student.step ? "<tr>" : "<tr class=\"grader\">") << "<td><a href=\"#student-" << i + 1 << "\">"
             << text::html(student.name) << "</a></td><td class=\"" << statusClass(verdict) << "\">"
             << text::html(verdict) << "</td><td class=\"step\">"
             << (student.step ? std::to_string(*student.step) + stepBar(*student.step) : "&ndash;") << "</td><td>";
        if (!student.step) {
            // Not the student's doing: why the grader could not check them.
            page << "<span class=\"could-not-check\">"
                 << text::html(student.firstNotDone ? firstLine(student.firstNotDone->message) : "") << "</span>";
        } else if (!student.firstNotDone) {
            page << "<span class=\"done\">every check done</span>";
        } else {
            // What was looked for; for the build, what the compiler said first.
            const results::Check& first = *student.firstNotDone;
            const std::string what =
                first.check == "compiles" || first.lookedFor.empty() ? firstLine(first.message) : first.lookedFor;
            page << "step " << first.step << ": " << text::html(what);
        }
        page << "</td></tr>\n";
    }
    page << "</tbody>\n</table>\n";
    if (!notes.empty()) {
        page << "<ul class=\"notes\">\n";
        for (const std::string& note : notes) {
            page << "<li>" << text::html(note) << "</li>\n";
        }
        page << "</ul>\n";
    }

    for (std::size_t i = 0; i < graded.students.size(); ++i) {
        studentSection(page, graded.students[i], i, out);
    }
    page << "</body>\n</html>\n";
    return page.str();
}

std::string feedbackPage(const results::Student& student, const std::filesystem::path& out)
{
    std::ostringstream page;
    page << pageHead("glut-alap: your program's steps") << "<h1>Your program's steps</h1>\n"
         << "<p>Your program was judged by glut-alap's step checks, steps 1 to 9, by what its window shows and what "
            "it prints. Your step is the last of an unbroken run of steps done. Each check not done says what it "
            "looked for and what it saw; where your window differs from glut-alap's, the two pictures stand side by "
            "side, yours first. <code>make step N=9</code> runs the same checks on your own machine.</p>\n";
    studentSection(page, student, 0, out);
    page << "</body>\n</html>\n";
    return page.str();
}

} // namespace grade
