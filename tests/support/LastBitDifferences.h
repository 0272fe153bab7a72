#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

// The chorus computes its read position from the write position in its delay
// line, and the line is as long as the announced block plus its longest
// delay: runs that differ only in the announced block size, or in where the
// line's write position started, can round a read position differently in its
// last bits. That may change a rare sample in its last bit, no more. Measured
// with noise and every parameter moving: at most 9 samples in 264,600 (one in
// 29,000), by at most 1.2e-7; with half-scale noise 4 in 576,000, by 3.6e-8.
namespace LastBits
{
// At most one sample in this many (or started part of this many) may differ,
// by at most one unit in the last place of a sample of up to four times full
// scale. The count leaves room for runs whose write positions fall elsewhere.
constexpr std::size_t samplesPerDifferenceAtMost = 5000;
constexpr double largestDifference = 1.0 / (1 << 22);

struct Differences
{
    std::size_t count = 0;
    std::size_t compared = 0;
    double largest = 0.0;

    bool withinBounds() const noexcept
    {
        const auto allowed = (compared + samplesPerDifferenceAtMost - 1) / samplesPerDifferenceAtMost;
        return count <= allowed && largest <= largestDifference;
    }
};

inline void addDifferences (Differences& differences, const float* expected, const float* actual, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (std::memcmp (expected + i, actual + i, sizeof (float)) != 0)
        {
            ++differences.count;
            differences.largest = std::max (differences.largest, (double) std::abs (expected[i] - actual[i]));
        }

    differences.compared += length;
}

inline Differences between (const std::vector<float>& expected, const std::vector<float>& actual)
{
    Differences differences;
    addDifferences (differences, expected.data(), actual.data(), std::min (expected.size(), actual.size()));
    return differences;
}

// Channel by channel, added to what earlier blocks of one run differed by.
inline void addDifferences (Differences& differences, const std::vector<std::vector<float>>& expected,
                            const std::vector<std::vector<float>>& actual)
{
    for (std::size_t channel = 0; channel < std::min (expected.size(), actual.size()); ++channel)
        addDifferences (differences, expected[channel].data(), actual[channel].data(),
                        std::min (expected[channel].size(), actual[channel].size()));
}
} // namespace LastBits
