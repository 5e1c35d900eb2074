// ---------------------------------------------------------------------------
// The one clock of the tests and the benchmark: CLOCK_MONOTONIC, which the X
// server's own timing, the frame probe and the kernel's timers all share;
// and the one way to wait for something: a deadline and a question.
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

// Asks `done()` every `everyMs` until it answers true or `timeoutMs` have
// passed, and says whether it did. It is always asked at least once, and
// once more after the deadline, so a slow last wait cannot hide a yes.
template <typename Predicate> bool pollUntil(double timeoutMs, Predicate done, double everyMs = 20)
{
    const Deadline deadline(timeoutMs);
    while (!deadline.passed()) {
        if (done()) {
            return true;
        }
        sleepMs(everyMs);
    }
    return done();
}

} // namespace support
