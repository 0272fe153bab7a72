/*
 * Mixes two strummed chords and three noise bursts into a silent buffer, with the same samples in
 * each channel. Sounds are added to what is already there, so strings ring over each other. One
 * random generator with a fixed seed passes through all the calls, so the result repeats from run
 * to run, and changing the order of calls changes the noise.
 */
#include "DemoSignal.h"

#include <cmath>
#include <vector>

namespace
{
// E minor 9 and C major 7, low string to high.
const double firstChord[] { 82.41, 123.47, 164.81, 196.00, 246.94, 369.99 };
const double secondChord[] { 130.81, 164.81, 196.00, 246.94, 329.63, 392.00 };

constexpr double strumSpreadSeconds = 0.025;
constexpr float stringLevel = 0.22f;
constexpr float noiseLevel = 0.25f;
constexpr double stringDecay = 0.996;
} // namespace

juce::AudioBuffer<float> DemoSignal::render()
{
    const auto numSamples = (int) (sampleRate * lengthSeconds);
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::Random random (20261216);

    const auto strum = [&] (const double (&chord)[6], double atSeconds) {
        for (int string = 0; string < 6; ++string)
        {
            // Each string starts 0.025 s after the one before, so the sixth comes 0.125 s after
            // the first.
            const auto start = (int) ((atSeconds + string * strumSpreadSeconds) * sampleRate);
            addPluckedString (buffer, chord[string], start, stringLevel, random);
        }
    };

    strum (firstChord, 0.1);
    strum (secondChord, 2.1);

    // The bursts start at 4.2, 5.4 and 6.6 s and last 0.9 s, which leaves 0.3 s between them and
    // ends the last at 7.5 s.
    for (int burst = 0; burst < 3; ++burst)
        addNoiseBurst (buffer, (int) ((4.2 + burst * 1.2) * sampleRate), (int) (0.9 * sampleRate), noiseLevel, random);

    return buffer;
}

// Karplus-Strong: a noise-filled delay line of one period, averaged and
// fed back, rings like a plucked string.
void DemoSignal::addPluckedString (juce::AudioBuffer<float>& buffer, double frequency, int start, float level, juce::Random& random)
{
    // The pitch is rounded to a whole number of samples: 82.41 Hz gives 582. At least two are
    // needed for the averaging to have a neighbour.
    const auto period = juce::jmax (2, (int) std::round (sampleRate / frequency));
    std::vector<float> line ((size_t) period);

    for (auto& sample : line)
        sample = random.nextFloat() * 2.0f - 1.0f;

    size_t index = 0;

    for (int i = start; i < buffer.getNumSamples(); ++i)
    {
        const auto next = (index + 1) % line.size();
        const auto value = line[index];
        // Averaging two neighbours dulls the high partials faster than the low ones, and the decay
        // factor takes a little more on each pass. The value played was read before this
        // overwrites it.
        line[index] = (float) (0.5 * (line[index] + line[next]) * stringDecay);
        index = next;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addSample (channel, i, value * level);
    }
}

void DemoSignal::addNoiseBurst (juce::AudioBuffer<float>& buffer, int start, int length, float level, juce::Random& random)
{
    const auto end = juce::jmin (buffer.getNumSamples(), start + length);
    // A tenth of the burst, 4320 samples for 43200; at least 1, to avoid dividing by zero.
    const auto fade = juce::jmax (1, length / 10);

    for (int i = start; i < end; ++i)
    {
        const auto position = i - start;
        // Rises from 0 and falls again towards end, so a burst cut off by the buffer still fades
        // out. With a fade of 4320, position 2160 gives 0.5.
        const auto envelope = (float) juce::jmin (1.0, juce::jmin ((double) position / fade, (double) (end - i) / fade));
        const auto sample = (random.nextFloat() * 2.0f - 1.0f) * level * envelope;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addSample (channel, i, sample);
    }
}
