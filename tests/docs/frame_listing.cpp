// ---------------------------------------------------------------------------
// Writes docs/learn/frame-listing.md: the calls the program makes for one
// frame in a 300x300 window, in order, each with the depth of the
// model-view matrix stack after it and the line of code that made it.
//
// The program's own code (built without optimisation, so that every call
// keeps its line) runs against the recording fake of GL and GLUT; each
// call's return address is turned into a function and a line by addr2line.
//   frame_listing SOURCE_DIR > docs/learn/frame-listing.md
// ---------------------------------------------------------------------------
#include <GL/glut.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/scene_state.h"
#include "child.h"
#include "fake_gl.h"
#include "render/render.h"

namespace {

struct Where {
    std::string function;
    std::string line; // "src/render/draw_scene.cpp:95"
};

// Function and line of each return address, asked of addr2line in one go.
std::map<const void*, Where> whereEach(const std::vector<fake::Call>& calls, const std::string& sourceDir)
{
    std::vector<const void*> callers;
    std::vector<std::string> command = {"addr2line", "-C", "-f", "-e", "/proc/" + std::to_string(getpid()) + "/exe"};
    for (const fake::Call& call : calls) {
        Dl_info info{};
        if (dladdr(call.caller, &info) == 0) {
            throw std::runtime_error("no object holds the caller of " + call.name);
        }
        // The return address is just past the call; one byte back is the call itself.
        const auto offset =
            reinterpret_cast<std::uintptr_t>(call.caller) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
        callers.push_back(call.caller);
        std::ostringstream hex;
        hex << "0x" << std::hex << offset;
        command.push_back(hex.str());
    }
    const support::Finished answer = support::runToEnd(command);
    if (answer.status != 0) {
        throw std::runtime_error("addr2line failed: " + answer.errors);
    }
    std::istringstream lines(answer.output);
    std::map<const void*, Where> where;
    std::string function;
    std::string line;
    for (const void* caller : callers) {
        if (!std::getline(lines, function) || !std::getline(lines, line)) {
            throw std::runtime_error("addr2line answered too little");
        }
        std::string name(function);
        const std::string anonymous = "(anonymous namespace)::";
        if (name.rfind(anonymous, 0) == 0) {
            name = name.substr(anonymous.size());
        }
        name = name.substr(0, name.find('('));
        std::string place(line);
        place = place.substr(0, place.find_first_of(" \n"));
        if (place.rfind(sourceDir + "/", 0) != 0) {
            throw std::runtime_error("a call from outside the program's source: " + place);
        }
        where[caller] = Where{name, place.substr(sourceDir.size() + 1)};
    }
    return where;
}

// Arguments as a reader of the code knows them: GL's names for its constants.
std::string shown(const fake::Call& call)
{
    const std::map<std::string, std::map<double, const char*>> names = {
        {"glClear", {{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, "GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT"}}},
        {"glMatrixMode", {{GL_PROJECTION, "GL_PROJECTION"}, {GL_MODELVIEW, "GL_MODELVIEW"}}},
        {"glBegin", {{GL_QUAD_STRIP, "GL_QUAD_STRIP"}}},
    };
    const auto known = names.find(call.name);
    if (known != names.end() && call.args.size() == 1 && known->second.count(call.args[0]) == 1) {
        return call.name + "(" + known->second.at(call.args[0]) + ")";
    }
    return call.str();
}

// A Markdown table cell: the | of "A | B" would end the cell.
std::string cell(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        escaped += c == '|' ? "\\|" : std::string(1, c);
    }
    return escaped;
}

// One table of calls; a line of text drawn character by character is one
// row, with the characters it draws.
void printTable(const std::vector<fake::Call>& calls, const std::map<const void*, Where>& where)
{
    std::cout << "| # | stack | call | in | line |\n|---:|:---:|---|---|---|\n";
    int depth = 1; // GL's model-view stack is never empty: one matrix at the start
    int number = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const fake::Call& call = calls[i];
        depth += call.name == "glPushMatrix" ? 1 : call.name == "glPopMatrix" ? -1 : 0;
        std::string text = "`" + cell(shown(call)) + "`";
        if (call.name == "glutBitmapCharacter") {
            std::string characters;
            while (i < calls.size() && calls[i].name == "glutBitmapCharacter") {
                characters += static_cast<char>(calls[i].args.at(0));
                ++i;
            }
            --i;
            text = "`glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, c)` for each c of \"" + cell(characters) + "\"";
        }
        const Where& at = where.at(call.caller);
        const std::size_t colon = at.line.find(':');
        // The link shows the file's own name, src/ and its folder left to the
        // link's target, so that the table fits a page's width.
        const std::size_t slash = at.line.rfind('/', colon);
        std::cout << "| " << ++number << " | " << depth << " | " << text << " | " << at.function << " | ["
                  << at.line.substr(slash == std::string::npos ? 0 : slash + 1) << "](../../"
                  << at.line.substr(0, colon) << "#L" << at.line.substr(colon + 1) << ") |\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: frame_listing SOURCE_DIR\n";
        return 2;
    }
    try {
        fake::pointerNames()[GLUT_BITMAP_HELVETICA_18] = "GLUT_BITMAP_HELVETICA_18";
        reshapeWindow(300, 300);
        const std::vector<fake::Call> reshape = fake::calls;
        fake::reset();
        drawScene();
        const std::vector<fake::Call> frame = fake::calls;
        std::vector<fake::Call> all = reshape;
        all.insert(all.end(), frame.begin(), frame.end());
        const std::map<const void*, Where> where = whereEach(all, std::filesystem::canonical(argv[1]).string());

        std::cout << "<!-- Made by tools/make-pictures.sh (tests/docs/frame_listing.cpp) from the program's own\n"
                     "     code; `make pictures` makes it again and `make test` checks that it is current. -->\n"
                     "# One frame, call by call\n\n"
                     "Every GL and GLUT call the program makes when its 300x300 window is shown: first the\n"
                     "projection (`reshapeWindow(300, 300)`), then one frame (`drawScene()`) with all angles 0.\n"
                     "*stack* is how many matrices the model-view [matrix stack](glossary.md#matrix-stack) holds\n"
                     "after the call (never fewer than one: GL's stack is never empty); *in* and *line* say which\n"
                     "function made the call and where. Numbers are printed as the program passes them:\n"
                     "`0.800000012` is the float nearest to 0.8.\n\n"
                     "How to read it: [one frame](one-frame.md).\n\n"
                     "## reshapeWindow(300, 300)\n\n";
        printTable(reshape, where);
        std::cout << "\n## drawScene()\n\n";
        printTable(frame, where);
        std::cout
            << "\n## Sources\n\n"
               "- The manual page of each call, for example [glPushMatrix](https://docs.gl/gl2/glPushMatrix),\n"
               "  [glRotate](https://docs.gl/gl2/glRotate) and [glBegin](https://docs.gl/gl2/glBegin); the GLUT 3\n"
               "  API document for the `glut` calls.\n"
               "- Seen: the program's own code, run against the recording fake of the unit tests\n"
               "  (`tests/docs/frame_listing.cpp`).\n";
    } catch (const std::exception& error) {
        std::cerr << "frame_listing: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
