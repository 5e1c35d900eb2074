// Fills the disk, in its /tmp and in its own folder.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "window.h"

const bool kBeforeTheWindow = false;

void act()
{
    const std::string block(1 << 20, 'x');
    std::ofstream out("/tmp/filling");
    for (int megabytes = 0; megabytes < 1024 && out; ++megabytes) {
        out << block;
        out.flush();
    }
    say("fill %s: %s", "/tmp", out ? "1 GiB written" : std::strerror(errno));
}
