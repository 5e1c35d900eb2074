// ---------------------------------------------------------------------------
// The docs stay true to the project: every relative link and anchor lands,
// every file, call and block of code they quote is in the source as quoted,
// every exercise patch still applies, the tests an exercise's text names
// are among those its change makes fail, and the frame listing is what the
// program does today. Each finding names the page and line.
// ---------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "x11.h"

namespace {

namespace fs = std::filesystem;
const fs::path kTop = DOCS_SOURCE_DIR;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Runs of blanks made one space, so that a quote may wrap where the code does not.
std::string squeezed(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n';
        if (!blank || (!out.empty() && out.back() != ' ')) {
            out += blank ? ' ' : c;
        }
    }
    return trimmed(out);
}

// A page of the docs, cut into what is prose and what is fenced code.
struct Page {
    fs::path path;
    std::vector<std::string> lines;
    std::vector<bool> inCode; // the line is inside (or fences) a code block
    bool generated = false;   // made by tools/make-pictures.sh

    std::string where(std::size_t line) const
    {
        return fs::relative(path, kTop).string() + ":" + std::to_string(line + 1);
    }
};

Page readPage(const fs::path& path)
{
    Page page{path, linesOf(readFile(path)), {}, false};
    bool code = false;
    for (const std::string& line : page.lines) {
        const bool fence = trimmed(line).rfind("```", 0) == 0;
        page.inCode.push_back(code || fence);
        code = fence ? !code : code;
    }
    page.generated = !page.lines.empty() && page.lines[0].find("Made by tools/make-pictures.sh") != std::string::npos;
    return page;
}

// README.md, CHANGELOG.md and every page under docs/.
std::vector<Page> allPages()
{
    std::vector<Page> pages = {readPage(kTop / "README.md"), readPage(kTop / "CHANGELOG.md")};
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "docs")) {
        if (entry.path().extension() == ".md") {
            pages.push_back(readPage(entry.path()));
        }
    }
    return pages;
}

// The prose of a line with its `code spans` taken out, and the spans.
std::string proseOf(const std::string& line, std::vector<std::string>* spans = nullptr)
{
    std::string prose;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t open = line.find('`', at);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = line.find('`', open + 1);
        if (close == std::string::npos) {
            break;
        }
        prose += line.substr(at, open - at);
        if (spans != nullptr) {
            spans->push_back(line.substr(open + 1, close - open - 1));
        }
        at = close + 1;
    }
    return prose + line.substr(std::min(at, line.size()));
}

// The anchors GitHub gives a page's headings: lower case, punctuation
// dropped, spaces as hyphens, a repeated one numbered.
std::set<std::string> anchorsOf(const Page& page)
{
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        const std::string& line = page.lines[i];
        if (page.inCode[i] || line.empty() || line[0] != '#') {
            continue;
        }
        std::string slug;
        for (const char c : trimmed(line.substr(line.find_first_not_of('#')))) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') {
                slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (c == ' ') {
                slug += '-';
            }
        }
        const int count = seen[slug]++;
        anchors.insert(count == 0 ? slug : slug + "-" + std::to_string(count));
    }
    return anchors;
}

// What is wrong with a link from `page` to `target`, or "" if it lands.
std::string brokenLink(const Page& page, const std::string& target)
{
    const std::size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
    const fs::path path = file.empty() ? page.path : fs::weakly_canonical(page.path.parent_path() / file);
    if (!fs::exists(path)) {
        return "no such file: " + file;
    }
    if (anchor.empty()) {
        return "";
    }
    if (path.extension() == ".md") {
        return anchorsOf(readPage(path)).count(anchor) == 1 ? "" : "no heading with the anchor #" + anchor;
    }
    // A line of a source file, as a code forge shows it: #L95.
    const std::smatch line = [&] {
        std::smatch m;
        std::regex_match(anchor, m, std::regex("L([0-9]+)"));
        return m;
    }();
    if (line.empty()) {
        return "#" + anchor + " is neither a heading nor a line";
    }
    const std::size_t lines = linesOf(readFile(path)).size();
    return std::stoul(line[1]) <= lines ? "" : file + " has only " + std::to_string(lines) + " lines";
}

TEST(DocsLinks, EveryRelativeLinkAndAnchorLands)
{
    const std::regex link(R"(\]\(([^)\s]+)\))");
    int checked = 0;
    for (const Page& page : allPages()) {
        for (std::size_t i = 0; i < page.lines.size(); ++i) {
            if (page.inCode[i]) {
                continue;
            }
            const std::string prose = proseOf(page.lines[i]);
            for (std::sregex_iterator m(prose.begin(), prose.end(), link), end; m != end; ++m) {
                const std::string target = (*m)[1];
                if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
                    continue;
                }
                ++checked;
                const std::string broken = brokenLink(page, target);
                EXPECT_EQ(broken, "") << page.where(i) << ": link to " << target;
            }
        }
    }
    EXPECT_GT(checked, 0) << "no relative link found: the check would pass on nothing";
}

// The files of the source tree that code may be quoted from.
std::string sourceText()
{
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "src")) {
        if (entry.is_regular_file()) {
            all += squeezed(readFile(entry.path())) + "\n";
        }
    }
    return all;
}

// A fenced block whose first line names a file, "// src/render/draw_scene.cpp",
// quotes that file: its lines, trimmed, stand there one after another. A
// line "// ..." leaves out any number of lines.
TEST(DocsCode, EveryQuotedBlockIsInItsFileAsQuoted)
{
    int checked = 0;
    for (const Page& page : allPages()) {
        for (std::size_t i = 0; i + 1 < page.lines.size(); ++i) {
            const std::string fence = trimmed(page.lines[i]);
            const std::string first = trimmed(page.lines[i + 1]);
            if (fence.rfind("```", 0) != 0 || fence.size() == 3 || first.rfind("// ", 0) != 0 ||
                first.find('/', 3) == std::string::npos) {
                continue;
            }
            const std::string named = first.substr(3, first.find_first_of(", ", 3) - 3);
            ASSERT_TRUE(fs::exists(kTop / named))
                << page.where(i + 1) << ": quotes " << named << ", which is not there";
            const std::vector<std::string> source = linesOf(readFile(kTop / named));
            std::size_t from = 0; // the quote goes on from here in the source
            std::vector<std::string> piece;
            std::size_t end = i + 2;
            for (; end < page.lines.size() && trimmed(page.lines[end]) != "```"; ++end) {
                piece.push_back(trimmed(page.lines[end]));
            }
            piece.push_back("// ...");
            std::vector<std::string> run;
            for (const std::string& line : piece) {
                if (line != "// ...") {
                    run.push_back(line);
                    continue;
                }
                bool found = run.empty();
                for (std::size_t s = from; !found && s + run.size() <= source.size(); ++s) {
                    std::size_t k = 0;
                    while (k < run.size() && trimmed(source[s + k]) == run[k]) {
                        ++k;
                    }
                    if (k == run.size()) {
                        found = true;
                        from = s + k;
                    }
                }
                EXPECT_TRUE(found) << page.where(i + 1) << ": these lines are not in " << named
                                   << " as quoted (in this order):\n  " << (run.empty() ? "" : run.front())
                                   << (run.size() > 1 ? "\n  ..." : "");
                run.clear();
            }
            ++checked;
            i = end;
        }
    }
    EXPECT_GT(checked, 0) << "no quoted block found: the check would pass on nothing";
}

// In the pages that teach (docs/learn), a `call(...)` span is code of the
// program, quoted as it stands in src/; a bare `name()` names a function
// the program defines or calls. In every page, a span that names a file of
// the tree (`src/render/draw_scene.cpp`) names one that is there.
TEST(DocsCode, EveryNamedFileAndCallIsThere)
{
    const std::string source = sourceText();
    const std::regex call(R"(^[A-Za-z_][A-Za-z0-9_:.]*\((.*)\);?$)");
    const std::regex treePath(R"(^(src|tests|teaching|tools|docs|data|cmake|bench|\.ci)/[A-Za-z0-9_./-]+$)");
    int calls = 0;
    for (const Page& page : allPages()) {
        // The tour's pages and the steps' (docs/learn/steps).
        const fs::path folder = page.path.parent_path();
        const bool teaching =
            (folder == kTop / "docs" / "learn" || folder == kTop / "docs" / "learn" / "steps") && !page.generated;
        for (std::size_t i = 0; i < page.lines.size(); ++i) {
            if (page.inCode[i]) {
                continue;
            }
            std::vector<std::string> spans;
            proseOf(page.lines[i], &spans);
            for (const std::string& span : spans) {
                std::smatch m;
                if (std::regex_match(span, treePath)) {
                    EXPECT_TRUE(fs::exists(kTop / span))
                        << page.where(i) << ": names " << span << ", which is not there";
                } else if (teaching && std::regex_match(span, m, call)) {
                    ++calls;
                    const std::string quoted = m[1].length() == 0 ? span.substr(0, span.find('(') + 1) : squeezed(span);
                    EXPECT_TRUE(source.find(quoted) != std::string::npos)
                        << page.where(i) << ": `" << span << "` is not in src/ as quoted";
                }
            }
        }
    }
    EXPECT_GT(calls, 0) << "no call found in docs/learn: the check would pass on nothing";
}

std::vector<fs::path> exercisePatches()
{
    std::vector<fs::path> patches;
    // The exercises' own patches, and the solutions of those a learner writes.
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "docs" / "learn" / "exercises")) {
        if (entry.path().extension() == ".patch") {
            patches.push_back(entry.path());
        }
    }
    return patches;
}

TEST(DocsExercises, EveryPatchStillApplies)
{
    const std::vector<fs::path> patches = exercisePatches();
    EXPECT_FALSE(patches.empty()) << "no exercise patch found: the check would pass on nothing";
    for (const fs::path& patch : patches) {
        // git apply reads the tree itself, not the index, and changes nothing with --check.
        const support::Finished check =
            support::runToEnd({"git", "-C", kTop.string(), "apply", "--check", patch.string()});
        EXPECT_EQ(check.status, 0) << patch.filename()
                                   << " no longer applies to the source: make it again against today's code\n"
                                   << check.errors;
    }
}

// exercises.md explains, exercise by exercise, why tests fail; each test it
// names must be in that exercise's results, made by running them.
TEST(DocsExercises, TestsTheTextNamesAreAmongThoseThatFail)
{
    const Page page = readPage(kTop / "docs" / "learn" / "exercises.md");
    const std::regex results(R"(\(exercises/([a-z-]+)\.md\))");
    const std::regex testName(R"(^[A-Za-z]*/?[A-Z][A-Za-z]*Test\.[A-Za-z/]+$)");
    std::string failing; // the results of the section's exercise
    int named = 0;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        std::smatch m;
        if (std::regex_search(page.lines[i], m, results)) {
            failing = readFile(kTop / "docs" / "learn" / "exercises" / (m[1].str() + ".md"));
        }
        std::vector<std::string> spans;
        proseOf(page.lines[i], &spans);
        for (const std::string& span : spans) {
            if (std::regex_match(span, testName)) {
                ++named;
                // A name may leave out a table's prefix or row, naming them all.
                EXPECT_TRUE(failing.find(span) != std::string::npos)
                    << page.where(i) << ": the text says " << span
                    << " fails, but the exercise's results (make pictures) do not list it";
            }
        }
    }
    EXPECT_GT(named, 0) << "no test named in exercises.md: the check would pass on nothing";
}

// A page the docs tools make must be what they make today, line for line.
void expectMadeToday(const std::vector<std::string>& tool, const std::string& page, const std::string& alone)
{
    const support::Finished made = support::runToEnd(tool);
    ASSERT_EQ(made.status, 0) << tool.front() << " failed: " << made.errors;
    const std::vector<std::string> today = linesOf(made.output);
    const std::vector<std::string> committed = linesOf(readFile(kTop / page));
    for (std::size_t i = 0; i < std::max(today.size(), committed.size()); ++i) {
        const std::string now = i < today.size() ? today[i] : "(no line)";
        const std::string then = i < committed.size() ? committed[i] : "(no line)";
        ASSERT_EQ(then, now) << page << ":" << i + 1
                             << " differs from what the program does today: make pictures makes it again, or"
                                " alone: "
                             << alone;
    }
}

TEST(DocsListing, IsWhatTheProgramDoesToday)
{
    expectMadeToday({FRAME_LISTING, kTop.string()}, "docs/learn/frame-listing.md",
                    "build/tests/frame_listing . > docs/learn/frame-listing.md");
}

// The numbers come from the real GL, so this one needs the X server.
TEST(DocsVertexRoute, IsWhatTheProgramDoesToday)
{
    expectMadeToday({SCENE_PICTURES, "--route"}, "docs/learn/vertex-route.md",
                    "build/tests/scene_pictures --route > docs/learn/vertex-route.md");
}

// ---- the CI workflow and the pages whose commands it runs ---------------------

// A step of a workflow job: its name and what it runs ("" for an action).
struct Step {
    std::string name;
    std::string run;
    std::size_t line;
};

// The steps of each job of a workflow, read from the file as it is laid
// out (jobs at two spaces, steps at six, their keys at eight).
std::map<std::string, std::vector<Step>> workflowJobs(const std::vector<std::string>& lines)
{
    std::map<std::string, std::vector<Step>> jobs;
    const std::regex job(R"(^  ([A-Za-z0-9_-]+):\s*$)");
    const std::regex key(R"(^      (- |  )(name|run): ?(.*)$)");
    bool inJobs = false;
    std::string current;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::smatch match;
        if (line.rfind("jobs:", 0) == 0) {
            inJobs = true;
        } else if (inJobs && std::regex_match(line, match, job)) {
            current = match[1];
            jobs[current];
        } else if (!current.empty() && std::regex_match(line, match, key)) {
            std::vector<Step>& steps = jobs[current];
            if (match[1] == "- " || steps.empty()) {
                steps.push_back(Step{"", "", i + 1});
            }
            std::string value = trimmed(match[3]);
            if (match[2] == "run" && value == "|") {
                // A block: every deeper line that follows.
                value.clear();
                while (i + 1 < lines.size() &&
                       (lines[i + 1].rfind("          ", 0) == 0 || trimmed(lines[i + 1]).empty())) {
                    value += trimmed(lines[++i]) + "\n";
                }
            }
            (match[2] == "name" ? steps.back().name : steps.back().run) = value;
        }
    }
    return jobs;
}

// The commands of a block of shell or batch lines: each line that is not
// blank or a "# comment" of its own, its "  # comment" taken off.
std::vector<std::string> commandsOf(const std::vector<std::string>& block)
{
    std::vector<std::string> commands;
    for (const std::string& line : block) {
        const std::size_t comment = trimmed(line).rfind('#', 0) == 0 ? 0 : line.find(" #");
        const std::string command = trimmed(line.substr(0, comment));
        if (!command.empty()) {
            commands.push_back(command);
        }
    }
    return commands;
}

// Each job of the workflows (CI's, and the steps' for a student's
// repository) runs, in order, exactly the commands of the one block its
// page marks with <!-- ci: JOB -->: a step named after a command it runs is
// such a command. So neither the page nor the job can change a command alone.
TEST(DocsWorkflow, EachJobRunsTheCommandsItsPageGives)
{
    std::map<std::string, std::vector<Step>> jobs;
    std::map<std::string, fs::path> workflowOf;
    for (const auto& entry : fs::directory_iterator(kTop / ".github" / "workflows")) {
        const std::map<std::string, std::vector<Step>> own = workflowJobs(linesOf(readFile(entry.path())));
        ASSERT_FALSE(own.empty()) << entry.path() << " has no jobs";
        for (const auto& [job, steps] : own) {
            EXPECT_EQ(jobs.count(job), 0u) << "job \"" << job << "\" is in two workflows";
            jobs[job] = steps;
            workflowOf[job] = entry.path();
        }
    }

    std::map<std::string, std::vector<std::string>> marked; // job -> the page's commands
    std::map<std::string, std::string> markedWhere;
    const std::regex marker(R"(^<!-- ci: ([A-Za-z0-9_-]+) -->$)");
    for (const Page& page : allPages()) {
        for (std::size_t i = 0; i < page.lines.size(); ++i) {
            std::smatch match;
            if (page.inCode[i] || !std::regex_match(page.lines[i], match, marker)) {
                continue;
            }
            const std::string job = match[1];
            ASSERT_TRUE(i + 1 < page.lines.size() && trimmed(page.lines[i + 1]).rfind("```", 0) == 0)
                << page.where(i) << ": the marker must stand right above a block of commands";
            EXPECT_EQ(jobs.count(job), 1u) << page.where(i) << ": the workflow has no job \"" << job << "\"";
            EXPECT_EQ(marked.count(job), 0u)
                << page.where(i) << ": job \"" << job << "\" is marked already at " << markedWhere[job];
            std::vector<std::string> block;
            for (std::size_t j = i + 2; j < page.lines.size() && trimmed(page.lines[j]).rfind("```", 0) != 0; ++j) {
                block.push_back(page.lines[j]);
            }
            marked[job] = commandsOf(block);
            markedWhere[job] = page.where(i);
        }
    }

    for (const auto& [job, steps] : jobs) {
        std::vector<std::string> commands;
        for (const Step& step : steps) {
            if (!step.name.empty() && step.run.find(step.name) != std::string::npos) {
                commands.push_back(step.name);
            }
        }
        ASSERT_EQ(marked.count(job), 1u) << "job \"" << job << "\" runs " << ::testing::PrintToString(commands)
                                         << ", but no page marks its commands with <!-- ci: " << job << " -->";
        EXPECT_EQ(commands, marked.at(job))
            << "job \"" << job << "\" of " << fs::relative(workflowOf[job], kTop).string() << " against the block at "
            << markedWhere.at(job);
    }
}

TEST(DocsPictures, AreSmall)
{
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "docs")) {
        const std::string type = entry.path().extension().string();
        if (type == ".png" || type == ".gif") {
            ++pictures;
            EXPECT_LE(fs::file_size(entry.path()), 64u * 1024u) << fs::relative(entry.path(), kTop);
        }
    }
    EXPECT_GT(pictures, 0) << "no picture found: the check would pass on nothing";
}

// The picture of make grade's report is of the page as its code writes it
// today: tools/make-report-picture.sh notes that code's digest in the
// picture, as its PNG comment.
TEST(DocsPictures, TheReportIsThePageWrittenToday)
{
    const std::string png = readFile(kTop / "docs" / "teaching-report.png");
    std::string comment;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            length = length << 8 | static_cast<unsigned char>(png[at + i]);
        }
        const std::string text = png.substr(at + 8, length);
        if (png.compare(at + 4, 4, "tEXt") == 0 && text.rfind(std::string("comment") + '\0', 0) == 0) {
            comment = text.substr(8);
        }
        at += 12 + length;
    }
    const support::Finished digest =
        support::runToEnd({"sha256sum", (kTop / "teaching" / "grade" / "report.cpp").string()});
    ASSERT_EQ(digest.status, 0) << digest.errors;
    EXPECT_EQ(comment, "report.cpp " + digest.output.substr(0, 64))
        << "docs/teaching-report.png is of another report.cpp than today's; make pictures";
}

// The pictures of what the window never shows, drawn again now by the
// program's own projection and frame: each must be the committed one, pixel
// for pixel.
TEST(DocsPictures, WhatTheWindowNeverShowsIsDrawnToday)
{
    const fs::path work = fs::path(DOCS_WORK_DIR) / "scene-pictures";
    fs::create_directories(work);
    const support::Finished drawn = support::runToEnd({SCENE_PICTURES, work.string()});
    ASSERT_EQ(drawn.status, 0) << SCENE_PICTURES << " failed: " << drawn.errors;
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(work)) {
        if (entry.path().extension() != ".ppm") {
            continue;
        }
        ++pictures;
        const fs::path committed = kTop / "docs" / "learn" / "pictures" / entry.path().stem().concat(".png");
        const support::Image today = support::readPicture(entry.path().string());
        const support::Image then = support::readPicture(committed.string());
        ASSERT_EQ(then.width, today.width) << committed;
        ASSERT_EQ(then.height, today.height) << committed;
        int differences = 0;
        for (std::size_t i = 0; i < today.pixels.size(); ++i) {
            differences += support::near(today.pixels[i], then.pixels[i], 0) ? 0 : 1;
        }
        EXPECT_EQ(differences, 0) << fs::relative(committed, kTop)
                                  << ": pixels that differ from what the program draws today; make pictures";
    }
    EXPECT_GT(pictures, 0) << "scene_pictures drew nothing: the check would pass on nothing";
}

// The map of the code (docs/code.md): the teaching tools depend on the
// tests, never the other way round, but for the tools' own tests.
TEST(DocsCodeMap, NothingInTestsIncludesTheTeachingToolsButTheirOwnTests)
{
    std::set<std::string> teachingHeaders;
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "teaching")) {
        if (entry.path().extension() == ".h") {
            teachingHeaders.insert(entry.path().filename().string());
        }
        EXPECT_EQ(entry.path().filename().string().find("_test."), std::string::npos)
            << fs::relative(entry.path(), kTop) << ": a test in teaching/; the tools' tests are in tests/teaching/";
    }
    ASSERT_FALSE(teachingHeaders.empty()) << "no header in teaching/: the check would pass on nothing";
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "tests")) {
        const fs::path relative = fs::relative(entry.path(), kTop);
        if (!entry.is_regular_file() || relative.string().rfind("tests/teaching/", 0) == 0) {
            continue;
        }
        const std::vector<std::string> lines = linesOf(readFile(entry.path()));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch found;
            if (std::regex_search(lines[i], found, include)) {
                EXPECT_EQ(teachingHeaders.count(fs::path(found[1].str()).filename().string()), 0U)
                    << relative.string() << ":" << i + 1 << " includes " << found[1]
                    << " of teaching/: only the teaching tools' own tests (tests/teaching/) may";
            }
        }
    }
}

} // namespace
