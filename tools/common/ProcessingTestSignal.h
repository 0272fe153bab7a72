#pragma once

#include "ProcessingSeries.h"

#include <cstdint>

// Noise from an integer generator plus a sawtooth: only IEEE additions,
// multiplications and conversions, so every platform produces the same bits.
class ProcessingTestSignal
{
public:
    float next (int channel)
    {
        state[channel] = state[channel] * 1664525u + 1013904223u;
        const auto noise = (float) ((int32_t) (state[channel] >> 8) - (1 << 23)) / (float) (1 << 23);

        phase[channel] += phaseIncrement[channel];
        if (phase[channel] >= 1.0f)
            phase[channel] -= 1.0f;

        return 0.2f * noise + 0.3f * (2.0f * phase[channel] - 1.0f);
    }

private:
    uint32_t state[ProcessingSeries::numChannels] { 1u, 2u };
    float phase[ProcessingSeries::numChannels] {};
    const float phaseIncrement[ProcessingSeries::numChannels] { 0.0123f, 0.0071f };
};
