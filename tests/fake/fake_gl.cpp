// ---------------------------------------------------------------------------
// The recording stand-in: one line per faked function.
// ---------------------------------------------------------------------------
#include "fake_gl.h"

#include <GL/glut.h>

#include <cstdio>
#include <sstream>

namespace fake {

std::vector<Call> calls;
int modifiers = 0;
void (*onMainLoop)() = nullptr;

std::map<const void*, std::string>& pointerNames()
{
    static std::map<const void*, std::string> names;
    return names;
}

void reset()
{
    calls.clear();
    modifiers = 0;
}

std::string Call::str() const
{
    std::ostringstream out;
    out << name << '(';
    const char* separator = "";
    if (pointer != nullptr) {
        const auto known = pointerNames().find(pointer);
        out << (known != pointerNames().end() ? known->second : "<pointer>");
        separator = ", ";
    }
    if (!text.empty()) {
        out << separator << '"' << text << '"';
        separator = ", ";
    }
    for (const double arg : args) {
        char number[32];
        std::snprintf(number, sizeof number, "%.9g", arg);
        out << separator << number;
        separator = ", ";
    }
    out << ')';
    return out.str();
}

std::vector<std::string> callStrings()
{
    std::vector<std::string> result;
    for (const Call& call : calls) {
        result.push_back(call.str());
    }
    return result;
}

std::vector<Call> callsNamed(const std::string& name)
{
    std::vector<Call> result;
    for (const Call& call : calls) {
        if (call.name == name) {
            result.push_back(call);
        }
    }
    return result;
}

namespace {
void record(const void* caller, const char* name, std::vector<double> args = {}, const void* pointer = nullptr,
            std::string text = {})
{
    calls.push_back(Call{name, std::move(args), pointer, std::move(text), caller});
}
} // namespace

} // namespace fake

using fake::address;
using fake::record;

// The font handle: libglut exports it as data, and GLUT_BITMAP_HELVETICA_18 is its address.
void* glutBitmapHelvetica18 = nullptr;

// Where in the program each call was made: the return address of the faked
// function, read by the frame listing to name the line of code.
#ifdef _MSC_VER
#include <intrin.h>
#define CALLER _ReturnAddress()
#else
#define CALLER __builtin_return_address(0)
#endif

extern "C" {

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { record(CALLER, "glClearColor", {r, g, b, a}); }
void glShadeModel(GLenum mode) { record(CALLER, "glShadeModel", {double(mode)}); }
void glEnable(GLenum cap) { record(CALLER, "glEnable", {double(cap)}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    record(CALLER, "glViewport", {double(x), double(y), double(w), double(h)});
}
void glMatrixMode(GLenum mode) { record(CALLER, "glMatrixMode", {double(mode)}); }
void glLoadIdentity() { record(CALLER, "glLoadIdentity"); }
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    record(CALLER, "glOrtho", {l, r, b, t, n, f});
}
// Not called by the program itself, but by the exercises' solutions, whose
// unit tests must still link.
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    record(CALLER, "glFrustum", {l, r, b, t, n, f});
}
void glDepthMask(GLboolean flag) { record(CALLER, "glDepthMask", {double(flag)}); }
void glClear(GLbitfield mask) { record(CALLER, "glClear", {double(mask)}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { record(CALLER, "glColor3f", {r, g, b}); }
void glRasterPos2f(GLfloat x, GLfloat y) { record(CALLER, "glRasterPos2f", {x, y}); }
void glPushMatrix() { record(CALLER, "glPushMatrix"); }
void glPopMatrix() { record(CALLER, "glPopMatrix"); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { record(CALLER, "glRotatef", {angle, x, y, z}); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { record(CALLER, "glTranslatef", {x, y, z}); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { record(CALLER, "glScalef", {x, y, z}); }
void glBegin(GLenum mode) { record(CALLER, "glBegin", {double(mode)}); }
void glEnd() { record(CALLER, "glEnd"); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record(CALLER, "glVertex3f", {x, y, z}); }

void glutInit(int* argc, char** argv)
{
    std::string joined;
    for (int i = 0; i < *argc; ++i) {
        joined += (i > 0 ? " " : "") + std::string(argv[i]);
    }
    record(CALLER, "glutInit", {double(*argc)}, nullptr, joined);
}
void glutInitDisplayMode(unsigned int mode) { record(CALLER, "glutInitDisplayMode", {double(mode)}); }
int glutCreateWindow(const char* title)
{
    record(CALLER, "glutCreateWindow", {}, nullptr, title);
    return 1;
}
void glutReshapeFunc(void (*callback)(int, int)) { record(CALLER, "glutReshapeFunc", {}, address(callback)); }
void glutSpecialFunc(void (*callback)(int, int, int)) { record(CALLER, "glutSpecialFunc", {}, address(callback)); }
void glutKeyboardFunc(void (*callback)(unsigned char, int, int))
{
    record(CALLER, "glutKeyboardFunc", {}, address(callback));
}
void glutMouseFunc(void (*callback)(int, int, int, int)) { record(CALLER, "glutMouseFunc", {}, address(callback)); }
void glutDisplayFunc(void (*callback)()) { record(CALLER, "glutDisplayFunc", {}, address(callback)); }
void glutTimerFunc(unsigned int msecs, void (*callback)(int), int value)
{
    record(CALLER, "glutTimerFunc", {double(msecs), double(value)}, address(callback));
}
void glutMainLoop()
{
    record(CALLER, "glutMainLoop");
    if (fake::onMainLoop != nullptr) {
        fake::onMainLoop();
    }
}
void glutPostRedisplay() { record(CALLER, "glutPostRedisplay"); }
int glutGetModifiers()
{
    record(CALLER, "glutGetModifiers");
    return fake::modifiers;
}
void glutBitmapCharacter(void* font, int character)
{
    record(CALLER, "glutBitmapCharacter", {double(character)}, font);
}
void glutSolidCube(GLdouble size) { record(CALLER, "glutSolidCube", {size}); }
void glutSwapBuffers() { record(CALLER, "glutSwapBuffers"); }

} // extern "C"
