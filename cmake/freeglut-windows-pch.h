/* <windows.h> as freeglut's <GL/freeglut.h> includes it: lean, without the
 * min and max macros. Precompiled once for freeglut's Windows build
 * (cmake/freeglut-windows-pch.cmake). */
#define WIN32_LEAN_AND_MEAN 1
#define NOMINMAX
#include <windows.h>
