/*
 * Bridges the LV2 C interface to the processor: the static tables turn each callback's handle back
 * into an instance and forward to its private methods. After connecting ports and activating, the
 * host calls run(), which takes control changes, renders audio in pieces no longer than the
 * prepared block, then reports latency and an empty event sequence. State goes through stateChunk,
 * which exists only when the host offers URID mapping.
 */
#include "Lv2PluginInstance.h"

#include "Lv2Features.h"
#include "Lv2Uris.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstring>

// The fields are positional, so the callbacks must stay in LV2_Descriptor's order. The host owns
// what instantiate returns until cleanup deletes it.
const LV2_Descriptor Lv2PluginInstance::descriptor {
    Lv2Uris::plugin,
    [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    {
        return new Lv2PluginInstance (rate, features);
    },
    [] (LV2_Handle handle, uint32_t port, void* data) { from (handle).connect (port, data); },
    [] (LV2_Handle handle) { from (handle).activate(); },
    [] (LV2_Handle handle, uint32_t numFrames) { from (handle).run (numFrames); },
    [] (LV2_Handle handle) { from (handle).deactivate(); },
    [] (LV2_Handle handle) { delete &from (handle); },
    extensionData,
};

const LV2_State_Interface Lv2PluginInstance::stateInterface {
    [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return store != nullptr ? from (handle).saveState (store, state) : LV2_STATE_ERR_UNKNOWN;
    },
    [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return retrieve != nullptr ? from (handle).restoreState (retrieve, state) : LV2_STATE_ERR_UNKNOWN;
    },
};

// Members initialise in the header's declaration order, not this list's: map must precede
// blockLength, stateChunk and sequenceType, which read it, and processor must precede
// controlPorts.
Lv2PluginInstance::Lv2PluginInstance (double rate, const LV2_Feature* const* features)
    : sampleRate (rate),
      map (Lv2Features::find<const LV2_URID_Map> (features, LV2_URID__map)),
      blockLength (preparedBlockLength (features, map)),
      controlPorts (processor),
      stateChunk (map != nullptr ? std::optional<Lv2StateChunk> (*map) : std::nullopt),
      sequenceType (map != nullptr ? map->map (map->handle, LV2_ATOM__Sequence) : 0)
{
    // render() gets at most blockLength frames, so this much room is enough for a piece.
    for (auto& channel : unconnectedOutputs)
        channel.resize ((size_t) blockLength);

    processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
    messageThread.release();
}

// The message thread is held while the processor goes, as while it came.
Lv2PluginInstance::~Lv2PluginInstance()
{
    // This body runs before any member is destroyed, and messageThread is declared ahead of
    // processor, so it outlives it.
    messageThread.hold();
}

Lv2PluginInstance& Lv2PluginInstance::from (LV2_Handle handle) noexcept
{
    return *static_cast<Lv2PluginInstance*> (handle);
}

const void* Lv2PluginInstance::extensionData (const char* uri)
{
    return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
}

int Lv2PluginInstance::preparedBlockLength (const LV2_Feature* const* features, const LV2_URID_Map* uridMap)
{
    const auto* options = Lv2Features::find<const LV2_Options_Option> (features, LV2_OPTIONS__options);

    if (uridMap == nullptr || options == nullptr)
        return fallbackBlockLength;

    const auto key = uridMap->map (uridMap->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = uridMap->map (uridMap->handle, LV2_ATOM__Int);
    const auto longType = uridMap->map (uridMap->handle, LV2_ATOM__Long);

    for (const auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->key != key || option->value == nullptr)
            continue;

        // The first entry with this key and a value decides. A type or size not handled here
        // leaves 0, which gives the fallback: a stated 512 gives 512, 100000 is capped to 65536,
        // and -1 gives 4096. The cap is applied in 64 bits, before the cast to int could wrap.
        int64_t stated = 0;

        if (option->type == intType && option->size == sizeof (int32_t))
            stated = *static_cast<const int32_t*> (option->value);
        else if (option->type == longType && option->size == sizeof (int64_t))
            stated = *static_cast<const int64_t*> (option->value);

        return stated > 0 ? (int) std::min (stated, largestPreparedBlockLength) : fallbackBlockLength;
    }

    return fallbackBlockLength;
}

void Lv2PluginInstance::connect (uint32_t port, void* data) noexcept
{
    if (controlPorts.connect (port, data))
        return;

    // Only the pointer is stored, since LV2 lets a host connect a port before its data is valid.
    // Null marks a port as unconnected, which render() and writeNoEvents() check for.
    switch (port)
    {
        case Lv2PortLayout::audioIn1:  inputs[0] = static_cast<const float*> (data); break;
        case Lv2PortLayout::audioIn2:  inputs[1] = static_cast<const float*> (data); break;
        case Lv2PortLayout::audioOut1: outputs[0] = static_cast<float*> (data); break;
        case Lv2PortLayout::audioOut2: outputs[1] = static_cast<float*> (data); break;
        case Lv2PortLayout::eventsOut: events = static_cast<LV2_Atom_Sequence*> (data); break;
        default:                       break;
    }
}

void Lv2PluginInstance::activate()
{
    // JUCE's getSampleRate() and getBlockSize() return what this call sets, so it comes before
    // prepareToPlay().
    processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor.prepareToPlay (sampleRate, blockLength);
    startsAfterActivation = true;
}

void Lv2PluginInstance::deactivate()
{
    processor.releaseResources();
}

void Lv2PluginInstance::run (uint32_t numFrames) noexcept
{
    controlPorts.takeHostChanges();

    // The values the host set before the first run, or a state it restored
    // since activating, are the settings the pedal starts with, as if it had
    // been prepared with them: they do not glide from the ones before.
    if (std::exchange (startsAfterActivation, false))
        processor.takeSettingsAtOnce();

    // With 4096 prepared, 10000 frames play as 4096, 4096 and 1808. With 0 frames nothing is
    // rendered, but the steps around the loop still run.
    for (uint32_t start = 0; start < numFrames; start += (uint32_t) blockLength)
        render (start, std::min (numFrames - start, (uint32_t) blockLength));

    controlPorts.reportLatency();
    writeNoEvents();
}

// In place where the host gives one buffer for both, as LV2 allows.
void Lv2PluginInstance::render (uint32_t start, uint32_t numFrames) noexcept
{
    float* channels[Lv2PortLayout::numChannels] {};

    for (size_t channel = 0; channel < Lv2PortLayout::numChannels; ++channel)
    {
        channels[channel] = outputs[channel] != nullptr ? outputs[channel] + start : unconnectedOutputs[channel].data();
        const auto* source = inputs[channel] != nullptr ? inputs[channel] + start : nullptr;

        // An unconnected input plays as silence. Equal pointers need no copy, and memmove allows a
        // source that partly overlaps its destination.
        if (source == nullptr)
            std::fill_n (channels[channel], numFrames, 0.0f);
        else if (source != channels[channel])
            std::memmove (channels[channel], source, numFrames * sizeof (float));
    }

    juce::AudioBuffer<float> block (channels, (int) Lv2PortLayout::numChannels, (int) numFrames);
    processor.processBlock (block, noMidi);
}

// The plug-in sends the host nothing: every setting is a port.
void Lv2PluginInstance::writeNoEvents() const noexcept
{
    // On entry the atom's size is the room the host gives the body; under 8 bytes cannot hold even
    // an empty sequence.
    if (events == nullptr || sequenceType == 0 || events->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;

    // A body of just these 8 bytes is a sequence with no events; unit 0 means time stamps in
    // frames.
    events->atom.type = sequenceType;
    events->atom.size = sizeof (LV2_Atom_Sequence_Body);
    events->body.unit = 0;
    events->body.pad = 0;
}

LV2_State_Status Lv2PluginInstance::saveState (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (! stateChunk.has_value())
        return LV2_STATE_ERR_NO_FEATURE;

    return stateChunk->save (processor, store, handle);
}

LV2_State_Status Lv2PluginInstance::restoreState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (! stateChunk.has_value())
        return LV2_STATE_ERR_NO_FEATURE;

    if (! stateChunk->restore (processor, retrieve, handle))
        return LV2_STATE_ERR_UNKNOWN;

    // Reached only once the processor has taken the state; a failed restore returns before this
    // step.
    controlPorts.keepRestoredValuesOfUnchangedPorts();
    return LV2_STATE_SUCCESS;
}
