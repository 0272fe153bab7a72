#pragma once

// The sample rates and block sizes the plug-in runs at; a host that prepares
// it with anything else gets silence. Kept free of any framework so that the
// command-line tools, which host the plug-in from outside, refuse the same
// setups before they start.
struct SupportedSetup
{
    // Far above any rate an audio interface runs at, and low enough that the
    // delay line's length stays a small int; below 1 Hz the reciprocal of the
    // rate leaves the range the oscillator's phase can carry.
    static constexpr double lowestSampleRate = 1.0;
    static constexpr double highestSampleRate = 3072000.0;

    // Hosts announce a few thousand samples, offline renders rarely more than
    // a few hundred thousand. The cap keeps the delay line's length (a block
    // plus the longest delay) well inside an int and the buffers a block
    // needs within what a machine can allocate.
    static constexpr int largestBlockSize = 1 << 24;

    static constexpr bool includesSampleRate (double sampleRate) noexcept
    {
        return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;
    }

    static constexpr bool includes (double sampleRate, int samplesPerBlock) noexcept
    {
        return includesSampleRate (sampleRate) && samplesPerBlock > 0 && samplesPerBlock <= largestBlockSize;
    }
};
