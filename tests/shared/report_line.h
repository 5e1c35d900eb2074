// ---------------------------------------------------------------------------
// The program's report line for a character key, as both kinds of tests
// expect it byte for byte: the unit tests from handleKey() itself, the
// end-to-end tests from the real program's standard output.
//   Billentyu lenyomva, kodja a, pozicio (100,120). SHIFT lenyomva. \n
// ---------------------------------------------------------------------------
#pragma once

#include <string>

// `modifiers` is what follows the position: "", or "SHIFT lenyomva. " and
// the like, in the order Shift, Ctrl, Alt.
inline std::string reportLine(char key, int x, int y, const std::string& modifiers = "")
{
    return std::string("Billentyu lenyomva, kodja ") + key + ", pozicio (" + std::to_string(x) + "," +
           std::to_string(y) + "). " + modifiers + "\n";
}
