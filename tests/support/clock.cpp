// ---------------------------------------------------------------------------
// The monotonic clock, sleeping and deadlines.
// ---------------------------------------------------------------------------
#include "clock.h"

#include <chrono>
#include <thread>

namespace support {

long long clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long long monotonicNs() { return clockNs(CLOCK_MONOTONIC); }

void sleepMs(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

Deadline::Deadline(double ms) : endNs_(monotonicNs() + static_cast<long long>(ms * 1e6)) {}

bool Deadline::passed() const { return monotonicNs() >= endNs_; }

int Deadline::msLeft() const
{
    const long long left = endNs_ - monotonicNs();
    return left > 0 ? static_cast<int>((left + 999999) / 1000000) : 0;
}

} // namespace support
