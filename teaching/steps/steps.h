// ---------------------------------------------------------------------------
// The nine steps in which a learner writes the program from an empty file
// (docs/learn/steps), and the checks of each: which of glut-alap's own
// end-to-end tests judge it, and what they look for, in the words make step
// prints. steps.cpp holds the table; a teacher or a learner who wants to
// know what a step's checks hold can read it there.
// ---------------------------------------------------------------------------
#pragma once

#include <string>
#include <vector>

namespace steps {

// The test programs that judge a learner's program, each one of glut-alap's
// own (tests/): a check runs one of them with the learner's program in
// glut-alap's place.
enum class Judge {
    Steps,    // step_tests: what no other test checks (tests/steps/step_e2e_test.cpp)
    EndToEnd, // e2e_tests: the scene, the view, the keys, the faults
    Pace,     // pace_tests: frames counted against the clock
    Desktops, // desktop_tests: on a window manager and a Wayland compositor
};

// One check: the tests a GoogleTest filter picks in one judge, and what
// they look for.
struct Check {
    Judge judge;
    const char* filter;
    const char* lookedFor;
};

struct Step {
    int number;
    const char* name;
    const char* adds;
    // What the tests wait for as the first frame (the fixture's
    // GLUT_ALAP_FIRST_FRAME): the window itself until something is drawn in
    // it; then anything drawn, as glut-alap's credit line is not there yet,
    // and may be out of place while the text is being written.
    const char* firstFrame;
    std::vector<Check> checks;
};

// Steps 1 to 9, in order.
const std::vector<Step>& all();

// The step of that number ("3") or name ("rotor"), or nullptr.
const Step* find(const std::string& wanted);

// Whether the check counts frames against the clock: it then runs alone,
// at the machine's turn, never beside another.
bool countsFrames(const Check& check);

} // namespace steps
