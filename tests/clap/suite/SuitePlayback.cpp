/*
 * Generates a repeatable test signal, plays it through a plug-in in calls of chosen lengths, and
 * compares the results bit for bit. A test can thus play one input with different call boundaries,
 * or in place, and check that the outputs agree.
 */
#include "SuitePlayback.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace
{
constexpr int numChannels = 2;
constexpr float sineLevel = 0.4f;
constexpr float noiseLevel = 0.1f;
constexpr float sineSteps[numChannels] { 0.031f, 0.047f };
constexpr uint32_t noiseMultiplier = 1664525u, noiseIncrement = 1013904223u;
constexpr int noiseShift = 8;
constexpr float noiseScale = 1.0f / (float) (1 << 23);
} // namespace

Channels testSignal (uint32_t frames)
{
    Channels signal (numChannels, std::vector<float> (frames));
    uint32_t noise = 1u;

    for (uint32_t i = 0; i < frames; ++i)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            // One generator serves both channels in turn, so they get different noise. Unsigned
            // arithmetic wraps, which the sequence relies on.
            noise = noise * noiseMultiplier + noiseIncrement;
            // The shift leaves 24 bits, 0 to 16777215. Subtracting 2^23 centres them and the scale
            // brings them into -1 up to just under 1, each step exact in a float.
            const auto white = (float) ((int32_t) (noise >> noiseShift) - (1 << 23)) * noiseScale;
            signal[(size_t) channel][i] = sineLevel * std::sin (sineSteps[channel] * (float) i) + noiseLevel * white;
        }
    }

    return signal;
}

Channels playInCalls (ClapHostedPlugin& plugin, const Channels& input, const std::vector<uint32_t>& callStarts,
                      const ClapEventList& events, bool inPlace)
{
    const auto frames = (uint32_t) input.front().size();
    // In place, the output starts as a copy of the input and the plug-in overwrites it, so the
    // caller's input stays intact.
    Channels output = inPlace ? input : Channels (input.size(), std::vector<float> (frames));

    for (size_t call = 0; call < callStarts.size(); ++call)
    {
        const auto start = callStarts[call];
        // Starts of 0 and 64 over 100 frames give calls of 64 and 36 frames. The starts must not
        // descend or pass the end, since the unsigned length would wrap.
        const auto end = call + 1 < callStarts.size() ? callStarts[call + 1] : frames;
        const auto piece = events.piece (start, end - start);
        const auto status = inPlace ? plugin.processInPlace (output, end - start, piece, start)
                                    : plugin.process (input, output, end - start, piece, start);

        if (status == CLAP_PROCESS_ERROR)
            ADD_FAILURE() << "process() of frames " << start << " to " << end << " failed";
    }

    return output;
}

testing::AssertionResult sameBits (const Channels& actual, const Channels& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " channels, expected " << expected.size();

    for (size_t channel = 0; channel < actual.size(); ++channel)
    {
        const auto& a = actual[channel];
        const auto& e = expected[channel];

        if (a.size() != e.size())
            return testing::AssertionFailure() << "channel " << channel << " has " << a.size() << " frames, expected "
                                               << e.size();

        size_t differing = 0, first = a.size();

        for (size_t i = 0; i < a.size(); ++i)
        {
            // A float comparison would take 0.0 and -0.0 as equal and a NaN as different from
            // itself.
            if (std::memcmp (&a[i], &e[i], sizeof (float)) != 0)
            {
                first = std::min (first, i);
                ++differing;
            }
        }

        if (differing > 0)
            return testing::AssertionFailure() << differing << " of " << a.size() << " frames of channel " << channel
                                               << " differ, the first at frame " << first << ": " << a[first]
                                               << " instead of " << e[first];
    }

    return testing::AssertionSuccess();
}
