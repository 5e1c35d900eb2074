// ---------------------------------------------------------------------------
// The reference for what a line of text says on screen: freeglut's own
// 18-point Helvetica draws the line given as the argument, white on black,
// into the back buffer of a window that is never shown (no swap, no event
// loop), and the lit pixels are written to standard output:
//   WIDTH HEIGHT
//   ..##....#...    one line per row, top row first; '#' lit, '.' not
// The tests compare these with the pixels of the program's own line.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int kWidth = 800;
const int kHeight = 40;

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bitmap_text_reference TEXT\n");
        return 2;
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(kWidth, kHeight);
    glutCreateWindow("bitmap text reference");

    // One unit a pixel, so the raster position lands inside a pixel and
    // nothing is rounded away; the back buffer is this program's alone,
    // whatever covers the window.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glRasterPos2f(4.5f, 12.5f);
    for (const char* c = argv[1]; *c != '\0'; ++c) {
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *c);
    }
    glFinish();

    const auto rowBytes = static_cast<std::size_t>(kWidth);
    std::vector<unsigned char> pixels(rowBytes * static_cast<std::size_t>(kHeight));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    std::printf("%d %d\n", kWidth, kHeight);
    for (int row = kHeight - 1; row >= 0; --row) {
        for (int column = 0; column < kWidth; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(column);
            std::putchar(pixels[at] > 127 ? '#' : '.');
        }
        std::putchar('\n');
    }
    return 0;
}
