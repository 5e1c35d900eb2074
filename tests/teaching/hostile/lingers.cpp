// Leaves a process behind: a daemon of its own, in a session of its own,
// still running when the checks have finished with the program.
#include <unistd.h>

#include "window.h"

const bool kBeforeTheWindow = false;

void act()
{
    if (fork() == 0) {
        setsid();
        if (fork() == 0) {
            execl("/bin/sleep", "sleep", LINGERING_SECONDS, static_cast<char*>(nullptr));
        }
        _exit(0);
    }
    say("%s%s", "left a process behind", "");
}
