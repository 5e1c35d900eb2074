// ---------------------------------------------------------------------------
// Before any student is checked, make grade makes one sandbox of each kind
// it uses, on this machine: one that unpacks a zip, one that compiles, and
// one that runs a GLUT program on an X server of the checks' own. A machine
// where one cannot be made would give every student "could not check";
// instead the run stops there, once, with the sandbox's own words and what
// to do about them.
// ---------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <string>

namespace grade {

// What the programs that make the three sandboxes are.
struct Sandboxes {
    std::string sandbox;  // teaching/sandbox
    std::string withXvfb; // tools/with-xvfb.sh
    std::string compiler; // the C++ compiler a student's program is built with
    std::string program;  // a GLUT program to run on the X server
    std::string source;   // the repository, for the tools a message names
};

// "" if every kind of sandbox could be made (in a folder of `work`, made
// and removed here); otherwise the message to stop with.
std::string sandboxesCannotBeMade(const Sandboxes& how, const std::filesystem::path& work);

// What to do about a sandbox that cannot be made, for what it said: the
// cases this can tell apart (AppArmor's restriction on Ubuntu, user
// namespaces turned off, a bubblewrap too old, none installed), or where
// to read on.
std::string whatToDo(const std::string& said, const Sandboxes& how);

} // namespace grade
