// ---------------------------------------------------------------------------
// The arrow keys on the real program: after given presses, chosen points of
// the picture show given colours. The points are where the right view and
// the plausible wrong ones differ (the other direction, the other axis, the
// two turns in the other order) and where the spinning rotor never comes.
//
// The band's 16 panels alternate green and red; the panel from the front
// centre line to the right is green, the one to the left red. Seen from
// above (Down) the front panels come to the bottom of the picture, seen from
// below (Up) the back ones do, green and red swapped. Left and Right carry
// the panels round the model's vertical axis.
// ---------------------------------------------------------------------------
#include <ostream>

#include "fixture.h"

namespace e2e {
namespace {

struct Presses {
    const char* key;
    int count;
};

struct Turn {
    const char* name;
    std::vector<Presses> presses; // in order
    std::vector<WorldProbe> probes;
};
std::ostream& operator<<(std::ostream& out, const Turn& turn) { return out << turn.name; }

const std::vector<WorldProbe> kFromAbove = {
    {-1, -6, kRed, "front panel left of the centre line, seen from above"},
    {1, -6, kGreen, "front panel right of the centre line, seen from above"},
};
const std::vector<WorldProbe> kFromBelow = {
    {-1, -6, kGreen, "back panel, seen from below"},
    {1, -6, kRed, "back panel, seen from below"},
};

class ViewTest : public ProgramTest, public ::testing::WithParamInterface<Turn> {};

TEST_P(ViewTest, ArrowKeysTurnTheModel)
{
    const Turn& turn = GetParam();
    std::string pressed;
    for (const Presses& p : turn.presses) {
        pressKeys({p.key}, p.count, 5);
        pressed += (pressed.empty() ? "" : " and ") + std::to_string(p.count) + " x " + p.key;
    }
    expectShows(turn.probes, pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ViewTest,
    ::testing::Values(
        // A quarter turn about the screen's horizontal axis each way; the
        // first press of Up wraps 0 to 355.
        Turn{"Up", {{"Up", 18}}, kFromBelow}, Turn{"Down", {{"Down", 18}}, kFromAbove},
        // A full turn more on top, through the wrap at 360 and at -5.
        Turn{"DownPastAFullTurn", {{"Down", 72 + 18}}, kFromAbove},
        Turn{"UpPastAFullTurn", {{"Up", 72 + 18}}, kFromBelow},
        // 20 degrees about the model's own vertical axis: the panels move
        // round by less than one panel, the right way.
        Turn{"Right", {{"Right", 4}}, {{3, -9, kGreen, "first panel, carried right"}}},
        Turn{"LeftPastAFullTurn", {{"Left", 72 + 4}}, {{-3, -9, kRed, "last panel, carried left"}}},
        // Both: the model is turned about its own axis first, then tipped
        // towards the viewer; the shaft then slants up to the right.
        Turn{"RightAndDown",
             {{"Right", 4}, {"Down", 18}},
             {{-6, 2, kGreen, "panel seen from above, turned"}, {3, 1.09, kTeal, "the shaft, slanting up"}}},
        // 72 presses are a full turn: the start picture again.
        Turn{"RightAFullTurn",
             {{"Right", 72}},
             {{1, 0, kGreen, "green panel right of centre"},
              {-1, 0, kRed, "red panel left of centre"},
              {-8, 0, kTeal, "shaft on the left"}}}),
    [](const ::testing::TestParamInfo<Turn>& turn) { return std::string(turn.param.name); });

} // namespace
} // namespace e2e
