// ---------------------------------------------------------------------------
// The key report: the exact bytes of one line per key, flushed at once, for
// plain letters, control bytes, high bytes, '%' and every modifier mix.
// ---------------------------------------------------------------------------
#include <GL/glut.h>

#ifdef _WIN32
#include <io.h> // dup, dup2, lseek, read, close: Windows' C runtime has them here
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <ostream>
#include <string>

#include "report_line.h"
#include "test_support.h"

namespace {

// Points standard output at a temporary file for the life of the object.
// The file is read straight from the descriptor, without flushing stdout,
// so only what the code under test flushed itself is seen.
class StdoutToFile {
public:
    StdoutToFile()
    {
        std::fflush(stdout);
        saved_ = dup(fileno(stdout));
        file_ = std::tmpfile();
        dup2(fileno(file_), fileno(stdout));
    }
    ~StdoutToFile()
    {
        std::fflush(stdout);
        dup2(saved_, fileno(stdout));
        close(saved_);
        std::fclose(file_);
    }
    StdoutToFile(const StdoutToFile&) = delete;
    StdoutToFile& operator=(const StdoutToFile&) = delete;

    // Reads from the start, then puts the offset, which standard output
    // shares, back where the next write goes.
    std::string written() const
    {
        const int fd = fileno(file_);
        const auto end = lseek(fd, 0, SEEK_CUR);
        lseek(fd, 0, SEEK_SET);
        std::string bytes;
        char buffer[4096];
        for (auto count = read(fd, buffer, sizeof buffer); count > 0; count = read(fd, buffer, sizeof buffer)) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        lseek(fd, end, SEEK_SET);
        return bytes;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

struct ReportCase {
    const char* name;
    unsigned char key;
    int x;
    int y;
    int modifiers;             // what glutGetModifiers() answers
    const char* modifierTexts; // what the line must say of them
};

std::ostream& operator<<(std::ostream& out, const ReportCase& c) { return out << c.name; }

class KeyReportTest : public SceneTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(KeyReportTest, WritesOneFlushedLineThenRedraws)
{
    const ReportCase& c = GetParam();
    fake::modifiers = c.modifiers;
    const StdoutToFile output;

    handleKey(c.key, c.x, c.y);

    EXPECT_EQ(output.written(), reportLine(static_cast<char>(c.key), c.x, c.y, c.modifierTexts));
    const std::vector<std::string> expected = {"glutGetModifiers()", "glutPostRedisplay()"};
    EXPECT_EQ(fake::callStrings(), expected);
    EXPECT_EQ(scene.viewAngleX, kStartScene.viewAngleX);
    EXPECT_EQ(scene.tickInterval, kStartScene.tickInterval);
}

const int kShift = GLUT_ACTIVE_SHIFT;
const int kCtrl = GLUT_ACTIVE_CTRL;
const int kAlt = GLUT_ACTIVE_ALT;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyReportTest,
    ::testing::Values(ReportCase{"PlainLetter", 'a', 10, 20, 0, ""},
                      ReportCase{"AltExample", 'q', 120, 45, kAlt, "ALT lenyomva. "},
                      ReportCase{"Shift", 'A', 0, 0, kShift, "SHIFT lenyomva. "},
                      ReportCase{"CtrlLetterIsAControlByte", 0x01, 299, 299, kCtrl, "CTRL lenyomva. "},
                      ReportCase{"AllThreeInOrder", 0x01, 5, 6, kAlt | kCtrl | kShift,
                                 "SHIFT lenyomva. CTRL lenyomva. ALT lenyomva. "},
                      ReportCase{"ShiftAlt", '!', 7, 8, kShift | kAlt, "SHIFT lenyomva. ALT lenyomva. "},
                      ReportCase{"Escape", 27, 1, 1, 0, ""}, ReportCase{"Return", '\r', 1, 1, 0, ""},
                      ReportCase{"Tab", '\t', 1, 1, 0, ""}, ReportCase{"Backspace", '\b', 1, 1, 0, ""},
                      ReportCase{"NulByte", 0, 1, 1, kCtrl, "CTRL lenyomva. "},
                      ReportCase{"HighByte", 0xE9, 1, 1, 0, ""}, ReportCase{"PercentIsData", '%', 3, 4, 0, ""},
                      ReportCase{"PositionOutsideWindow", 'z', -12, 4000, 0, ""},
                      // freeglut answers bit 8 while the Super (Windows) key is held; the
                      // line names only the three modifiers it knows.
                      ReportCase{"SuperKeyIsNotNamed", 'm', 2, 2, 0x8 | kCtrl, "CTRL lenyomva. "}),
    [](const ::testing::TestParamInfo<ReportCase>& testCase) { return testCase.param.name; });

using KeyReportSequenceTest = SceneTest;

TEST_F(KeyReportSequenceTest, EveryKeyGetsItsOwnLine)
{
    const StdoutToFile output;
    handleKey('x', 1, 2);
    handleKey('y', 3, 4);
    EXPECT_EQ(output.written(), reportLine('x', 1, 2) + reportLine('y', 3, 4));
}

} // namespace
