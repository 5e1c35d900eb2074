// ---------------------------------------------------------------------------
// Medians, percentiles and the pairing of presses with swaps.
// ---------------------------------------------------------------------------
#include "stats.h"

#include <algorithm>
#include <cmath>

namespace bench {

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile(std::vector<double> values, double percent)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(values.size()));
    const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

Latencies pairPressesWithSwaps(const std::vector<long long>& pressNs, const std::vector<long long>& swapNs,
                               long long endNs)
{
    Latencies result;
    auto swap = swapNs.begin();
    for (std::size_t i = 0; i < pressNs.size(); ++i) {
        const long long press = pressNs[i];
        const long long next = i + 1 < pressNs.size() ? pressNs[i + 1] : endNs;
        // Swaps up to and including the press itself came before it.
        swap = std::upper_bound(swap, swapNs.end(), press);
        const auto end = std::upper_bound(swap, swapNs.end(), next);
        const auto answers = end - swap;
        if (answers == 0) {
            ++result.unanswered;
        } else if (answers > 1) {
            ++result.ambiguous;
        } else {
            result.ms.push_back(static_cast<double>(*swap - press) / 1e6);
        }
        swap = end;
    }
    return result;
}

} // namespace bench
