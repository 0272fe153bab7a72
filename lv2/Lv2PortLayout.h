#pragma once

#include <cstdint>
#include <optional>

// The plug-in's ports, numbered as hosts have stored them in sessions and
// pedalboard mappings since the first release: the audio, the atom
// sequences, the latency, free-wheeling and enabled controls, then one
// control port a parameter, in the processor's parameter order.
struct Lv2PortLayout
{
    enum Port : uint32_t
    {
        audioIn1,
        audioIn2,
        audioOut1,
        audioOut2,
        eventsIn,
        eventsOut,
        latency,
        freeWheeling,
        enabled,
        firstParameter
    };

    static constexpr uint32_t numChannels = 2;

    // A toggled port, and the bypass parameter, is on from half way up.
    static constexpr float toggledThreshold = 0.5f;

    // The enabled port is the bypass parameter turned round, either way.
    static constexpr float turnedRound (float value) noexcept
    {
        return value >= toggledThreshold ? 0.0f : 1.0f;
    }

    static constexpr uint32_t portOfParameter (int parameterIndex) noexcept
    {
        return firstParameter + (uint32_t) parameterIndex;
    }

    static constexpr std::optional<int> parameterOfPort (uint32_t port, int numParameters) noexcept
    {
        if (port < firstParameter || port - firstParameter >= (uint32_t) numParameters)
            return std::nullopt;

        return (int) (port - firstParameter);
    }
};
