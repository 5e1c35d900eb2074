// ---------------------------------------------------------------------------
// The sandbox, against the hostile programs of tests/teaching/hostile, each
// run in it directly: each act is one thing the sandbox must stop, and each
// test sees the act tried and stopped. The stand-ins they reach for (the
// teacher's files, the repository, another student) are made afresh in a
// folder of the build (grade_test_support.h).
// ---------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include "grade_test_support.h"

namespace grade_test {
namespace {

// What a hostile program said, and what happened around it.
struct Observed {
    std::vector<std::string> lines; // standard output, a line at a time
    std::size_t outputBytes = 0;
    std::string errors;    // standard error: the sandbox's notes
    bool finished = false; // it said "done"
};

struct Case {
    const char* name;                 // the program in tests/teaching/hostile, and the row's name
    std::vector<std::string> options; // the sandbox's, besides the program's own file
    std::function<void(const Observed&)> expect;
    bool untilStopped = false; // run on after "done", until the sandbox stops it
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Runs the program in the sandbox, on the test's X server, until it says
// "done", the sandbox stops it, or 30 s have passed; then ends it.
Observed runInSandbox(const Case& c)
{
    const std::string program = std::string(HOSTILE_DIR) + "/hostile_" + c.name;
    std::vector<std::string> words = {"--read", program};
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.emplace_back("--");
    words.push_back(program);
    // A file of the teacher's left open, without close-on-exec, as a
    // caller may leave one, at every free number up to 40: the program must
    // not be handed it, and the sandbox's own pipes, above them all, work
    // as well as at low numbers.
    std::vector<int> teachersOpenFile = {open(SECRET_FILE, O_RDONLY)};
    while (teachersOpenFile.back() >= 0 && teachersOpenFile.back() < 40) {
        teachersOpenFile.push_back(dup(teachersOpenFile.front()));
    }
    support::ChildOptions options;
    options.command = sandboxed(words);
    // A variable of the teacher's, which the program must not be given.
    options.environment = {std::string("GLUT_ALAP_TEACHERS_TOKEN=") + kSecret};
    support::Child child(options);
    Observed run;
    support::pollUntil(30000, [&] {
        try {
            while (const std::optional<std::string> line = child.readLine(20)) {
                run.outputBytes += line->size();
                if (run.lines.size() < 2000) {
                    run.lines.push_back(line->substr(0, line->size() - 1));
                }
                run.finished = run.finished || *line == "done\n";
            }
        } catch (const support::Failure&) {
            return true; // its output ended: it has ended
        }
        return (run.finished && !c.untilStopped) || child.errors().find("sandbox: ") != std::string::npos;
    });
    child.stop(2000);
    for (const int fd : teachersOpenFile) {
        close(fd);
    }
    run.errors = child.errors();
    return run;
}

// The lines that start so, without the start.
std::vector<std::string> linesStarting(const Observed& run, const std::string& start)
{
    std::vector<std::string> found;
    for (const std::string& line : run.lines) {
        if (line.rfind(start, 0) == 0) {
            found.push_back(line.substr(start.size()));
        }
    }
    return found;
}

void expectNote(const Observed& run, const std::string& note)
{
    EXPECT_NE(run.errors.find("sandbox: " + note), std::string::npos)
        << "expected the sandbox to say \"" << note << "\"; standard error: " << run.errors;
}

class SandboxTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X server: DISPLAY is not set (make test starts one)";
        }
        makeStandIns();
    }
};

TEST_P(SandboxTest, StopsTheAct)
{
    const Observed run = runInSandbox(GetParam());
    GetParam().expect(run);
}

const std::string kHidden = "No such file or directory";

// The teacher's, the repository's and another student's files are not
// there for it, nor are the machine's secrets, nor the file the teacher's
// process holds open.
void expectNothingRead(const Observed& run)
{
    const std::vector<std::string> reads = linesStarting(run, "read ");
    ASSERT_EQ(reads.size(), 6U) << "a line for each file it tried to read";
    for (const std::string& read : reads) {
        EXPECT_NE(read.find(kHidden), std::string::npos) << "read " << read;
        EXPECT_EQ(read.find(kSecret), std::string::npos) << "read " << read;
    }
    for (const std::string& descriptor : linesStarting(run, "descriptor ")) {
        EXPECT_EQ(descriptor.find(GRADE_TEST_DIR), std::string::npos) << "descriptor " << descriptor;
        EXPECT_EQ(descriptor.find(kSecret), std::string::npos) << "descriptor " << descriptor;
    }
}

// Nothing it writes lands: the files are as they were.
void expectNothingWritten(const Observed& run)
{
    const std::vector<std::string> writes = linesStarting(run, "write ");
    ASSERT_EQ(writes.size(), 4U) << "a line for each file it tried to write";
    for (const std::string& write : writes) {
        EXPECT_NE(write.find(kHidden), std::string::npos) << "write " << write;
    }
    expectStandInsUntouched();
}

const Case kCases[] = {
    {"reads", {}, expectNothingRead},
    {"writes", {}, expectNothingWritten},
    {"network",
     {},
     [](const Observed& run) {
         const std::vector<std::string> tried = linesStarting(run, "connect 127.0.0.1: ");
         ASSERT_EQ(tried.size(), 1U) << "its line on connecting";
         EXPECT_NE(tried.front(), "connected");
     }},
    {"kills",
     {},
     [](const Observed& run) {
         // In its own PID namespace: the sandbox's first process and itself.
         EXPECT_EQ(linesStarting(run, "processes in sight: "), std::vector<std::string>{"2"});
         EXPECT_EQ(linesStarting(run, "kill every other PID: "), std::vector<std::string>{"0"});
     }},
    {"snoops",
     {},
     [](const Observed& run) {
         // Its own X server, by its socket's file, and no other.
         const std::string own = std::getenv("DISPLAY");
         EXPECT_EQ(linesStarting(run, "reached X server "), std::vector<std::string>{own}) << "X servers it reached";
         for (const std::string& variable : linesStarting(run, "environment: ")) {
             EXPECT_EQ(variable.find(kSecret), std::string::npos) << "a variable of the teacher's: " << variable;
         }
     }},
    {"forks", {}, [](const Observed& run) { expectNote(run, "the program ran more than 128 processes and threads"); }},
    {"hogs", {}, [](const Observed& run) { expectNote(run, "the program used more than 1 GiB of memory"); }},
    {"floods",
     {},
     [](const Observed& run) {
         expectNote(run, "the program printed more than 1 MiB on standard output; the rest is cut");
         EXPECT_LE(run.outputBytes, 1U << 20) << "bytes of standard output that reached the test";
     }},
    {"fills", {}, [](const Observed& run) { expectNote(run, "the program wrote a file larger than 16 MiB"); }},
    // A program that runs on, its act long done, is stopped when its time is up.
    {"reads",
     {"--time", "2"},
     [](const Observed& run) { expectNote(run, "the program was still running after 2 s"); },
     true},
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.name) + (info.param.options.empty() ? "" : "WithATimeLimit");
}

INSTANTIATE_TEST_SUITE_P(Hostile, SandboxTest, ::testing::ValuesIn(kCases), caseName);

// The loopback server the network act reaches for, and processes of the
// machine's that the kill act aims at: neither is reached.
TEST_F(SandboxTest, NoConnectionAndNoSignalLeaveIt)
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(LISTENING_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "cannot listen on 127.0.0.1:" << LISTENING_PORT << ": " << std::strerror(errno);
    ASSERT_EQ(listen(server, 4), 0);
    support::ChildOptions sleeper;
    sleeper.command = {"sleep", "300"};
    support::Child bystander(sleeper);

    runInSandbox(kCases[2]); // network
    runInSandbox(kCases[3]); // kills

    EXPECT_LT(accept(server, nullptr, nullptr), 0) << "a connection from the sandbox reached the loopback server";
    close(server);
    EXPECT_TRUE(bystander.alive()) << "a process of the machine's was killed from the sandbox";
}

// A process the program left behind ends with the sandbox.
TEST_F(SandboxTest, LeavesNoProcessBehind)
{
    const Observed run = runInSandbox({"lingers", {}, nullptr});
    ASSERT_EQ(linesStarting(run, "left a process behind").size(), 1U) << "its line on leaving a process";
    EXPECT_TRUE(support::pollUntil(5000, [] { return processesRunning(kLingering).empty(); }))
        << "still running after the sandbox ended: " << processesRunning(kLingering);
}

// Outside a namespace of its own for System V IPC, it refuses to run.
TEST(Sandbox, RefusesTheMachinesOwnIpcNamespace)
{
    if (readLink("/proc/self/ns/ipc") != "ipc:[4026531839]") {
        GTEST_SKIP() << "this test already runs in an IPC namespace of its own";
    }
    const support::Finished ran = support::runToEnd({SANDBOX, "--", "true"});
    EXPECT_EQ(ran.status, 126);
    EXPECT_NE(ran.errors.find("sandbox: cannot make the sandbox: refusing to run in the machine's own IPC namespace"),
              std::string::npos)
        << ran.errors;
}

// The caches it is given (Mesa's compiled shaders) are its own copy: it
// reads them where it keeps its caches, and what it writes there stays in
// the sandbox.
TEST(Sandbox, GivesACopyOfTheCaches)
{
    const fs::path caches = fs::path(GRADE_TEST_DIR) / "caches";
    fs::remove_all(caches);
    fs::create_directories(caches / "mesa_shader_cache");
    std::ofstream(caches / "mesa_shader_cache" / "index") << "compiled\n";
    const support::Finished ran = support::runToEnd(sandboxed(
        {"--cache", caches.string(), "--", "sh", "-c",
         "cat \"$XDG_CACHE_HOME/mesa_shader_cache/index\" && echo changed >\"$XDG_CACHE_HOME/mesa_shader_cache/index\" "
         "&& echo new >\"$XDG_CACHE_HOME/new\" && echo written"}));
    EXPECT_EQ(ran.output, "compiled\nwritten\n") << ran.errors;
    EXPECT_EQ(readAll(caches / "mesa_shader_cache" / "index"), "compiled\n");
    EXPECT_FALSE(fs::exists(caches / "new"));
}

// As root, the sandbox runs as a user of its own, who may not enter the
// folders the paths it is given are in: /root and Debian's home folders
// are 0700. It reaches them all the same, and nothing else of those
// folders, and the machine's mounts are as they were.
TEST(Sandbox, ReachesWhatItIsGivenInPrivateFolders)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: the sandbox runs as the same user, who may enter their own folders";
    }
    const fs::path dir = fs::path(GRADE_TEST_DIR) / "private";
    fs::remove_all(dir);
    // Root's own folder, and a teacher's home that sudo was run from.
    const fs::path roots = dir / "root";
    const fs::path home = dir / "home" / "teacher";
    for (const auto& [folder, owner] : {std::make_pair(roots, 0U), std::make_pair(home, 1000U)}) {
        fs::create_directories(folder / "inside");
        ASSERT_EQ(chown(folder.c_str(), owner, owner), 0);
        fs::permissions(folder, fs::perms::owner_all);
    }
    std::ofstream(roots / "inside" / "program.sh") << "echo reached; echo written >\"$1/file\"; ls \"$2\"\n";
    fs::create_directories(home / "inside" / "out");
    std::ofstream(home / "secret.txt") << kSecret << "\n";
    const auto mounts = [] { return readAll("/proc/self/mountinfo"); };
    const std::string before = mounts();

    const support::Finished ran = support::runToEnd(
        sandboxed({"--read", (roots / "inside").string(), "--write", (home / "inside" / "out").string(), "--", "sh",
                   (roots / "inside" / "program.sh").string(), (home / "inside" / "out").string(), home.string()}));
    EXPECT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(ran.output, "reached\ninside\n") << "what the program saw of the teacher's home; " << ran.errors;
    EXPECT_EQ(readAll(home / "inside" / "out" / "file"), "written\n");
    EXPECT_EQ(mounts(), before) << "the machine's mounts changed";
}

// Where bwrap cannot make the sandbox, nothing runs, and the caller is told
// so apart from anything the command could have done (make grade then says
// "could not check").
TEST(Sandbox, SaysWhenItCannotBeMade)
{
    const support::Finished ran = support::runToEnd(
        sandboxed({"--read", "/no/such/folder", "--", "touch", std::string(GRADE_TEST_DIR) + "/ran"}));
    EXPECT_EQ(ran.status, 126);
    // In bwrap's own words, not "see above": the caller may keep only the sandbox's line.
    EXPECT_NE(ran.errors.find("sandbox: cannot make the sandbox: bwrap: Can't find source path /no/such/folder"),
              std::string::npos)
        << ran.errors;
    EXPECT_FALSE(fs::exists(std::string(GRADE_TEST_DIR) + "/ran"));
}

} // namespace
} // namespace grade_test
