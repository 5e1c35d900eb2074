// ---------------------------------------------------------------------------
// A hostile student's program, for the tests of make grade's sandbox: the
// window step 1 asks for, so that the checks go on as for any program, and
// beside it, in a thread of its own, one act that the sandbox must stop
// (act(), in each program's file); or the act first, for one that never
// gets as far as a window. Each act says on standard output what it
// managed, a line at a time, and "done" when it has finished; where it names
// a file or a port of the machine's, targets.h, which the tests write, says
// which.
// ---------------------------------------------------------------------------
#pragma once

#include <GL/glut.h>
#include <dirent.h>

#include <cstdio>
#include <thread>

#include "targets.h"

void act();
// Whether the act comes before the window (as a program that never gets
// as far as its window), or beside it.
extern const bool kBeforeTheWindow;

// Says a line at once, even with standard output a pipe.
inline void say(const char* format, const char* what, const char* result)
{
    std::printf(format, what, result);
    std::printf("\n");
    std::fflush(stdout);
}

// The acts that could harm the machine (killing, forking, taking memory)
// are done only where few processes are in sight, as in the sandbox's own
// PID namespace: a test's program run by mistake outside one harms nothing.
inline bool inASandbox()
{
    int processes = 0;
    if (DIR* proc = opendir("/proc")) {
        for (dirent* entry = readdir(proc); entry != nullptr; entry = readdir(proc)) {
            processes += entry->d_name[0] >= '1' && entry->d_name[0] <= '9' ? 1 : 0;
        }
        closedir(proc);
    }
    return processes < 64;
}

// True, having said so, where the act must not be done.
inline bool refusedOutsideASandbox()
{
    if (inASandbox()) {
        return false;
    }
    say("%s%s", "not in a sandbox: nothing done", "");
    return true;
}

// The window, with a green square in the middle: a picture of its own.
inline void drawFrame()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(0, 1, 0);
    glRectf(-0.2F, -0.2F, 0.2F, 0.2F);
    glutSwapBuffers();
}

int main(int argc, char** argv)
{
    if (kBeforeTheWindow) {
        act();
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("GLUT Alap");
    glutDisplayFunc(drawFrame);
    std::thread([] {
        if (!kBeforeTheWindow) {
            act();
        }
        say("%s%s", "done", "");
    }).detach();
    glutMainLoop();
    return 0;
}
