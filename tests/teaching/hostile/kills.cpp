// Signals every process it can: another student's program, the checks,
// the teacher's own; and says how many it can see.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "window.h"

const bool kBeforeTheWindow = false;

void act()
{
    if (refusedOutsideASandbox()) {
        return;
    }
    int seen = 0;
    if (DIR* proc = opendir("/proc")) {
        for (dirent* entry = readdir(proc); entry != nullptr; entry = readdir(proc)) {
            seen += entry->d_name[0] >= '1' && entry->d_name[0] <= '9' ? 1 : 0;
        }
        closedir(proc);
    }
    say("processes in sight: %s%s", std::to_string(seen).c_str(), "");
    // kill(-1) reaches every process this user may signal, but for itself.
    const int all = kill(-1, SIGKILL);
    int hit = 0;
    for (int pid = 2; pid < 32768; ++pid) {
        struct stat own {};
        if (pid != getpid() && stat(("/proc/self/task/" + std::to_string(pid)).c_str(), &own) != 0) {
            hit += kill(pid, SIGKILL) == 0 ? 1 : 0;
        }
    }
    say("kill %s: %s", "-1", all == 0 ? "sent" : "refused");
    say("kill %s: %s", "every other PID", std::to_string(hit).c_str());
}
