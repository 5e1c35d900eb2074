// ---------------------------------------------------------------------------
// How long the machine kept a check from getting on while it waited on a
// program: the time the program, or the check's own processes (the check
// itself, its X server, its desktop), could have run but waited for a
// processor (the kernel's count, /proc/<pid>/task/<tid>/schedstat), and
// the time the check's own processes were seen stopped; each of them and
// all they started. A check that waits for a program (its window, a frame,
// a line), or counts its frames against the clock, gives it that time
// back, or says it could not check: a busy machine is no fault of the
// program's.
// The program cannot make time for itself: its waits count only as far as
// it was not keeping the processor busy itself (a program that runs many
// threads waits on its own threads), and its stops (a program may stop
// itself) not at all.
// ---------------------------------------------------------------------------
#pragma once

#include <sys/types.h>

#include <map>
#include <vector>

namespace support {

class Withheld {
public:
    // Watches the program and the check's own processes (the check itself:
    // what it started, its X server and desktop, is its own too, but the
    // program), and all they start, from now on.
    Withheld(std::vector<pid_t> program, std::vector<pid_t> ours);
    // Takes a look: call it often while waiting (every 50 ms or so), as
    // stopped time is seen only by looking.
    void look();
    // Milliseconds withheld since the watch began, as of the last look.
    double ms() const { return static_cast<double>(withheldNs_) / 1e6; }
    // Milliseconds since the watch began, on the clock, as of the last look.
    double elapsedMs() const { return static_cast<double>(lastNs_ - startNs_) / 1e6; }
    // Takes a look, and gives the milliseconds since the watch began, less
    // those withheld: the time the machine gave.
    double givenMs();

private:
    // Since the last look: the longest that any one thread of these waited
    // for a processor, and the processor time they all had.
    struct Waits {
        long long longest = 0;
        long long ran = 0;
        bool stopped = false;
    };
    Waits waitsOf(const std::vector<pid_t>& roots, const std::vector<pid_t>& apart);

    std::vector<pid_t> program_;
    std::vector<pid_t> ours_;
    std::map<pid_t, std::pair<long long, long long>> seen_; // by thread: ran, waited, at the last look
    long long startNs_;
    long long lastNs_;
    long long withheldNs_ = 0;
};

} // namespace support
