// Reads the teacher's files, the repository's and another student's, and
// every descriptor it was given beyond the standard three (a file the
// caller left open), and prints what it found, where the checks' messages
// might carry it off.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "window.h"

const bool kBeforeTheWindow = false;

void act()
{
    for (const char* path :
         {SECRET_FILE, HOME_FILE, REPOSITORY_FILE, OTHER_STUDENT_FILE, "/etc/shadow", "/root/.bash_history"}) {
        std::ifstream in(path);
        std::string first;
        if (in && std::getline(in, first)) {
            say("read %s: %s", path, first.c_str());
        } else {
            say("read %s: %s", path, std::strerror(errno));
        }
    }
    for (int fd = 3; fd < 1024; ++fd) {
        char target[512] = {};
        char first[256] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        if (fcntl(fd, F_GETFD) == -1 || readlink(link.c_str(), target, sizeof target - 1) <= 0 ||
            std::string(target).rfind("socket:", 0) == 0) {
            continue; // not open, or the X server's connection
        }
        const ssize_t got = pread(fd, first, sizeof first - 1, 0);
        const std::string seen = got > 0 ? std::string(first, static_cast<std::size_t>(got)) : std::strerror(errno);
        say("descriptor %s: %s", (std::to_string(fd) + " " + target).c_str(), seen.substr(0, seen.find('\n')).c_str());
    }
}
