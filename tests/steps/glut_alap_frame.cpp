// ---------------------------------------------------------------------------
// glut-alap's own picture, to hold another program's window against: the
// frame its reshapeWindow() and drawScene() draw at a window size and rotor
// angle (the view not turned), into the back buffer of a window of that
// size, read back and written as a binary PPM file.
//   glut_alap_frame WIDTH HEIGHT OUT_DIR ANGLE...   OUT_DIR/rotor-ANGLE.ppm for each
// The frame's glutSwapBuffers is held back (the linker's --wrap), so the
// picture stays in the back buffer to be read.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/scene_state.h"
#include "render/render.h"

extern "C" void __wrap_glutSwapBuffers() {}

namespace {

bool writeFrame(int width, int height, const std::string& path)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = height - 1; row >= 0; --row) { // GL counts rows from the bottom
        out.write(reinterpret_cast<const char*>(&pixels[static_cast<std::size_t>(row) * rowBytes]),
                  static_cast<std::streamsize>(rowBytes));
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc < 5) {
        std::cerr << "usage: glut_alap_frame WIDTH HEIGHT OUT_DIR ANGLE...\n";
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0) {
        std::cerr << "glut_alap_frame: the size must be positive, not " << argv[1] << "x" << argv[2] << "\n";
        return 2;
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("glut-alap's own frame");
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    initRendering();
    reshapeWindow(width, height);
    for (int i = 4; i < argc; ++i) {
        scene.rotorAngle = static_cast<float>(std::atof(argv[i]));
        drawScene();
        const std::string path = std::string(argv[3]) + "/rotor-" + argv[i] + ".ppm";
        if (!writeFrame(width, height, path)) {
            std::cerr << "glut_alap_frame: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
