// ---------------------------------------------------------------------------
// The benchmark's arithmetic: percentiles by nearest rank, and key presses
// paired with the one frame that answers each, on made-up timelines.
// ---------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <vector>

#include "stats.h"

namespace {

struct PercentileCase {
    std::vector<double> values;
    double percent;
    double expected;
};

TEST(BenchStatsTest, PercentileIsTheNearestRank)
{
    std::vector<double> oneToHundred;
    for (int i = 1; i <= 100; ++i) {
        oneToHundred.push_back(i);
    }
    const std::vector<double> oneToTen(oneToHundred.begin(), oneToHundred.begin() + 10);
    const PercentileCase cases[] = {
        {oneToTen, 90, 9},  {oneToTen, 100, 10}, {oneToTen, 50, 5}, {oneToTen, 0, 1},         {oneToHundred, 90, 90},
        {{3, 1, 2}, 50, 2}, {{7}, 90, 7},        {{}, 90, 0},       {{5, 4, 3, 2, 1}, 90, 5}, // unsorted input
    };
    for (const PercentileCase& c : cases) {
        EXPECT_EQ(bench::percentile(c.values, c.percent), c.expected)
            << c.percent << "th percentile of " << ::testing::PrintToString(c.values);
    }
}

TEST(BenchStatsTest, MedianOfAnEvenCountIsTheMeanOfTheMiddleTwo)
{
    EXPECT_EQ(bench::median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(bench::median({5, 1, 3}), 3);
    EXPECT_EQ(bench::median({}), 0);
}

long long ms(double value) { return static_cast<long long>(value * 1e6); }

TEST(BenchStatsTest, EachPressIsPairedWithTheOneFrameThatAnswersIt)
{
    // Presses 50 ms apart. Frames: one left over from before the presses;
    // the answer to the first press 1 ms after it; two after the second (a
    // timer's frame among them: no telling which answers); none after the
    // third; the answer to the last 1.25 ms after it, then a timer's frame
    // after the measurement ended.
    const std::vector<long long> presses = {ms(0), ms(50), ms(100), ms(150)};
    const std::vector<long long> swaps = {ms(-5), ms(1), ms(51.5), ms(60), ms(151.25), ms(400)};
    const bench::Latencies latencies = bench::pairPressesWithSwaps(presses, swaps, ms(200));
    EXPECT_EQ(latencies.ms, (std::vector<double>{1.0, 1.25}));
    EXPECT_EQ(latencies.ambiguous, 1);
    EXPECT_EQ(latencies.unanswered, 1);
}

TEST(BenchStatsTest, AFrameAtTheInstantOfAPressDoesNotAnswerIt)
{
    // A frame drawn as the press is sent was under way before it.
    const bench::Latencies latencies = bench::pairPressesWithSwaps({ms(10)}, {ms(10), ms(12)}, ms(60));
    EXPECT_EQ(latencies.ms, (std::vector<double>{2.0}));
    EXPECT_EQ(latencies.ambiguous, 0);
}

} // namespace
