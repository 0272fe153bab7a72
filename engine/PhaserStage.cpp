#include "PhaserStage.h"

#include "AllpassCoefficient.h"

#include <cmath>

namespace
{
// The coefficient formula uses pi rounded to single precision.
constexpr double piAsFloat = (double) juce::MathConstants<float>::pi;
constexpr double baseFrequencies[] { 25.0, 25.0, 50.0, 50.0 };

// The swept break frequency is held at this fraction of the sample rate.
// Below about 4.1 kHz the highest one (50 Hz plus the full 2000 Hz sweep)
// would otherwise reach half the sample rate, where the tangent has its pole
// and the section turns unstable. The cap changes coefficients only below
// 2050 Hz / 0.45, about 4.56 kHz; at every rate above that, 22.05 kHz and up
// included, the sweep never reaches it.
constexpr double highestBreakFrequencyRatio = 0.45;
constexpr double highestWarpedAngle = highestBreakFrequencyRatio * piAsFloat;
} // namespace

PhaserStage::PhaserStage() noexcept
{
    for (size_t k = 0; k < sections.size(); ++k)
        sections[k].baseFrequency = baseFrequencies[k];

    findSharedCoefficients();
}

// Sections with the same break frequency and sample rate get the same
// coefficient for a given sweep: one tangent per distinct frequency.
void PhaserStage::findSharedCoefficients() noexcept
{
    reusesPreviousCoefficient[0] = false;

    for (size_t k = 1; k < sections.size(); ++k)
        reusesPreviousCoefficient[k] = juce::exactlyEqual (sections[k].baseFrequency, sections[k - 1].baseFrequency)
                                    && juce::exactlyEqual (sections[k].inverseSampleRate, sections[k - 1].inverseSampleRate);
}

void PhaserStage::prepare (double sampleRate)
{
    inverseSampleRate = 1.0 / sampleRate;
    feedbackBuffer.setSize (maxChannels, 1);
    feedbackBuffer.clear();

    for (auto& section : sections)
        section.inverseSampleRate = inverseSampleRate;

    findSharedCoefficients();
}

void PhaserStage::clearState() noexcept
{
    for (int channel = 0; channel < maxChannels; ++channel)
        forgetChannelState (channel);
}

double PhaserStage::warpedAngleFor (double modulationHz, double baseFrequency, double sectionInverseSampleRate) noexcept
{
    const auto warped = ((modulationHz + baseFrequency) * piAsFloat) * sectionInverseSampleRate;
    return juce::jmin (warped, highestWarpedAngle);
}

float PhaserStage::coefficientFor (double modulationHz, double baseFrequency, double sectionInverseSampleRate) noexcept
{
    return AllpassCoefficient::fromWarpedAngle (warpedAngleFor (modulationHz, baseFrequency, sectionInverseSampleRate));
}

void PhaserStage::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& modulation, int numSamples) noexcept
{
    auto* const* audio = block.getArrayOfWritePointers();
    const auto* const* sweep = modulation.getArrayOfWritePointers();
    const auto numChannels = block.getNumChannels();
    const auto feedbackActive = isColorEnabled();

   #if VORTELLINE_STEREO_LANES
    if (numChannels == maxChannels)
    {
        if (feedbackActive)
            processStereo<true> (audio, sweep, numSamples);
        else
            processStereo<false> (audio, sweep, numSamples);

        return;
    }
   #endif

    if (feedbackActive)
        processEachChannel<true> (audio, sweep, numChannels, numSamples);
    else
        processEachChannel<false> (audio, sweep, numChannels, numSamples);
}

template <bool withFeedback>
void PhaserStage::processEachChannel (float* const* audio, const double* const* sweep, int numChannels, int numSamples) noexcept
{
    auto* const* feedback = withFeedback ? feedbackBuffer.getArrayOfWritePointers() : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto x = audio[channel][i];

            if constexpr (withFeedback)
                x = (float) ((double) feedback[channel][0] * feedbackGain + (double) x);

            const auto y = runChain (x, channel, (double) (float) sweep[channel][i]);

            if constexpr (withFeedback)
                feedback[channel][0] = y;

            // A non-finite sample from upstream would otherwise stay in the
            // recursions for good; finite input never gets here.
            if (! std::isfinite (y))
                forgetChannelState (channel);

            audio[channel][i] = y;
        }
    }
}

#if VORTELLINE_STEREO_LANES
// The coefficients depend on the sweep alone, so a stretch of them is found
// ahead of the recursions: side by side they fill wider registers, and the
// recursions are not broken up by the rare library tangent calls.
template <bool withFeedback>
void PhaserStage::processStereo (float* const* audio, const double* const* sweep, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = juce::jmin (chunkLength, numSamples - start);
        findChunkCoefficients (sweep, start, length);
        processStereoChunk<withFeedback> (audio, start, length);
    }
}

template <bool withFeedback>
void PhaserStage::processStereoChunk (float* const* audio, int start, int length) noexcept
{
    auto* const* feedback = withFeedback ? feedbackBuffer.getArrayOfWritePointers() : nullptr;
    const auto gain = _mm_set1_pd (feedbackGain);

    for (int n = 0; n < length; ++n)
    {
        const auto i = start + n;
        auto x = StereoLanes::gather (audio[0] + i, audio[1] + i);

        if constexpr (withFeedback)
        {
            const auto previous = _mm_cvtps_pd (StereoLanes::gather (feedback[0], feedback[1]));
            x = _mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (previous, gain), _mm_cvtps_pd (x)));
        }

        const auto y = runStereoChain (x, n);

        if constexpr (withFeedback)
            StereoLanes::scatter (feedback[0], feedback[1], y);

        if (const auto finite = StereoLanes::finiteLanes (y); finite != StereoLanes::bothLanesMask)
            for (int channel = 0; channel < maxChannels; ++channel)
                if ((finite & (1 << channel)) == 0)
                    forgetChannelState (channel);

        StereoLanes::scatter (audio[0] + i, audio[1] + i, y);
    }
}

// Left and right side by side for each sample, section by section; a
// section that shares its predecessor's coefficients reads theirs.
void PhaserStage::findChunkCoefficients (const double* const* sweep, int start, int length) noexcept
{
    __m128d modulationHz[chunkLength];
    double angles[StereoLanes::lanes * chunkLength];

    for (int n = 0; n < length; ++n)
        modulationHz[n] = _mm_cvtps_pd (_mm_cvtpd_ps (_mm_set_pd (sweep[1][start + n], sweep[0][start + n])));

    for (size_t k = 0; k < sections.size(); ++k)
    {
        if (reusesPreviousCoefficient[k])
            continue;

        const auto base = _mm_set1_pd (sections[k].baseFrequency);
        const auto inverse = _mm_set1_pd (sections[k].inverseSampleRate);

        for (int n = 0; n < length; ++n)
        {
            const auto warped = _mm_mul_pd (_mm_mul_pd (_mm_add_pd (modulationHz[n], base), _mm_set1_pd (piAsFloat)), inverse);
            _mm_storeu_pd (angles + StereoLanes::lanes * n, _mm_min_pd (_mm_set1_pd (highestWarpedAngle), warped));
        }

        AllpassCoefficient::fromWarpedAngles (angles, chunkCoefficients[k], StereoLanes::lanes * length);
    }
}

__m128 PhaserStage::runStereoChain (__m128 input, int chunkIndex) noexcept
{
    auto s = input;
    size_t source = 0;

    for (size_t k = 0; k < sections.size(); ++k)
    {
        if (! reusesPreviousCoefficient[k])
            source = k;

        auto& section = sections[k];
        const auto a = StereoLanes::loadPair (chunkCoefficients[source] + StereoLanes::lanes * chunkIndex);
        const auto y = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (a, s), StereoLanes::loadPair (section.lastInput)),
                                   _mm_mul_ps (a, StereoLanes::loadPair (section.lastOutput)));
        StereoLanes::storePair (section.lastInput, s);
        StereoLanes::storePair (section.lastOutput, y);
        s = y;
    }

    return s;
}
#endif

float PhaserStage::runChain (float input, int channel, double modulationHz) noexcept
{
    float coefficient = 0.0f;
    auto s = input;

    for (size_t k = 0; k < sections.size(); ++k)
    {
        auto& section = sections[k];

        if (! reusesPreviousCoefficient[k])
            coefficient = coefficientFor (modulationHz, section.baseFrequency, section.inverseSampleRate);

        const auto y = (coefficient * s + section.lastInput[channel]) - coefficient * section.lastOutput[channel];
        section.lastInput[channel] = s;
        section.lastOutput[channel] = y;
        s = y;
    }

    return s;
}

void PhaserStage::forgetChannelState (int channel) noexcept
{
    for (auto& section : sections)
    {
        section.lastInput[channel] = 0.0f;
        section.lastOutput[channel] = 0.0f;
    }

    if (feedbackBuffer.getNumSamples() > 0)
        feedbackBuffer.setSample (channel, 0, 0.0f);
}
