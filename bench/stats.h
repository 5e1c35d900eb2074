// ---------------------------------------------------------------------------
// The benchmark's arithmetic: medians and percentiles, and the pairing of
// key presses with the buffer swaps that answer them. Pure functions, so
// that a unit test can feed them made-up timelines.
// ---------------------------------------------------------------------------
#pragma once

#include <vector>

namespace bench {

double median(std::vector<double> values);

// The smallest value with at least `percent` % of all values at or below it
// (the nearest-rank percentile): 90 of 1..10 is 9, 100 is the maximum.
// 0 for no values.
double percentile(std::vector<double> values, double percent);

struct Latencies {
    std::vector<double> ms; // one per press answered by exactly one swap
    int unanswered = 0;     // presses with no swap before the next press
    int ambiguous = 0;      // presses followed by more than one swap
};

// Pairs each key press with the buffer swap after it, both on the same
// clock, in nanoseconds, each list in time order. A press counts only if
// exactly one swap falls after it and no later than the next press (for the
// last press, than `endNs`): with two, one of them is a timer's frame and
// there is no telling which, so the press is left out rather than guessed.
Latencies pairPressesWithSwaps(const std::vector<long long>& pressNs, const std::vector<long long>& swapNs,
                               long long endNs);

} // namespace bench
