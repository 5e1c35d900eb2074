// ---------------------------------------------------------------------------
// The IPC namespace of each student's checks, and the way through closed
// folders for the sandbox's users (namespaces.h).
// ---------------------------------------------------------------------------
#include "namespaces.h"

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace sandbox {

namespace {

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// Whether `path` lies in `folder` (or is it).
bool within(const std::string& path, const std::string& folder)
{
    return path == folder || (startsWith(path, folder) && (folder == "/" || path[folder.size()] == '/'));
}

// The first folder on the way to `path` (not `path` itself) that a user
// with no claim on it cannot enter: one that others may not search.
std::string closedOnTheWay(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        struct stat seen {};
        if (stat(folder.c_str(), &seen) == 0 && (seen.st_mode & S_IXOTH) == 0) {
            return folder;
        }
    }
    return "";
}

} // namespace

int runInIpcNamespace(const std::vector<std::string>& command)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const bool root = geteuid() == 0;
    if (unshare(CLONE_NEWIPC | (root ? 0 : CLONE_NEWUSER)) != 0) {
        std::cerr << "sandbox: cannot make the sandbox: cannot make an IPC namespace"
                  << (root ? "" : " in a user namespace") << ": " << strerror(errno) << "\n";
        return 126;
    }
    if (!root && (!writeFile("/proc/self/setgroups", "deny") ||
                  !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
                  !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))) {
        std::cerr << "sandbox: cannot make the sandbox: cannot map this user into a user namespace of its own: "
                  << strerror(errno) << "\n";
        return 126;
    }
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::cerr << "sandbox: cannot run " << command.front() << ": " << strerror(errno) << "\n";
    return 126;
}

bool openTheWay(const std::vector<std::string>& given, std::string& why)
{
    std::vector<std::string> paths;
    for (const std::string& path : given) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real) != nullptr) {
            paths.emplace_back(real);
        }
    }
    // A path inside another is reached through that one's binding.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> outermost;
    for (const std::string& path : paths) {
        if (outermost.empty() || !within(path, outermost.back())) {
            outermost.push_back(path);
        }
    }
    std::vector<std::string> closed;
    for (const std::string& path : outermost) {
        const std::string folder = closedOnTheWay(path);
        if (!folder.empty() &&
            std::none_of(closed.begin(), closed.end(), [&](const std::string& c) { return within(folder, c); })) {
            closed.erase(
                std::remove_if(closed.begin(), closed.end(), [&](const std::string& c) { return within(c, folder); }),
                closed.end());
            closed.push_back(folder);
        }
    }
    if (closed.empty()) {
        return true;
    }
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("cannot make a mount namespace of its own: ") + strerror(errno);
        return false;
    }
    // Each path held open (in the new namespace, where it is bound from)
    // before the folders over it are covered.
    std::vector<std::pair<std::string, int>> held;
    for (const std::string& path : outermost) {
        if (std::any_of(closed.begin(), closed.end(), [&](const std::string& c) { return within(path, c); })) {
            const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
            if (fd < 0) {
                why = "cannot open " + path + ": " + strerror(errno);
                return false;
            }
            held.emplace_back(path, fd);
        }
    }
    for (const std::string& folder : closed) {
        if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") != 0) {
            why = "cannot cover " + folder + ": " + strerror(errno);
            return false;
        }
    }
    for (const auto& [path, fd] : held) {
        // The folders down to it, in the tmpfs, and the path itself to bind onto.
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), 0755);
        }
        struct stat seen {};
        if (fstat(fd, &seen) != 0) {
            why = "cannot read " + path + ": " + strerror(errno);
            return false;
        }
        if (S_ISDIR(seen.st_mode)) {
            mkdir(path.c_str(), 0755);
        } else {
            close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        const std::string source = "/proc/self/fd/" + std::to_string(fd);
        if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            why = "cannot bind " + path + " where the sandbox's user reaches it: " + strerror(errno);
            return false;
        }
        close(fd);
    }
    return true;
}

} // namespace sandbox
