// ---------------------------------------------------------------------------
// Fixed rendering state, set once; GL keeps it until it is changed, and
// nothing changes it. Three settings, and nothing else switched on (no
// lighting, so every face shows its plain colour):
//  - the clear colour: what glClear fills the colour buffer with, black;
//  - flat shading: a quad-strip panel takes the colour of its last vertex
//    (of the pair that closes it), not a blend of its corners' colours;
//  - the depth test: a fragment is drawn only if it is strictly nearer than
//    what the depth buffer holds there (GL_LESS), so near surfaces hide far
//    ones whatever order they are drawn in.
// The depth test needs a depth buffer, and the window only has one because
// main() asked for it (GLUT_DEPTH) before the window was made; GLUT_DOUBLE
// asked for a second colour buffer to draw in while the first is shown.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#include "app/scene_state.h"

void initRendering()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
}
