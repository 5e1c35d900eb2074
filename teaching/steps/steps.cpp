// ---------------------------------------------------------------------------
// The table of the steps and their checks. A check's filter picks tests of
// its judge by GoogleTest's names; its words say what those tests look for.
// Changing a row changes what every learner's and every student's program
// is judged by (docs/code.md).
// ---------------------------------------------------------------------------
#include "steps.h"

namespace steps {

namespace {

const std::vector<Step> kSteps = {
    {1,
     "window",
     "one window titled \"GLUT Alap\", cleared to black in every frame",
     "window",
     {{Judge::Steps, "StepWindowTest.OneWindowAtTheToolkitsDefaultSize",
       "one window, titled \"GLUT Alap\", and no other, at freeglut's default size of 300 by 300 pixels"},
      {Judge::EndToEnd, "WindowTest.IsDoubleBufferedRgbWithADepthBuffer",
       "a window with RGB colour, two colour buffers and a depth buffer (GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH)"},
      {Judge::Steps, "StepClearTest.EveryFrameIsClearedToBlack",
       "in every frame, a glClear of the colour buffer while the clear colour is black (read from a trace of "
       "the GL calls: a window never cleared may look black too)"},
      {Judge::EndToEnd, "FaultTest.CloseButtonEndsWithStatusZero",
       "the program ending with status 0, and nothing on standard error, when its window is closed"}}},
    {2,
     "band",
     "the cone band, under the orthographic projection",
     "drawing",
     {{Judge::Steps, "Start/BandTest.ShowsTheBandAsGlutAlapDoes/Default",
       "the band and the background as glut-alap shows them in a 300x300 window, after the window is drawn "
       "again: every pixel the same colour, but for those on an edge and where the rotor and the text will be"}}},
    {3,
     "rotor",
     "the shaft and the blade at the start angle, hidden where the band is in front",
     "drawing",
     {{Judge::Steps, "Start/ModelTest.ShowsTheModelAsGlutAlapDoes/Default",
       "the band, the rotor and the background as glut-alap shows them in a 300x300 window: every pixel the same "
       "colour, but for those on an edge and where the text will be"},
      {Judge::EndToEnd, "Shapes/WindowShapeTest.ShowsTheSceneInItsProportions/Default",
       "the colours at 14 points of the band, the shaft, the blade and the background, and a world unit as many "
       "pixels across as down"}}},
    {4,
     "proportions",
     "the scene in its proportions and place in any shape of window",
     "drawing",
     {{Judge::Steps, "Shapes/ModelTest.ShowsTheModelAsGlutAlapDoes/*",
       "the band, the rotor and the background as glut-alap shows them in a wide (600x300), a tall (300x600) and "
       "an odd (333x201) window"},
      {Judge::EndToEnd, "Shapes/WindowShapeTest.ShowsTheSceneInItsProportions/*",
       "in four shapes of window, the colours at 14 points and a world unit as many pixels across as down"},
      {Judge::EndToEnd, "FaultTest.ResizeStorm",
       "after 41 resizes, from 1x1 to 3000x20, the scene undistorted in the last size, 600x300"}}},
    {5,
     "text",
     "the two yellow lines of text",
     "drawing",
     {{Judge::EndToEnd, "Shapes/WindowShapeTest.TextStandsAtItsWorldPosition/*",
       "in four shapes of window, each line's first letter on the pixel that world (-20, 20) and (-20, -20) fall "
       "on, and yellow nowhere but in the two lines"},
      {Judge::EndToEnd, "TextTest.EachLineSaysWhatItShould",
       "each line's yellow pixels exactly as freeglut's 18-point Helvetica draws \"Velkor programja\" and "
       "\"Billentyuk: F1, F2, nyilak\""}}},
    {6,
     "animation",
     "the rotor turning, 5 degrees a tick about its shaft, a tick every 50 ms",
     "drawing",
     {{Judge::Pace, "PaceTest.RotorTurnsFiveDegreesATickAboutItsShaft",
       "frame by frame: the shaft on its axis, the blade end-on once every 36 frames (5 degrees a frame), "
       "reaching as far as a 20-unit blade, and about 20 frames a second"}}},
    {7,
     "view-keys",
     "the arrow keys turning the model, 5 degrees a press",
     "drawing",
     {{Judge::EndToEnd, "Turns/ViewTest.*",
       "after presses of the arrow keys, the model turned as glut-alap turns it at chosen points and the text "
       "where it was; after a full turn, a press more and a press back, each way, the start picture again"},
      {Judge::EndToEnd, "RotorTest.TurnsItsTopTowardsTheViewer",
       "with the view turned 45 degrees to the right, the rotor turning its top towards you"}}},
    {8,
     "speed-keys",
     "F1 and F2 changing the time between ticks by 5 ms, never below 5 ms",
     "drawing",
     {{Judge::Pace, "PaceTest.F1AndF2SetThePace",
       "frames a second: about 20 at the start, half as many after 10 x F1, ten times as many after 18 x F2, "
       "twice that after one F2 more, and no more after 10 more"}}},
    {9,
     "key-report",
     "one Hungarian line on standard output for every character key",
     "drawing",
     {{Judge::EndToEnd, "KeysTest.*",
       "the exact line, at once, for ten character keys with and without Shift, Ctrl and Alt; none for arrows, "
       "function keys and letters beyond Latin-1"},
      {Judge::Desktops, "Desktops/DesktopTest.*",
       "on a window manager (openbox) and a Wayland compositor (mutter): the window framed and given the "
       "keyboard, keys as on the bare X server, a resize in proportion, and status 0 on close"}}},
};

} // namespace

const std::vector<Step>& all() { return kSteps; }

const Step* find(const std::string& wanted)
{
    for (const Step& step : kSteps) {
        if (wanted == std::to_string(step.number) || wanted == step.name) {
            return &step;
        }
    }
    return nullptr;
}

bool countsFrames(const Check& check) { return check.judge == Judge::Pace; }

} // namespace steps
