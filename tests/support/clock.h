// ---------------------------------------------------------------------------
// The one clock of the tests and the benchmark: CLOCK_MONOTONIC, which the X
// server's own timing, the frame probe and the kernel's timers all share.
// ---------------------------------------------------------------------------
#pragma once

#include <time.h>

namespace support {

// Now, in nanoseconds on the monotonic clock.
long long monotonicNs();
// The same of another clock: a process's CPU time, for one.
long long clockNs(clockid_t clock);

void sleepMs(double ms);

// A point in time some milliseconds from its making.
class Deadline {
public:
    explicit Deadline(double ms);
    bool passed() const;
    // Milliseconds left, 0 once passed.
    int msLeft() const;

private:
    long long endNs_;
};

} // namespace support
