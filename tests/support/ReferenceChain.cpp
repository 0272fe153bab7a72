/*
 * Runs a phaser and then a chorus in scalar arithmetic, with the rounding to float spelled out.
 * process() first lays out a block of modulation from one triangle phase and the ramps, then takes
 * the channels through phaserSample() and afterwards through chorusSample(). Phase, ramps, filter
 * memories and delay line carry over between calls, so blocks must come in order.
 */
#include "ReferenceChain.h"

#include <algorithm>

namespace
{
bool closeEnough (double a, double b)
{
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
        || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// One cycle per unit of position: 0 gives -1, 0.25 gives 0 and 0.5 gives 1.
double triangle (double position)
{
    return 4.0 * std::abs (position - std::floor (position + 0.5)) - 1.0;
}

int roundHalfEven (double value)
{
    return (int) std::nearbyint (value);
}
} // namespace

void ReferenceChain::Ramp::reset (int steps)
{
    rampSteps = steps;
    current = target;
    countdown = 0;
}

void ReferenceChain::Ramp::setTarget (double value)
{
    // Setting the same target again leaves a running ramp alone instead of restarting its
    // countdown.
    if (closeEnough (value, target))
        return;

    if (rampSteps <= 0)
    {
        current = target = value;
        countdown = 0;
        return;
    }

    target = value;
    countdown = rampSteps;
    // A multiplicative ramp needs a current and a target other than zero: from 1 to 4 in 2 steps,
    // each step multiplies by 2.
    step = multiplicative ? std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / (double) countdown)
                          : (target - current) / (double) countdown;
}

double ReferenceChain::Ramp::next()
{
    if (countdown <= 0)
        return target;

    --countdown;

    // The last step lands on the target itself, so rounding gathered on the way does not remain.
    if (countdown > 0)
        current = multiplicative ? current * step : current + step;
    else
        current = target;

    return current;
}

ReferenceChain::ReferenceChain (double rateHz, int maxBlockSize, ChorusReading reading)
    : sampleRate (rateHz), chorusReading (reading)
{
    // reset() comes after setTarget() so that the rate starts at this value instead of gliding to
    // it; later changes take the ramp, 960 steps at 48 kHz.
    rate.setTarget ((double) 0.09f);
    rate.reset ((int) std::floor (sampleRate * 0.02));
    phaserDepth.reset ((int) std::floor (sampleRate * 0.02));
    chorusDepth.reset ((int) std::floor (sampleRate * 0.2));

    lineLength = maxBlockSize + roundHalfEven (sampleRate * 0.05);
    line[0].assign ((size_t) lineLength, 0.0f);
    line[1].assign ((size_t) lineLength, 0.0f);
}

float ReferenceChain::phaserSample (float x, int channel, double sweep)
{
    static const double baseFrequency[4] { 25.0, 25.0, 50.0, 50.0 };
    const double pi = (double) 3.14159265358979323846f;

    if (color)
        x = (float) ((double) feedback[channel] * 0.8 + (double) x);

    const auto m = (double) (float) sweep;
    auto s = x;

    for (int k = 0; k < 4; ++k)
    {
        const auto t = std::tan (((m + baseFrequency[k]) * pi) * (1.0 / sampleRate));
        const auto a = (float) ((t - 1.0) / (t + 1.0));
        // Each product and sum is stored as a float so that it rounds there; folding them into one
        // expression could change the last bits.
        const float product = a * s;
        const float sum = product + allpassIn[k][channel];
        const float feedbackProduct = a * allpassOut[k][channel];
        const float y = sum - feedbackProduct;
        allpassIn[k][channel] = s;
        allpassOut[k][channel] = y;
        s = y;
    }

    if (color)
        feedback[channel] = s;

    return s;
}

float ReferenceChain::chorusSample (float x, int channel, double delaySeconds)
{
    auto& samples = line[channel];
    const auto p = (double) writeIndex - delaySeconds * sampleRate;
    // For p = -0.25, floor gives n = -1 and f = 0.75, truncation n = 0 and f = -0.25; the readings
    // can differ only where p is negative.
    const auto n = chorusReading == ChorusReading::floor ? (int) std::floor (p) : (int) p;
    readBehindTheLine[channel].push_back (p < 0.0);
    const auto index = (n + lineLength) % lineLength;
    // Written before the read, so a delay of zero returns x itself.
    samples[(size_t) writeIndex] = x;
    const auto f = p - (double) n;
    const auto eta = f / (2.0 - f);
    const float difference = samples[(size_t) ((index + 1) % lineLength)] - interpolatorOut[channel];
    const auto y = (float) (eta * (double) difference + (double) samples[(size_t) index]);
    interpolatorOut[channel] = y;
    return y;
}

void ReferenceChain::process (std::vector<std::vector<float>>& channels, int numSamples)
{
    const auto numChannels = (int) channels.size();
    const auto n = (size_t) numSamples;
    std::vector<double> sweep[2] { std::vector<double> (n), std::vector<double> (n) };
    std::vector<double> delay[2] { std::vector<double> (n), std::vector<double> (n) };

    for (size_t i = 0; i < n; ++i)
    {
        sweep[0][i] = delay[0][i] = triangle (phase);
        sweep[1][i] = delay[1][i] = triangle (phase + 0.5);
        const auto advanced = rate.next() * (1.0 / sampleRate) + phase;
        phase = advanced - std::trunc (advanced);
    }

    for (auto* buffers : { sweep, delay })
        for (int c = 0; c < 2; ++c)
            for (auto& value : buffers[c])
                value = (value + 1.0) * 0.5;

    // The ramp runs through channel 0's whole block before channel 1's, two steps per frame even
    // for mono input; swapping the loops would change the output while it moves.
    for (int c = 0; c < 2; ++c)
        for (auto& value : sweep[c])
            value *= phaserDepth.next();

    // The cap of 0.05 s is the longest delay the line has room for.
    for (int c = 0; c < 2; ++c)
        for (auto& value : delay[c])
            value = std::min (value * chorusDepth.next(), 0.05);

    std::vector<std::vector<float>> dry = channels;

    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c][i] = (phaserSample (channels[(size_t) c][i], c, sweep[c][i]) + dry[(size_t) c][i]) * 0.6f;

    dry = channels;
    readBehindTheLine[0].clear();
    readBehindTheLine[1].clear();

    for (size_t i = 0; i < n; ++i)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto wet = chorusSample (channels[(size_t) c][i], c, delay[std::min (c, 1)][i]);
            channels[(size_t) c][i] = (wet + dry[(size_t) c][i]) * 0.6f;
        }

        // Moves on only after every channel has used this position, as they share one write index.
        writeIndex = (writeIndex + 1) % lineLength;
    }
}
