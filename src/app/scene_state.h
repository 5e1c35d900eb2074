// ---------------------------------------------------------------------------
// The one program-wide record. Every handler reads or writes the scene
// through this header; nothing else is shared between them.
// ---------------------------------------------------------------------------
#pragma once

struct SceneState {
    float viewAngleX; // degrees about the screen's x axis, 0..355 in steps of 5
    float viewAngleY; // degrees about the model's own y axis, 0..355 in steps of 5
    float rotorAngle; // degrees about the shaft; grows by 5 every tick
    int tickInterval; // ms from one tick to the next (a little more), a multiple of 5, >= 5
};

// Constant-initialised, so it is ready before main() and no code runs to set it up.
extern SceneState scene;

// The fixed rendering state, set once after the window (and its GL context) exists.
void initRendering();

// Readies standard output for the key report: the report must never harm
// the process (a closed pipe, a full disk, no output at all), and every line
// must be the same bytes on every system. Called first thing in main(); each
// system has its own version (protect_output_posix.cpp, _windows.cpp).
void protectStandardOutput();
