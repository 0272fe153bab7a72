#include "Lv2ControlPorts.h"

#include "Lv2PortLayout.h"

#include <cmath>

Lv2ControlPorts::Lv2ControlPorts (juce::AudioProcessor& processorToUse) : processor (processorToUse)
{
    for (auto* parameter : processor.getParameters())
    {
        ParameterPort port;
        port.parameter = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        parameterPorts.push_back (port);
        notifyListenersOnce (*parameter);
    }
}

// The parameter state's listener list for a parameter allocates its
// bookkeeping the first time it calls its listeners, which it does only for
// a value that differs from the last it passed on: that first time comes
// here, on the way to the value the parameter has, not from the audio
// thread's first run. The engine only takes the targets it is left with.
void Lv2ControlPorts::notifyListenersOnce (juce::AudioProcessorParameter& parameter)
{
    const auto value = parameter.getValue();

    for (const auto passing : { value < Lv2PortLayout::toggledThreshold ? 1.0f : 0.0f, value })
    {
        parameter.setValue (passing);
        parameter.sendValueChangedMessageToListeners (passing);
    }
}

bool Lv2ControlPorts::connect (uint32_t port, void* data) noexcept
{
    if (const auto index = Lv2PortLayout::parameterOfPort (port, (int) parameterPorts.size()))
    {
        parameterPorts[(size_t) *index].value = static_cast<const float*> (data);
        return true;
    }

    switch (port)
    {
        case Lv2PortLayout::enabled:      enabled = static_cast<const float*> (data); return true;
        case Lv2PortLayout::freeWheeling: freeWheeling = static_cast<const float*> (data); return true;
        case Lv2PortLayout::latency:      latency = static_cast<float*> (data); return true;
        default:                          return false;
    }
}

void Lv2ControlPorts::takeHostChanges() noexcept
{
    const auto afterRestore = std::exchange (restoredSinceLastRun, false);

    for (auto& port : parameterPorts)
    {
        const auto atRestore = std::exchange (port.atRestore, std::nullopt);

        if (port.value == nullptr || port.parameter == nullptr)
            continue;

        const auto value = *port.value;

        if (! std::isfinite (value))
            continue;

        // A port the host left as it was at the restore, or did not have
        // connected then, keeps the state's value.
        if (afterRestore && (! atRestore.has_value() || juce::exactlyEqual (value, *atRestore)))
        {
            port.taken = value;
            continue;
        }

        if (! juce::exactlyEqual (value, port.taken))
            take (port, value);
    }

    takeEnabled();
    takeFreeWheeling();
}

void Lv2ControlPorts::take (ParameterPort& port, float value) noexcept
{
    port.taken = value;
    const auto normalised = port.parameter->convertTo0to1 (value);

    if (! juce::approximatelyEqual (normalised, port.parameter->getValue()))
        port.parameter->setValueNotifyingHost (normalised);
}

void Lv2ControlPorts::keepRestoredValuesOfUnchangedPorts() noexcept
{
    restoredSinceLastRun = true;

    for (auto& port : parameterPorts)
        port.atRestore = port.value != nullptr ? std::optional<float> (*port.value) : std::nullopt;
}

void Lv2ControlPorts::takeEnabled() noexcept
{
    auto* bypass = processor.getBypassParameter();

    if (enabled == nullptr || bypass == nullptr || ! std::isfinite (*enabled))
        return;

    const auto isEnabled = *enabled >= Lv2PortLayout::toggledThreshold;

    if (enabledTaken == isEnabled)
        return;

    enabledTaken = isEnabled;
    bypass->setValueNotifyingHost (isEnabled ? 0.0f : 1.0f);
}

void Lv2ControlPorts::takeFreeWheeling() noexcept
{
    if (freeWheeling == nullptr || ! std::isfinite (*freeWheeling))
        return;

    const auto isFreeWheeling = *freeWheeling >= Lv2PortLayout::toggledThreshold;

    if (freeWheelingTaken == isFreeWheeling)
        return;

    freeWheelingTaken = isFreeWheeling;
    processor.setNonRealtime (isFreeWheeling);
}

void Lv2ControlPorts::reportLatency() const noexcept
{
    if (latency != nullptr)
        *latency = (float) processor.getLatencySamples();
}
