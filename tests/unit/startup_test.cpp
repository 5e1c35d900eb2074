// ---------------------------------------------------------------------------
// Start-up, run for real: the probe is the program's own main() linked with
// the recording fake, and prints what it called before the event loop.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

#ifdef _WIN32
#include <algorithm>
#else
#include <sys/wait.h>
#endif

namespace {

#ifdef _WIN32
// Windows' C runtime names them with an underscore; cmd.exe runs the line,
// and _pclose gives the exit code itself.
std::string probePath()
{
    std::string path = STARTUP_PROBE;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
FILE* startProbe(const std::string& arguments)
{
    // cmd.exe /c takes off the outermost quotes and keeps the ones inside.
    return _popen(("\"\"" + probePath() + "\" " + arguments + "\"").c_str(), "r");
}
int exitStatusOf(FILE* pipe) { return _pclose(pipe); }
#else
std::string probePath() { return STARTUP_PROBE; }
FILE* startProbe(const std::string& arguments) { return popen(("'" + probePath() + "' " + arguments).c_str(), "r"); }
int exitStatusOf(FILE* pipe)
{
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

struct ProbeRun {
    std::vector<std::string> lines;
    int exitStatus = -1;
};

ProbeRun runProbe(const std::string& arguments)
{
    ProbeRun run;
    FILE* pipe = startProbe(arguments);
    if (pipe == nullptr) {
        return run;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        run.lines.push_back(text);
    }
    run.exitStatus = exitStatusOf(pipe);
    return run;
}

} // namespace

TEST(StartupTest, MakesTheStartupCallsInOrderAndNothingElse)
{
    // Arguments that are not the toolkit's reach glutInit untouched and
    // change nothing else.
    const ProbeRun run = runProbe("foo --bar -x 12");

    const std::vector<std::string> expected = {
        "glutInit(\"" + probePath() + " foo --bar -x 12\", 5)",
        "glutInitDisplayMode(18)", // GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH
        "glutCreateWindow(\"GLUT Alap\")",
        "glutReshapeFunc(reshapeWindow)",
        "glutSpecialFunc(handleSpecialKey)",
        "glutKeyboardFunc(handleKey)",
        "glutDisplayFunc(drawScene)",
        "glutTimerFunc(advanceRotor, 50, 1)",
        callString("glClearColor", {0, 0, 0, 1}),
        callString("glShadeModel", {GL_FLAT}),
        callString("glEnable", {GL_DEPTH_TEST}),
        "glutMainLoop()",
    };
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.exitStatus, 0) << "main() must return 0 when the event loop returns";
}
