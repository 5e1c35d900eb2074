// ---------------------------------------------------------------------------
// Orthographic projection that keeps the model's proportions.
//
// The shorter window side always spans -25..25 world units; the longer side
// is widened by the aspect ratio, so one world unit covers the same number
// of pixels across and down. Depth is -25..25 as well, which holds the whole
// model (it never reaches more than 18 units from the origin) in any view.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#include "render/render.h"

namespace {
const float kHalfExtent = 25.0f;
}

void reshapeWindow(int width, int height)
{
    // A window can be squeezed to nothing along either side. Both sides are
    // divisors below, so a zero is taken as one pixel: the bounds stay finite
    // and the view is the same as for a one-pixel-wide (or high) window.
    if (height == 0) {
        height = 1;
    }
    if (width == 0) {
        width = 1;
    }

    glViewport(0, 0, width, height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();

    // glOrtho(left, right, bottom, top, near, far): the box of world space
    // that fills the viewport, with no perspective. near and far are
    // distances in front of the eye, which looks along -z, so near = -25
    // puts the front of the box 25 units behind the eye: the box reaches
    // from z = +25 (nearest) to z = -25 (farthest) around the model.
    const double e = kHalfExtent;
    const double w = width;
    const double h = height;
    if (height < width) {
        glOrtho(-e * w / h, e * w / h, -e, e, -e, e);
    } else {
        glOrtho(-e, e, -e * h / w, e * h / w, -e, e);
    }

    // From here on, glRotatef and friends change the model-view matrix. A
    // frame starts from it as the identity (world units as they are) and
    // never loads it itself; each frame pops back to it before it ends.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
