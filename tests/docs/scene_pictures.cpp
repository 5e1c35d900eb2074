// ---------------------------------------------------------------------------
// Pictures of what the program's window never shows, drawn by the program's
// own code (its projection and its frame) with the real GL, into the back
// buffer of a window that is never shown:
//   scene_pictures DIR      DIR/outside-square.ppm, outside-wide.ppm  the scene from
//                           outside, in the box glOrtho keeps; band-vertices.ppm the
//                           band's vertices in the order they are sent; depth-test.ppm
//                           a turned view with and without the depth test;
//                           rotor-face-on.ppm the blade seen face-on
//   scene_pictures --route  docs/learn/vertex-route.md on standard output: one corner
//                           of the blade followed from its numbers to its pixel
//
// The program's calls pass through wrappers on the way to GL (the linker's
// --wrap: a link seam like the unit tests' fake, but one that still draws),
// which note what the frame sends: the band's vertices, the matrix each
// cube is drawn with, the text's raster positions. The wrappers can also
// hold a call back: the frame's clear, its swap, its text.
// ---------------------------------------------------------------------------
#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/scene_state.h"
#include "render/render.h"

using Matrix = std::array<double, 16>; // column by column, as GL keeps it
using Vec4 = std::array<double, 4>;

// ---- what the frame sends ---------------------------------------------------

namespace seen {
bool holdClear = false; // the frame's glClear, held back
bool holdText = false;  // its bitmaps, held back (their raster positions still noted)
struct Text {
    Vec4 at; // world position, z = 0
    std::string characters;
};
std::vector<Text> texts;
std::vector<Vec4> bandVertices; // in the band's own coordinates, in the order sent
Matrix bandMatrix{};            // the model-view matrix the band is drawn with
std::vector<Matrix> cubeMatrices;
bool inBand = false;
} // namespace seen

Matrix current(GLenum which)
{
    Matrix m{};
    glGetDoublev(which, m.data());
    return m;
}

extern "C" {
void __real_glClear(GLbitfield mask);
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glRasterPos2f(GLfloat x, GLfloat y);
void __real_glutBitmapCharacter(void* font, int character);
void __real_glutSolidCube(GLdouble size);

void __wrap_glClear(GLbitfield mask)
{
    if (!seen::holdClear) {
        __real_glClear(mask);
    }
}
void __wrap_glBegin(GLenum mode)
{
    seen::inBand = mode == GL_QUAD_STRIP;
    if (seen::inBand) {
        seen::bandVertices.clear();
        seen::bandMatrix = current(GL_MODELVIEW_MATRIX); // not allowed once inside glBegin
    }
    __real_glBegin(mode);
}
void __wrap_glEnd()
{
    seen::inBand = false;
    __real_glEnd();
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (seen::inBand) {
        seen::bandVertices.push_back(Vec4{x, y, z, 1});
    }
    __real_glVertex3f(x, y, z);
}
void __wrap_glRasterPos2f(GLfloat x, GLfloat y)
{
    seen::texts.push_back(seen::Text{Vec4{x, y, 0, 1}, ""});
    __real_glRasterPos2f(x, y);
}
void __wrap_glutBitmapCharacter(void* font, int character)
{
    seen::texts.back().characters += static_cast<char>(character);
    if (!seen::holdText) {
        __real_glutBitmapCharacter(font, character);
    }
}
void __wrap_glutSolidCube(GLdouble size)
{
    seen::cubeMatrices.push_back(current(GL_MODELVIEW_MATRIX));
    __real_glutSolidCube(size);
}
// The swap would show the window; the pictures are read from the back buffer.
void __wrap_glutSwapBuffers() {}
}

namespace {

// ---- small matrix arithmetic ------------------------------------------------

Vec4 times(const Matrix& m, const Vec4& v)
{
    Vec4 out{};
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t k = 0; k < 4; ++k) {
            out[row] += m[k * 4 + row] * v[k];
        }
    }
    return out;
}

Matrix inverse(Matrix m)
{
    Matrix out{};
    for (std::size_t i = 0; i < 4; ++i) {
        out[i * 4 + i] = 1;
    }
    const auto at = [](Matrix& a, int row, int column) -> double& {
        return a[static_cast<std::size_t>(column * 4 + row)];
    };
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            pivot = std::abs(at(m, row, column)) > std::abs(at(m, pivot, column)) ? row : pivot;
        }
        for (int k = 0; k < 4; ++k) {
            std::swap(at(m, column, k), at(m, pivot, k));
            std::swap(at(out, column, k), at(out, pivot, k));
        }
        const double divisor = at(m, column, column);
        for (int k = 0; k < 4; ++k) {
            at(m, column, k) /= divisor;
            at(out, column, k) /= divisor;
        }
        for (int row = 0; row < 4; ++row) {
            const double factor = row == column ? 0 : at(m, row, column);
            for (int k = 0; k < 4; ++k) {
                at(m, row, k) -= factor * at(m, column, k);
                at(out, row, k) -= factor * at(out, column, k);
            }
        }
    }
    return out;
}

// ---- drawing helpers --------------------------------------------------------

using Colour = std::array<float, 3>;

// The picture being drawn: its size, and the boxes its labels take.
struct Picture {
    int width = 0;
    int height = 0;
    struct Box {
        int left, bottom, right, top;
        std::string text;
    };
    std::vector<Box> labels;
};
Picture picture;

// Where a point of the current model-view and projection lands in the
// picture, in pixels from its bottom left corner, as GL's own steps take it.
Vec4 toWindow(const Vec4& point)
{
    const Vec4 clip = times(current(GL_PROJECTION_MATRIX), times(current(GL_MODELVIEW_MATRIX), point));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    return Vec4{viewport[0] + (clip[0] / clip[3] + 1) * viewport[2] / 2,
                viewport[1] + (clip[1] / clip[3] + 1) * viewport[3] / 2, (clip[2] / clip[3] + 1) / 2, 1};
}

// Labels are 18-pixel Helvetica, the program's own text (its capitals 13
// pixels and its parentheses 17 pixels high); labels of digits alone, 24-pixel
// Times, whose digits are 16 pixels high. Each stands on a plate of its own
// that no line crosses. A label that would leave the picture or cover a line
// or another label is a mistake in where it was put, and stops the pictures.
struct LabelFont {
    void* font;
    int ascent;  // above the baseline: capitals, digits and parentheses
    int descent; // below it: g, y, p and the parentheses
};
const LabelFont kWords{GLUT_BITMAP_HELVETICA_18, 14, 5};
const LabelFont kDigits{GLUT_BITMAP_TIMES_ROMAN_24, 17, 2};
LabelFont labelFont = kWords; // the font of the labels being drawn
constexpr int kPlateMargin = 2;

int labelWidth(const std::string& text)
{
    return glutBitmapLength(labelFont.font, reinterpret_cast<const unsigned char*>(text.c_str()));
}

Picture::Box labelBox(double x, double y, const std::string& text)
{
    const int left = static_cast<int>(std::lround(x));
    const int bottom = static_cast<int>(std::lround(y));
    return Picture::Box{left - kPlateMargin, bottom - labelFont.descent - kPlateMargin,
                        left + labelWidth(text) + kPlateMargin, bottom + labelFont.ascent + kPlateMargin, text};
}

// What is wrong with putting a label there, or "": it must stay inside the
// picture, and every pixel it would cover must be of one of the colours it
// may cover (the background, and maybe a surface, never a line).
std::string misplaced(const Picture::Box& box, const std::vector<Colour>& mayCover)
{
    if (box.left < 0 || box.bottom < 0 || box.right > picture.width || box.top > picture.height) {
        return "it leaves the picture";
    }
    const int width = box.right - box.left;
    const int height = box.top - box.bottom;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(box.left, box.bottom, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        bool allowed = false;
        for (const Colour& c : mayCover) {
            allowed = allowed || (std::abs(pixels[i] - c[0] * 255) < 2 && std::abs(pixels[i + 1] - c[1] * 255) < 2 &&
                                  std::abs(pixels[i + 2] - c[2] * 255) < 2);
        }
        if (!allowed) {
            return "it would cover a line or another label";
        }
    }
    return "";
}

// Draws what `draw` draws in the picture's own pixels, counted from its
// bottom left corner, over everything drawn before, and puts GL's state
// back as it was.
template <typename Draw> void inPixels(Draw draw)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_STIPPLE);
    glViewport(0, 0, picture.width, picture.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, picture.width, 0, picture.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glPopAttrib();
}

// A label whose baseline starts at pixel (x, y) of the picture, counted from
// its bottom left corner, on a plate of the colour around it.
void labelAt(double x, double y, const std::string& text, const Colour& colour, const Colour& plate,
             const std::vector<Colour>& mayCover = {})
{
    const Picture::Box box = labelBox(x, y, text);
    std::vector<Colour> covered = mayCover;
    covered.push_back(plate);
    const std::string wrong = misplaced(box, covered);
    if (!wrong.empty()) {
        throw std::runtime_error("the label \"" + text + "\" cannot stand there: " + wrong);
    }
    picture.labels.push_back(box);

    inPixels([&] {
        glColor3fv(plate.data());
        glRecti(box.left, box.bottom, box.right, box.top);
        glColor3fv(colour.data());
        glRasterPos2i(box.left + kPlateMargin, box.bottom + kPlateMargin + labelFont.descent);
        glutBitmapString(labelFont.font, reinterpret_cast<const unsigned char*>(text.c_str()));
    });
}

// A label beside a point of the scene, on the background: (dx, dy) from the
// point's pixel to the label's baseline start (a negative dx puts its right
// end there instead). Where that would cover a line, the label moves on
// that way, step by step, until it covers none, and a thin line leads from
// the point to it.
void label(const Vec4& at, double dx, double dy, const std::string& text, const Colour& colour, const Colour& plate)
{
    const Vec4 w = toWindow(at);
    const double length = std::hypot(dx, dy);
    for (int step = 0; step < 150; ++step) {
        const double far = (length + 4.0 * step) / length;
        const double x = dx < 0 ? w[0] + dx * far - labelWidth(text) : w[0] + dx * far;
        const double y = w[1] + dy * far;
        const Picture::Box box = labelBox(x, y, text);
        if (!misplaced(box, {plate}).empty()) {
            continue;
        }
        if (step > 0) {
            // The leader ends at the plate's edge nearest the point.
            const double ex = std::clamp(w[0], static_cast<double>(box.left), static_cast<double>(box.right));
            const double ey = std::clamp(w[1], static_cast<double>(box.bottom), static_cast<double>(box.top));
            inPixels([&] {
                glLineWidth(1);
                glColor3fv(colour.data());
                glBegin(GL_LINES);
                glVertex2d(w[0], w[1]);
                glVertex2d(ex, ey);
                glEnd();
            });
        }
        labelAt(x, y, text, colour, plate);
        return;
    }
    throw std::runtime_error("no room for the label \"" + text + "\"");
}

void line(const Vec4& a, const Vec4& b)
{
    glBegin(GL_LINES);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], b[1], b[2]);
    glEnd();
}

// The frame as the program draws it, into a viewport of this size whose
// bottom left corner is at (x, 0): its own reshape handler, then its own
// display handler, with the scene at these angles.
void programFrame(int x, int width, int height, float viewX, float viewY, float rotor)
{
    scene.viewAngleX = viewX;
    scene.viewAngleY = viewY;
    scene.rotorAngle = rotor;
    reshapeWindow(width, height);
    glViewport(x, 0, width, height);
    // glClear ignores the viewport; the scissor box keeps it inside.
    glScissor(x, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    seen::texts.clear();
    seen::cubeMatrices.clear();
    drawScene();
    glDisable(GL_SCISSOR_TEST);
}

void writePicture(const std::string& path, int width, int height)
{
    glFinish();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int row = height - 1; row >= 0; --row) { // GL's rows count from the bottom
        out.write(reinterpret_cast<const char*>(&pixels[static_cast<std::size_t>(row * width * 3)]), width * 3);
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void startPicture(int width, int height, float grey)
{
    picture = Picture{width, height, {}};
    glViewport(0, 0, width, height);
    glClearColor(grey, grey, grey * 1.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
}

// ---- the scene from outside, in its box -------------------------------------

// The box the program's glOrtho keeps for a window of this size, the model
// inside it, and the eye's plane, seen by a camera of our own from above
// and to the right.
void outside(const std::string& path, int windowWidth, int windowHeight)
{
    const int width = 760;
    const int height = 440;
    startPicture(width, height, 0.13f);

    // The program's projection for that window, read back from GL.
    reshapeWindow(windowWidth, windowHeight);
    const Matrix box = inverse(current(GL_PROJECTION_MATRIX));

    // Our camera: a perspective view from 240 units away, turned 35 degrees
    // round and 22 down.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25 * width / height, 0.25 * width / height, -0.25, 0.25, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 2, -240);
    glRotated(22, 1, 0, 0);
    glRotated(-35, 0, 1, 0);
    const Matrix camera = current(GL_MODELVIEW_MATRIX);

    // The program's frame under our camera: its model, as it draws it; its
    // text held back, since bitmaps are pixels of the window, not things in
    // the box.
    seen::holdClear = seen::holdText = true;
    scene = SceneState{0, 0, 30, 50};
    seen::texts.clear();
    seen::cubeMatrices.clear();
    drawScene();
    seen::holdClear = seen::holdText = false;
    glLoadMatrixd(camera.data());

    // Where the text lines start, and how far they run in world units.
    const double unitsPerPixel = 50.0 / std::min(windowWidth, windowHeight);
    glColor3f(1, 1, 0);
    for (const seen::Text& text : seen::texts) {
        const double length =
            glutBitmapLength(GLUT_BITMAP_HELVETICA_18, reinterpret_cast<const unsigned char*>(text.characters.c_str()));
        line(text.at, Vec4{text.at[0] + length * unitsPerPixel, text.at[1], 0, 1});
    }

    // The box: corners of GL's -1..1 cube taken back through the projection.
    const auto corner = [&](double x, double y, double z) {
        Vec4 p = times(box, Vec4{x, y, z, 1});
        return Vec4{p[0] / p[3], p[1] / p[3], p[2] / p[3], 1};
    };
    const auto face = [&](double z) {
        line(corner(-1, -1, z), corner(1, -1, z));
        line(corner(1, -1, z), corner(1, 1, z));
        line(corner(1, 1, z), corner(-1, 1, z));
        line(corner(-1, 1, z), corner(-1, -1, z));
    };
    glLineWidth(2);
    glColor3f(1.0f, 0.55f, 0.1f); // near face: the side nearest the viewer, z = +25
    face(-1);
    glColor3f(0.6f, 0.45f, 1.0f); // far face, z = -25
    face(1);
    glLineWidth(1);
    glColor3f(0.75f, 0.75f, 0.75f);
    for (const double x : {-1.0, 1.0}) {
        for (const double y : {-1.0, 1.0}) {
            line(corner(x, y, -1), corner(x, y, 1));
        }
    }
    // The eye's plane, z = 0, dashed; the eye looks along -z from it.
    const Vec4 eyeBottomLeft = corner(-1, -1, 0);
    const Vec4 eyeTopRight = corner(1, 1, 0);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(2, 0x0F0F);
    glColor3f(1, 1, 1);
    line(Vec4{eyeBottomLeft[0], eyeBottomLeft[1], 0, 1}, Vec4{eyeTopRight[0], eyeBottomLeft[1], 0, 1});
    line(Vec4{eyeTopRight[0], eyeBottomLeft[1], 0, 1}, Vec4{eyeTopRight[0], eyeTopRight[1], 0, 1});
    line(Vec4{eyeTopRight[0], eyeTopRight[1], 0, 1}, Vec4{eyeBottomLeft[0], eyeTopRight[1], 0, 1});
    line(Vec4{eyeBottomLeft[0], eyeTopRight[1], 0, 1}, Vec4{eyeBottomLeft[0], eyeBottomLeft[1], 0, 1});
    glDisable(GL_LINE_STIPPLE);
    // The way the eye looks, -z from the middle of its plane: an arrow drawn
    // over the model, which it runs through.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(3);
    const Vec4 tip{0, 0, -22, 1};
    line(Vec4{0, 0, 0, 1}, tip);
    line(tip, Vec4{-2, 0, -18, 1});
    line(tip, Vec4{2, 0, -18, 1});
    glLineWidth(1);

    const Colour background{0.13f, 0.13f, 0.156f};
    label(corner(-1, -1, -1), 0, -24, "near face, z = +25 (glOrtho's near = -25)", {1.0f, 0.55f, 0.1f}, background);
    label(corner(-1, 1, 1), 0, 10, "far face, z = -25 (far = 25)", {0.6f, 0.45f, 1.0f}, background);
    label(Vec4{eyeBottomLeft[0], eyeTopRight[1], 0, 1}, -10, -6, "eye's plane, z = 0", {1, 1, 1}, background);
    label(tip, 12, 12, "-z: the eye looks this way", {1, 1, 1}, background);
    std::ostringstream size;
    size << windowWidth << "x" << windowHeight << " window: x " << corner(-1, 0, 0)[0] << ".." << corner(1, 0, 0)[0]
         << ", y " << corner(0, -1, 0)[1] << ".." << corner(0, 1, 0)[1];
    labelAt(10, height - 24, size.str(), {1, 1, 1}, background);
    glEnable(GL_DEPTH_TEST);
    writePicture(path, width, height);
}

// ---- the band's vertices ----------------------------------------------------

void bandVertices(const std::string& path)
{
    // The program's frame seen from straight above (viewAngleX 90, as 18
    // presses of Down give it), and twice as large: the program's projection
    // for a 300x300 window, spread over a viewport twice that size.
    const int size = 600;
    startPicture(size, size, 0.0f);
    scene = SceneState{90, 0, 0, 50};
    reshapeWindow(size / 2, size / 2);
    glViewport(-size / 2, -size / 2, 2 * size, 2 * size);
    drawScene();
    glDisable(GL_DEPTH_TEST);
    glLoadMatrixd(seen::bandMatrix.data());
    labelFont = kDigits;
    // The order they are sent in, as one line from vertex to vertex.
    glColor3f(1, 1, 1);
    glBegin(GL_LINE_STRIP);
    for (const Vec4& v : seen::bandVertices) {
        glVertex3d(v[0], v[1], v[2]);
    }
    glEnd();
    // Each vertex numbered, the outer ring's outside it and the inner ring's
    // inside. With flat shading, a panel takes the colour of the last of its
    // four vertices (4 for the panel of 1-4, 6 for 3-6, ...): those vertices
    // are the large dots. The 17th pair lands on the first and closes the band.
    for (std::size_t i = 0; i < seen::bandVertices.size(); ++i) {
        const Vec4& v = seen::bandVertices[i];
        const int number = static_cast<int>(i) + 1;
        const bool colours = number >= 4 && number % 2 == 0;
        glPointSize(colours ? 9.0f : 4.0f);
        glBegin(GL_POINTS);
        glVertex3d(v[0], v[1], v[2]);
        glEnd();
        const double radius = std::hypot(v[0], v[1]);
        const bool outer = radius > 6.5;
        const bool again = number > 32; // 33 and 34: on top of 1 and 2
        const double shift = outer ? (again ? 2.7 : 1.3) : (again ? -2.5 : -1.4);
        const double scale = (radius + shift) / radius;
        // White on a black plate of its own, centred there: readable over the
        // teal shaft and the blue blade too, which it may cover (lines it may not).
        const std::string text = std::to_string(number);
        const Vec4 at = toWindow(Vec4{v[0] * scale, v[1] * scale, v[2], 1});
        labelAt(at[0] - labelWidth(text) / 2.0, at[1] - 8, text, {1, 1, 1}, {0, 0, 0}, {{0, 0.8f, 0.8f}, {0, 0, 0.8f}});
    }
    labelFont = kWords;
    glPointSize(1);
    glEnable(GL_DEPTH_TEST);
    glLoadIdentity();
    writePicture(path, size, size);
}

// ---- the depth test, on and off ---------------------------------------------

void depthTest(const std::string& path)
{
    // Two frames side by side on white, each with what it is written above it.
    const int size = 300;
    const int captions = 32;
    startPicture(2 * size + 8, size + captions, 1.0f);
    programFrame(0, size, size, 30, 40, 30);
    glDisable(GL_DEPTH_TEST);
    programFrame(size + 8, size, size, 30, 40, 30);
    glEnable(GL_DEPTH_TEST);
    const Colour black{0, 0, 0};
    const Colour white{1, 1, 1};
    const std::string with = "with the depth test";
    const std::string without = "without the depth test";
    labelAt((size - labelWidth(with)) / 2.0, size + 10, with, black, white);
    labelAt(size + 8 + (size - labelWidth(without)) / 2.0, size + 10, without, black, white);
    writePicture(path, 2 * size + 8, size + captions);
}

void rotorFaceOn(const std::string& path)
{
    const int size = 300;
    startPicture(size, size, 0.0f);
    programFrame(0, size, size, 0, 270, 0);
    writePicture(path, size, size);
}

// ---- one vertex's route -----------------------------------------------------

std::string number(double value)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << (std::abs(value) < 5e-4 ? 0.0 : value);
    return out.str();
}

// A number as C++ prints it by default: 0 and 1, not 0.000 and 1.000.
std::string plain(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string vector(const Vec4& v, int count = 4)
{
    std::string out = "(";
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        out += (i > 0 ? ", " : "") + number(v[i]);
    }
    return out + ")";
}

std::string matrixTable(const Matrix& m)
{
    std::string out = "| | | | |\n|--:|--:|--:|--:|\n";
    for (std::size_t row = 0; row < 4; ++row) {
        out += "|";
        for (std::size_t column = 0; column < 4; ++column) {
            out += " " + number(m[column * 4 + row]) + " |";
        }
        out += "\n";
    }
    return out;
}

void route()
{
    const int size = 300;
    startPicture(size, size, 0.0f);
    programFrame(0, size, size, 0, 0, 0);
    const Matrix modelView = seen::cubeMatrices.at(1); // the second cube: the blade
    const Matrix projection = current(GL_PROJECTION_MATRIX);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble depthRange[2];
    glGetDoublev(GL_DEPTH_RANGE, depthRange);

    const auto toWindow = [&](const Vec4& object) {
        const Vec4 clip = times(projection, times(modelView, object));
        const Vec4 ndc{clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3], 1};
        return Vec4{viewport[0] + (ndc[0] + 1) * viewport[2] / 2, viewport[1] + (ndc[1] + 1) * viewport[3] / 2,
                    depthRange[0] + (ndc[2] + 1) * (depthRange[1] - depthRange[0]) / 2, 1};
    };
    const Vec4 corner{0.5, 0.5, 0.5, 1};
    const Vec4 eye = times(modelView, corner);
    // Where the blade reaches across, from all eight corners of its cube.
    double bladeLeft = eye[0];
    double bladeRight = eye[0];
    for (const double x : {-0.5, 0.5}) {
        for (const double y : {-0.5, 0.5}) {
            for (const double z : {-0.5, 0.5}) {
                const double across = times(modelView, Vec4{x, y, z, 1})[0];
                bladeLeft = std::min(bladeLeft, across);
                bladeRight = std::max(bladeRight, across);
            }
        }
    }
    const Vec4 clip = times(projection, eye);
    const Vec4 ndc{clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3], 1};
    const Vec4 window = toWindow(corner);
    // The corner lies on a pixel's edge or corner; the pixel beside it
    // towards the blade's middle is the blade's.
    const Vec4 middle = toWindow(Vec4{0, 0, 0, 1});
    const int column = static_cast<int>(std::floor(window[0] + (middle[0] > window[0] ? 0.5 : -0.5)));
    const int row = static_cast<int>(std::floor(window[1] + (middle[1] > window[1] ? 0.5 : -0.5)));
    glFinish();
    unsigned char rgb[3] = {0, 0, 0};
    glReadPixels(column, row, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    float depth = 0;
    glReadPixels(column, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);

    std::cout
        << "<!-- Made by tools/make-pictures.sh (tests/docs/scene_pictures.cpp --route) from the program's own\n"
           "     code and the real GL; `make pictures` makes it again and `make test` checks that it is current. -->\n"
           "# One vertex, from its numbers to its pixel\n\n"
           "Every vertex the program sends goes the same way: through the model-view matrix into\n"
           "[eye coordinates](glossary.md#eye-coordinates), through the projection matrix into\n"
           "[clip coordinates](glossary.md#clip-coordinates), divided by its w into\n"
           "[normalised device coordinates](glossary.md#normalised-device-coordinates), and through the\n"
           "viewport into [window coordinates](glossary.md#window-coordinates). This page follows one:\n"
           "the top left front corner of the blade, in the program's first frame in a 300x300 window\n"
           "(all angles 0). The matrices, the viewport, the depth range and the pixel are read back from GL\n"
           "(`glGetDoublev`, `glGetIntegerv`, `glReadPixels`) while the program's own `reshapeWindow()`\n"
           "and `drawScene()` run; every other number is worked out from them, step by step, as GL\n"
           "works it out. Back to [the transforms](transforms.md).\n\n"
           "## 1. The vertex, as the cube's code sends it\n\n"
           "`glutSolidCube(1.0)` draws a cube of side 1 round the origin, so its corners are at plus or\n"
           "minus a half on every axis. The corner followed here, in its\n"
           "[object coordinates](glossary.md#object-coordinates), is\n\n"
        << "    object = " << vector(corner)
        << "\n\nwith w = 1: freeglut 3.4 sends the cube's corners as three numbers each, with\n"
           "`glVertexPointer(3, ...)` and `glDrawElements`, and GL makes the fourth, w, 1.\n\n"
           "## 2. The model-view matrix: into eye coordinates\n\n"
           "What `drawRotor()` has built by the blade's `glutSolidCube` (the view's turns, the rotor's\n"
           "turn, `glTranslatef(10, 0, 0)`, `glRotatef(90, 0, 0, 1)`, `glScalef(20, 1, 5)`), as\n"
           "`glGetDoublev(GL_MODELVIEW_MATRIX)` gives it, row by row:\n\n"
        << matrixTable(modelView) << "\n    eye = modelview x object = " << vector(eye)
        << "\n\nThe stretch and the quarter turn made the cube a plate 20 high, 1 across and 5 deep; the\n"
           "move put it at the shaft's right end. The quarter turn sends the cube's +x up and its +y to\n"
           "the left, so this corner is the blade's top *left* front corner: the blade reaches across\n"
        << "from x = " << number(bladeLeft) << " to " << number(bladeRight)
        << ", and the corner is at x = " << number(eye[0])
        << ".\n\n"
           "## 3. The projection matrix: into clip coordinates\n\n"
           "What `reshapeWindow(300, 300)` left, `glOrtho(-25, 25, -25, 25, -25, 25)`:\n\n"
        << matrixTable(projection) << "\n    clip = projection x eye = " << vector(clip)
        << "\n\nAn orthographic projection only scales and moves: w stays 1. (A perspective one, such as\n"
           "`glFrustum`'s, makes w the distance in front of the eye.) GL clips against -w..w on each axis.\n\n"
           "## 4. Divided by w: normalised device coordinates\n\n"
        << "    ndc = " << vector(ndc, 3)
        << "\n\nThe box's -25..25 is now -1..1 on every axis. z is negated: `glOrtho` maps the near face to\n"
           "-1 and the far face to +1, so the nearer a point is to the near face, the smaller its depth.\n\n"
           "## 5. The viewport: into the window\n\n"
        << "`glViewport(" << viewport[0] << ", " << viewport[1] << ", " << viewport[2] << ", " << viewport[3]
        << ")` maps x and y from -1..1 onto the window's pixels, and the\n"
           "[depth range](glossary.md#depth-range), "
        << plain(depthRange[0]) << ".." << plain(depthRange[1])
        << " (`glDepthRange` as it starts: the program never\n"
           "calls it), takes z from -1..1 to the depth:\n\n"
        << "    x = " << viewport[0] << " + (" << number(ndc[0]) << " + 1) x " << viewport[2]
        << " / 2 = " << number(window[0]) << "\n    y = " << viewport[1] << " + (" << number(ndc[1]) << " + 1) x "
        << viewport[3] << " / 2 = " << number(window[1]) << "\n    depth = " << plain(depthRange[0]) << " + ("
        << number(ndc[2]) << " + 1) x (" << plain(depthRange[1]) << " - " << plain(depthRange[0])
        << ") / 2 = " << number(window[2])
        << "\n\n"
           "Window coordinates count from the bottom left corner, and a pixel's centre is at a half:\n"
           "pixel (0, 0) covers 0..1 both ways. So the corner falls on the boundary between pixels; the\n"
        << "pixel on the blade's side of it is column " << column << ", row " << row << " from the bottom (row "
        << size - 1 - row << " from the top, as a screenshot counts).\n\n"
        << "## 6. The pixel\n\n"
        << "In the frame the program drew, that pixel is\n\n"
        << "    colour = (" << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2])
        << "), depth = " << number(depth) << "\n\n"
        << "the blade's dark blue, `glColor3f(0, 0, 0.8)` (0.8 x 255 = 204), and the depth is the\n"
           "corner's: the corner is on the blade's front face, z = 2.5 in eye coordinates, and seen\n"
           "straight on every point of that face has the same depth.\n\n"
           "## Sources\n\n"
           "- The OpenGL 1.1 standard (glspec11.pdf): \"Coordinate Transformations\" (the model-view\n"
           "  and projection matrices, the division by w, the viewport and the depth range),\n"
           "  \"Matrices\" (`glOrtho` and `glFrustum`) and \"Vertex Arrays\" (w = 1 for three numbers).\n"
           "- The manual pages of [glOrtho](https://docs.gl/gl2/glOrtho),\n"
           "  [glViewport](https://docs.gl/gl2/glViewport), [glDepthRange](https://docs.gl/gl2/glDepthRange)\n"
           "  and [glGet](https://docs.gl/gl2/glGet).\n"
           "- freeglut 3.4's source file src/fg_geometry.c: the cube's corners at plus or minus a half,\n"
           "  drawn with `glVertexPointer(3, GL_FLOAT, ...)` and `glDrawElements`.\n";
}

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: scene_pictures DIR | scene_pictures --route\n";
        return 2;
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(800, 640); // the largest picture fits in its back buffer
    glutCreateWindow("scene pictures");
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    initRendering();
    try {
        const std::string where = argv[1];
        if (where == "--route") {
            route();
            return 0;
        }
        outside(where + "/outside-square.ppm", 300, 300);
        outside(where + "/outside-wide.ppm", 600, 300);
        bandVertices(where + "/band-vertices.ppm");
        depthTest(where + "/depth-test.ppm");
        rotorFaceOn(where + "/rotor-face-on.ppm");
    } catch (const std::exception& error) {
        std::cerr << "scene_pictures: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
