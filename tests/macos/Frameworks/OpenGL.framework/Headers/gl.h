// Stand-in for macOS's OpenGL.framework header (see GLUT.framework's).
#pragma once
#ifndef GL_SILENCE_DEPRECATION
#error "OpenGL.framework included without GL_SILENCE_DEPRECATION: every GL call would warn as deprecated"
#endif
#include <GL/gl.h>
