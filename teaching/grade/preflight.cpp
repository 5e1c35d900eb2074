// ---------------------------------------------------------------------------
// The sandboxes made once before any student (preflight.h).
// ---------------------------------------------------------------------------
#include "preflight.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "child.h"
#include "failure.h"
#include "sandboxed.h"

namespace grade {

namespace fs = std::filesystem;

namespace {

std::string firstLineOf(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What a sandbox said, the sandbox's own lines first.
std::string saidBy(const support::Finished& ran)
{
    std::istringstream lines(ran.errors + ran.output);
    std::string said;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("sandbox: ", 0) == 0) {
            said += (said.empty() ? "" : "; ") + line;
        }
    }
    if (said.empty()) {
        std::string all = ran.errors.empty() ? ran.output : ran.errors;
        all = all.substr(0, all.find_last_not_of('\n') + 1);
        said = all.empty() ? "nothing" : all.substr(all.find_last_of('\n') + 1);
    }
    return said + " (status " + std::to_string(ran.status) + ")";
}

} // namespace

std::string whatToDo(const std::string& said, const Sandboxes& how)
{
    if (has(said, "cannot run bwrap") || has(said, "bwrap: not found") ||
        has(said, "No such file or directory: bwrap")) {
        return "bubblewrap is not installed: apt-get install bubblewrap (Fedora: dnf install bubblewrap), or run "
               "make grade as root, which installs it.";
    }
    if (has(said, "Unknown option") || has(said, "unrecognized option")) {
        return "This bubblewrap is older than the sandbox needs: 0.8.0 or later (for --disable-userns). `bwrap "
               "--version` says which this is; Debian 12, Ubuntu 24.04 and Fedora 38 or later have one new enough "
               "(Ubuntu 22.04's is 0.6.1).";
    }
    if (firstLineOf("/proc/sys/kernel/apparmor_restrict_unprivileged_userns") == "1" &&
        (has(said, "uid map") || has(said, "uid_map") || has(said, "Permission denied") ||
         has(said, "Operation not permitted"))) {
        return "This machine lets a program make user namespaces only where AppArmor allows it "
               "(kernel.apparmor_restrict_unprivileged_userns = 1, as Ubuntu 24.04 has it), and the sandbox needs "
               "them. Either allow glut-alap's sandbox alone, as Ubuntu documents for a program that needs them "
               "(an AppArmor profile for this build's sandbox, which what it starts keeps):\n"
               "    sudo " +
               how.source + "/tools/allow-sandbox.sh " + how.sandbox +
               "\n"
               "or lift the restriction for every program, until the next boot:\n"
               "    sudo sysctl kernel.apparmor_restrict_unprivileged_userns=0\n"
               "docs/teaching.md, \"Where make grade runs\", weighs the two.";
    }
    if (has(said, "max_") || has(said, "No space left on device") ||
        firstLineOf("/proc/sys/user/max_user_namespaces") == "0") {
        return "User namespaces are turned off on this machine (user.max_user_namespaces = 0), and the sandbox needs "
               "them, as root too. As root, until the next boot:\n"
               "    sudo sysctl user.max_user_namespaces=15000\n"
               "(a file in /etc/sysctl.d/ keeps it after).";
    }
    if (has(said, "No permissions to creat") || firstLineOf("/proc/sys/kernel/unprivileged_userns_clone") == "0") {
        return "This machine lets only root make user namespaces (kernel.unprivileged_userns_clone = 0, as older "
               "Debian had it). Run make grade as root (sudo make grade ...: its sandboxes then run as users of their "
               "own), or let users make them:\n"
               "    sudo sysctl kernel.unprivileged_userns_clone=1";
    }
    if (has(said, "Can't find source path") && has(said, "Permission denied")) {
        return "The sandbox's user cannot reach a folder it is given. Put the class and OUT in a folder of your own "
               "(as root, make grade covers a closed folder on the way; this one it could not).";
    }
    return "The sandbox's own words are above; docs/teaching.md, \"Where make grade runs\", says what each system "
           "needs.";
}

std::string sandboxesCannotBeMade(const Sandboxes& how, const fs::path& work)
{
    std::error_code error;
    fs::remove_all(work, error);
    fs::create_directories(work / "program");
    fs::create_directories(work / "build");
    std::ofstream(work / "program" / "probe.cpp") << "#include <GL/glut.h>\nint main() { return 0; }\n";
    const std::string program = fs::path(how.program).parent_path().string();
    const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
        {"unpacking a zip", sandbox::sandboxed(how.sandbox, {"--name", "unzip", "--", "unzip", "-v"})},
        {"the compiler",
         sandbox::sandboxed(how.sandbox, {"--name", "the compiler", "--read", (work / "program").string(), "--write",
                                          (work / "build").string(), "--", how.compiler, "-std=c++17", "-fsyntax-only",
                                          (work / "program" / "probe.cpp").string()})},
        {"a program on an X server",
         {how.sandbox, "--ipc-namespace", "--", how.withXvfb, how.sandbox, "--name", "a GLUT program", "--read",
          program, "--", how.program, "probe"}},
    };
    std::string failed;
    std::string said;
    for (const auto& [kind, command] : kinds) {
        support::Finished ran;
        try {
            ran = support::runToEnd(command, 60000);
        } catch (const support::Failure& failure) {
            ran.errors = failure.what();
        }
        if (ran.status != 0) {
            failed += "\n  " + kind + ": " + saidBy(ran);
            said += ran.errors + ran.output;
        }
    }
    fs::remove_all(work, error);
    if (failed.empty()) {
        return "";
    }
    return "no student was checked: the sandbox cannot be made on this machine." + failed + "\n" + whatToDo(said, how);
}

} // namespace grade
