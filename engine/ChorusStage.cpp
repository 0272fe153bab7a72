#include "ChorusStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void ChorusStage::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    delayLength = samplesPerBlock + juce::roundToInt (sampleRate * maxDelaySeconds);
    delayBuffer.setSize (maxChannels, delayLength);
    delayBuffer.clear();

    // A shorter line than before (lower rate or smaller blocks) must not leave
    // the write position outside it; wrapping keeps the position's phase
    // relative to the line as close as it can be. A line of no length (no
    // block and a rate under 10 Hz) has no position to keep.
    writeIndex = delayLength > 0 ? writeIndex % delayLength : 0;
}

void ChorusStage::release()
{
    delayBuffer.setSize (0, 0);
    delayLength = 0;
}

void ChorusStage::clearState() noexcept
{
    delayBuffer.clear();
    writeIndex = 0;
    std::fill (std::begin (lastOutput), std::end (lastOutput), 0.0f);
}

void ChorusStage::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& modulation) noexcept
{
    auto* const* audio = block.getArrayOfWritePointers();
    auto* const* line = delayBuffer.getArrayOfWritePointers();
    const auto* const* delays = modulation.getArrayOfWritePointers();
    const auto numChannels = block.getNumChannels();
    const auto lastModulationChannel = modulation.getNumChannels() - 1;

   #if VORTELLINE_STEREO_LANES
    if (numChannels == maxChannels && lastModulationChannel >= 1)
    {
        processStereo (audio, line, delays, block.getNumSamples());
        return;
    }
   #endif

    processEachChannel (audio, line, delays, numChannels, lastModulationChannel, block.getNumSamples());
}

void ChorusStage::processEachChannel (float* const* audio, float* const* line, const double* const* delays,
                                      int numChannels, int lastModulationChannel, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            line[channel][writeIndex] = audio[channel][i];
            const auto delay = delays[juce::jmin (channel, lastModulationChannel)][i];
            audio[channel][i] = readInterpolated (line[channel], channel, delay);
        }

        writeIndex = wrapForward (writeIndex + 1);
    }
}

#if VORTELLINE_STEREO_LANES
void ChorusStage::processStereo (float* const* audio, float* const* line, const double* const* delays, int numSamples) noexcept
{
    auto previousOutput = StereoLanes::loadPair (lastOutput);

    for (int i = 0; i < numSamples; ++i)
    {
        line[0][writeIndex] = audio[0][i];
        line[1][writeIndex] = audio[1][i];

        const auto y = readInterpolatedStereo (line, _mm_set_pd (delays[1][i], delays[0][i]), previousOutput);

        // As in readInterpolated: a non-finite output leaves zero behind.
        previousOutput = _mm_and_ps (y, StereoLanes::finiteMask (y));

        StereoLanes::scatter (audio[0] + i, audio[1] + i, y);
        writeIndex = wrapForward (writeIndex + 1);
    }

    StereoLanes::storePair (lastOutput, previousOutput);
}

// SSE2 has no floor: truncation rounds a negative position up, so where the
// truncated value lies above the position, one less is its floor. Positions
// stay well inside the int range, where the conversions are exact.
__m128d ChorusStage::floorOf (__m128d position) noexcept
{
    const auto truncated = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (position));
    const auto roundedUp = _mm_cmpgt_pd (truncated, position);
    return _mm_sub_pd (truncated, _mm_and_pd (roundedUp, _mm_set1_pd (1.0)));
}

__m128 ChorusStage::readInterpolatedStereo (float* const* line, __m128d delaySeconds, __m128 previousOutput) const noexcept
{
    const auto position = _mm_sub_pd (_mm_set1_pd ((double) writeIndex), _mm_mul_pd (delaySeconds, _mm_set1_pd (sampleRate)));
    const auto floored = floorOf (position);
    const auto whole = _mm_cvttpd_epi32 (floored);
    const auto fraction = _mm_sub_pd (position, floored);
    const auto eta = _mm_div_pd (fraction, _mm_sub_pd (_mm_set1_pd (2.0), fraction));

    const auto leftIndex = wrapForward (_mm_cvtsi128_si32 (whole) + delayLength);
    const auto rightIndex = wrapForward (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, _MM_SHUFFLE (1, 1, 1, 1))) + delayLength);
    const auto current = StereoLanes::gather (line[0] + leftIndex, line[1] + rightIndex);
    const auto next = StereoLanes::gather (line[0] + wrapForward (leftIndex + 1), line[1] + wrapForward (rightIndex + 1));
    const auto difference = _mm_sub_ps (next, previousOutput);

    return _mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (eta, _mm_cvtps_pd (difference)), _mm_cvtps_pd (current)));
}
#endif

// The remainder modulo delayLength of an index in [0, 2 * delayLength),
// without a division: the delay never exceeds the line, so every index the
// stage computes lies in that range.
int ChorusStage::wrapForward (int index) const noexcept
{
    return index >= delayLength ? index - delayLength : index;
}

float ChorusStage::readInterpolated (const float* line, int channel, double delaySeconds) noexcept
{
    const auto position = (double) writeIndex - delaySeconds * sampleRate;
    const auto whole = (int) std::floor (position);
    const auto index = wrapForward (whole + delayLength);
    const auto fraction = position - (double) whole;
    const auto eta = fraction / (2.0 - fraction);
    const float difference = line[wrapForward (index + 1)] - lastOutput[channel];
    auto y = (float) (eta * (double) difference + (double) line[index]);

    // A non-finite sample from upstream must not stay in the interpolator
    // once it has left the line; finite input never gets here.
    if (! std::isfinite (y))
        lastOutput[channel] = 0.0f;
    else
        lastOutput[channel] = y;

    return y;
}
