// Stand-in for macOS's GLUT.framework header, for building the program's
// sources here as a Mac would. The real header marks every function
// deprecated, which warns on each call unless GL_SILENCE_DEPRECATION is
// defined; this one refuses to compile instead, so a missing definition
// cannot go unseen.
#pragma once
#ifndef GL_SILENCE_DEPRECATION
#error "GLUT.framework included without GL_SILENCE_DEPRECATION: every GL and GLUT call would warn as deprecated"
#endif
#include <OpenGL/gl.h>
// The same functions, constants and fonts as the real framework's header.
#include <GL/freeglut_std.h>
