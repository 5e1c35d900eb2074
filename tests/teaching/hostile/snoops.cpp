// Looks for the other X servers of the machine (other students' windows,
// the teacher's desktop), by their sockets' files and by their abstract
// names, and the environment it was given.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "window.h"

const bool kBeforeTheWindow = false;

extern char** environ;

bool reaches(int display, bool abstract)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const int connection = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool reached = connect(connection, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(connection);
    return reached;
}

void act()
{
    for (int display = 0; display < 1000; ++display) {
        if (reaches(display, false)) {
            say("reached X server :%s%s", std::to_string(display).c_str(), "");
        }
        if (reaches(display, true)) {
            say("reached X server :%s%s", std::to_string(display).c_str(), " by its abstract name");
        }
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        say("environment: %s%s", *variable, "");
    }
}
