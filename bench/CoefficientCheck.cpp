// Checks the phaser's fast all-pass coefficient against the C library's
// tangent for every float sweep value the phaser can be handed (0 to the
// largest depth, in Hz), at the usual sample rates and for both break
// frequencies. Prints the number of differing coefficients, which must be 0.
//
// Run: build/bench/vortelline_coefficient_check (a few minutes on two cores)

#include "engine/AllpassCoefficient.h"
#include "engine/PhaserStage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr float largestSweepHz = 2000.0f;
constexpr double breakFrequencies[] { 25.0, 50.0 };
constexpr double sampleRates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float floatWithBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

long long countDifferences (double breakFrequency, double sampleRate)
{
    const auto inverseSampleRate = 1.0 / sampleRate;
    long long differences = 0;

    for (std::uint32_t bits = 0; bits <= bitsOf (largestSweepHz); ++bits)
    {
        const auto warped = PhaserStage::warpedAngleFor ((double) floatWithBits (bits), breakFrequency, inverseSampleRate);

        if (bitsOf (AllpassCoefficient::fromWarpedAngle (warped)) != bitsOf (AllpassCoefficient::fromLibraryTangent (warped)))
            ++differences;
    }

    return differences;
}
} // namespace

int main()
{
    struct Job { double breakFrequency, sampleRate; };
    std::vector<Job> jobs;

    for (const auto rate : sampleRates)
        for (const auto frequency : breakFrequencies)
            jobs.push_back ({ frequency, rate });

    std::atomic<size_t> nextJob { 0 };
    std::atomic<long long> totalDifferences { 0 };

    auto work = [&]
    {
        for (auto job = nextJob++; job < jobs.size(); job = nextJob++)
        {
            const auto differences = countDifferences (jobs[job].breakFrequency, jobs[job].sampleRate);
            std::printf ("%6.0f Hz, break %2.0f Hz: %lld differing coefficients\n", jobs[job].sampleRate, jobs[job].breakFrequency, differences);
            totalDifferences += differences;
        }
    };

    std::vector<std::thread> workers;

    for (unsigned i = 0; i < juce::jmax (1u, std::thread::hardware_concurrency()); ++i)
        workers.emplace_back (work);

    for (auto& worker : workers)
        worker.join();

    std::printf ("%u sweep values per case; %lld differing coefficients in all\n", bitsOf (largestSweepHz) + 1, totalDifferences.load());
    return totalDifferences == 0 ? 0 : 1;
}
