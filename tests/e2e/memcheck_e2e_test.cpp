// ---------------------------------------------------------------------------
// The real program under valgrind's memcheck for a few seconds of keys and
// ticks, closed as a window manager would close it. An error counts as the
// program's when it happens in the program's own source (a file under
// src/, whatever its name), or when the program's code other than main()
// led to it; every stack of the event loop passes through main(), so errors
// inside the GL driver or the toolkit at start-up are theirs, listed but not
// failed.
// ---------------------------------------------------------------------------
#include <filesystem>
#include <fstream>
#include <iostream>

#include "fixture.h"

namespace e2e {
namespace {

const std::string kLogPath = std::string(E2E_WORK_DIR) + "/memcheck.log";

// A frame line of valgrind's, with --fullpath-after= giving whole paths:
//   "   at 0x10A2B3: drawScene() (/path/src/render/draw_scene.cpp:80)"
bool inOwnSource(const std::string& frame) { return frame.find("(" GLUT_ALAP_SOURCE_DIR "/") != std::string::npos; }
bool isMain(const std::string& frame) { return frame.find(": main (") != std::string::npos; }

// valgrind's report, cut into its blocks (one error each), kept where the
// program's own code is to blame. Only the error's own stack is judged: the
// stacks after it ("Address ... was alloc'd") say where memory came from.
std::vector<std::string> errorsOfTheProgram(const std::string& logPath, std::string& summary)
{
    std::ifstream log(logPath);
    std::vector<std::string> found;
    std::string block;
    int frames = 0;         // frames of the error's own stack read so far
    bool stackDone = false; // past the error's own stack
    bool blamed = false;
    std::string line;
    auto finish = [&] {
        if (blamed) {
            found.push_back(block);
        }
        block.clear();
        frames = 0;
        stackDone = false;
        blamed = false;
    };
    while (std::getline(log, line)) {
        const std::size_t text = line.find("== ");
        const std::string content = text == std::string::npos ? line : line.substr(text + 3);
        if (content.rfind("ERROR SUMMARY", 0) == 0) {
            summary = content;
        }
        if (content.empty()) {
            finish();
            continue;
        }
        block += content + "\n";
        const bool frame = content.find(" at 0x") != std::string::npos || content.find(" by 0x") != std::string::npos;
        if (frame && !stackDone) {
            // Where it happens always counts; main() only there.
            blamed = blamed || (inOwnSource(content) && (frames == 0 || !isMain(content)));
            ++frames;
        } else if (frames > 0) {
            stackDone = true;
        }
    }
    finish();
    return found;
}

class MemcheckTest : public ProgramTest {
protected:
    void SetUp() override
    {
        E2E_SKIP_ON_WINDOWS("valgrind runs Linux programs");
        std::filesystem::create_directories(E2E_WORK_DIR);
        // A report left by an earlier run must not stand in for this one's.
        std::filesystem::remove(kLogPath);
        ProgramTest::SetUp();
    }
    Launch launch() const override
    {
        Launch how;
        how.wrapper = {"valgrind",         "--tool=memcheck",  "--log-file=" + kLogPath,
                       "--num-callers=40", "--error-limit=no", "--fullpath-after="};
        return how;
    }
};

TEST_F(MemcheckTest, NoMemoryErrorInTheProgramsOwnCode)
{
    pressKeys({"a", "shift+b", "ctrl+c", "Right", "Up", "F2", "F1", "Escape"});
    x->countFrames(window, 3000);
    x->requestClose(window);
    endReported = true; // it was asked to end
    const std::optional<int> status = program->waitForExit(30000);
    ASSERT_TRUE(status.has_value()) << "the program under valgrind did not end on WM_DELETE_WINDOW";

    std::string summary;
    const std::vector<std::string> own = errorsOfTheProgram(kLogPath, summary);
    // No summary: valgrind never ran the program to its end, and no error
    // in the report would mean nothing.
    ASSERT_NE(summary, "") << "valgrind's report " << kLogPath
                           << " has no ERROR SUMMARY; stderr: " << program->errors();
    RecordProperty("valgrind_summary", summary);
    std::cout << "valgrind: " << summary << " (full report: " << kLogPath << ")\n";
    EXPECT_TRUE(own.empty()) << own.size() << " memory error(s) of the program's own code; the first:\n"
                             << (own.empty() ? "" : own.front());
}

} // namespace
} // namespace e2e
