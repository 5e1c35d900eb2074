// ---------------------------------------------------------------------------
// Plays a user at the keyboard for the pictures of the docs: starts a
// command that opens the "GLUT Alap" window (the program itself, or the
// program under apitrace), rests the pointer in the window, presses the
// given keys, waits, and closes the window as its close button would, so
// that the program ends normally and a trace is complete.
//   drive [--keys "Right*8 +500 Down*6"] [--wait-ms N] -- COMMAND [ARGS...]
// Keys are X keysym names, each with an optional *COUNT; +MS waits MS
// milliseconds before the next. Presses are 20 ms apart.
// ---------------------------------------------------------------------------
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "clock.h"
#include "failure.h"
#include "x11.h"

namespace {

void pressScript(support::XConnection& x, const std::string& script)
{
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        if (word[0] == '+') {
            support::sleepMs(std::stod(word.substr(1)));
            continue;
        }
        const std::size_t star = word.find('*');
        const int count = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
        x.pressKeys({word.substr(0, star)}, count, 20);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string keys;
    double waitMs = 1000;
    int i = 1;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string option = argv[i];
        if (option == "--keys" && i + 1 < argc) {
            keys = argv[++i];
        } else if (option == "--wait-ms" && i + 1 < argc) {
            waitMs = std::stod(argv[++i]);
        } else {
            std::cerr << "usage: drive [--keys KEYS] [--wait-ms N] -- COMMAND [ARGS...]\n";
            return 2;
        }
    }
    support::ChildOptions options;
    options.command.assign(argv + std::min(i + 1, argc), argv + argc);
    options.output = support::Stream::Null;
    try {
        if (options.command.empty()) {
            throw support::Failure("no command given");
        }
        support::Child program(options);
        support::XConnection x;
        const std::optional<support::Window> window = x.waitForWindow("GLUT Alap", {}, 20000);
        if (!window) {
            throw support::Failure("no window titled \"GLUT Alap\" appeared within 20 s; stderr: " + program.errors());
        }
        x.movePointer(*window, 10, 10);
        pressScript(x, keys);
        support::sleepMs(waitMs);
        x.requestClose(*window);
        const std::optional<int> status = program.waitForExit(20000);
        if (!status || *status != 0) {
            throw support::Failure("the program did not end well when its window was closed: " +
                                   (status ? "status " + std::to_string(*status) : std::string("it still runs")) +
                                   "; stderr: " + program.errors());
        }
    } catch (const support::Failure& failure) {
        std::cerr << "drive: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
