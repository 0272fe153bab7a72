#pragma once

#include "Lv2ControlPorts.h"
#include "Lv2PortLayout.h"
#include "Lv2StateChunk.h"

#include "processor/PluginMessageThread.h"
#include "processor/VortellineAudioProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>

#include <array>
#include <optional>
#include <vector>

// One Vortelline instance in an LV2 host: the processor every format wraps,
// behind the LV2 plug-in interface and its state extension. Every feature is
// optional, so the simplest hosts, which offer none, run it too.
class Lv2PluginInstance
{
public:
    static const LV2_Descriptor descriptor;

    ~Lv2PluginInstance();

    // What the editor shows and changes, for a UI given the instance.
    VortellineAudioProcessor& getProcessor() noexcept { return processor; }

private:
    Lv2PluginInstance (double sampleRate, const LV2_Feature* const* features);

    static Lv2PluginInstance& from (LV2_Handle handle) noexcept;
    static const void* extensionData (const char* uri);

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();
    void run (uint32_t numFrames) noexcept;
    void render (uint32_t start, uint32_t numFrames) noexcept;
    void writeNoEvents() const noexcept;

    LV2_State_Status saveState (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restoreState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    static const LV2_State_Interface stateInterface;

    // Prepared for when the host states no maximum block length (lv2apply,
    // the simplest hosts), and the most prepared for whatever it states:
    // longer runs are played in pieces, and a stated maximum beyond what the
    // plug-in supports must neither wrap nor leave it unprepared.
    static constexpr int fallbackBlockLength = 4096;
    static constexpr int64_t largestPreparedBlockLength = 1 << 16;

    static int preparedBlockLength (const LV2_Feature* const* features, const LV2_URID_Map* map);

    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    PluginMessageThread messageThread;
    const double sampleRate;
    const LV2_URID_Map* const map;
    const int blockLength;
    VortellineAudioProcessor processor;
    Lv2ControlPorts controlPorts;
    const std::optional<Lv2StateChunk> stateChunk;
    const LV2_URID sequenceType;

    std::array<const float*, Lv2PortLayout::numChannels> inputs {};
    std::array<float*, Lv2PortLayout::numChannels> outputs {};
    LV2_Atom_Sequence* events = nullptr;
    // Where a channel the host left unconnected is played.
    std::array<std::vector<float>, Lv2PortLayout::numChannels> unconnectedOutputs;
    juce::MidiBuffer noMidi;
    bool startsAfterActivation = false;
};
