#pragma once

#include "ClapEditorView.h"
#include "processor/PluginMessageThread.h"
#include "ClapParameters.h"

#include "processor/VortellineAudioProcessor.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include <memory>

// One Vortelline instance in a CLAP host: the processor and editor every
// other format wraps, behind the CLAP plug-in interface and its extensions
// (audio ports, parameters, state, editor, timer, latency).
class ClapPluginInstance
{
public:
    static const clap_plugin_descriptor_t descriptor;

    // Gives the host the instance's interface; the host's destroy call
    // deletes the instance.
    static const clap_plugin_t* create (const clap_host_t& host);

    ~ClapPluginInstance();

private:
    explicit ClapPluginInstance (const clap_host_t& host);

    static ClapPluginInstance& from (const clap_plugin_t* plugin) noexcept;

    bool activate (double sampleRate, uint32_t maxFramesCount);
    void deactivate();
    clap_process_status process (const clap_process_t& process) noexcept;
    void processEventsAndAudio (const clap_input_events_t& events, float* const* channels, uint32_t numFrames) noexcept;
    void render (float* const* channels, uint32_t start, uint32_t numFrames) noexcept;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;
    const void* getExtension (const char* id) const noexcept;

    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    bool createEditor (const char* api, bool isFloating);
    bool getEditorSize (uint32_t& width, uint32_t& height) const;

    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_gui_t guiExtension;
    static const clap_plugin_timer_support_t timerExtension;
    static const clap_plugin_latency_t latencyExtension;

    // Blocks of any length are processed; the processor is prepared for at
    // most this many frames at a time and takes longer ones in parts, so a
    // host that announces an absurd maximum costs no absurd memory.
    static constexpr uint32_t largestPreparedBlock = 1u << 16;
    static constexpr uint32_t stereo = 2;

    const clap_host_t& host;
    clap_plugin_t plugin;
    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    PluginMessageThread messageThread;
    VortellineAudioProcessor processor;
    ClapParameters parameters;
    juce::MidiBuffer noMidi;
    std::unique_ptr<ClapEditorView> editorView;
};
