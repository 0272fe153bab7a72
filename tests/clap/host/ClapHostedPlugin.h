#pragma once

#include "ClapAudioThread.h"
#include "ClapEventList.h"
#include "ClapHost.h"
#include "ClapLibrary.h"
#include "ClapMemoryStreams.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One plug-in instance from a ClapLibrary, driven as a host drives it: the
// main-thread calls on the calling thread, the audio-thread calls
// (start_processing, process, stop_processing, and flush while active) on a
// thread of its own. Destroying it destroys the plug-in's GUI, stops
// processing, deactivates and destroys the plug-in, in that order, as a host
// closing a project does. The host given must outlive it.
class ClapHostedPlugin
{
public:
    ~ClapHostedPlugin();

    ClapHostedPlugin (const ClapHostedPlugin&) = delete;
    ClapHostedPlugin& operator= (const ClapHostedPlugin&) = delete;

    // Creates the library's first plug-in and initialises it. Returns
    // nullptr and sets error when either fails.
    static std::unique_ptr<ClapHostedPlugin> create (const ClapLibrary& library, ClapHost& host, std::string& error);

    const clap_plugin_t& plugin() const noexcept { return *instance; }
    ClapHost& host() const noexcept { return clapHost; }

    // The plug-in's extensions, nullptr for those it lacks.
    const clap_plugin_audio_ports_t* audioPorts() const noexcept { return audioPortsExtension; }
    const clap_plugin_params_t* params() const noexcept { return paramsExtension; }
    const clap_plugin_state_t* state() const noexcept { return stateExtension; }
    const clap_plugin_gui_t* gui() const noexcept { return guiExtension; }

    // activate() and start_processing(); false when the plug-in refuses either.
    bool startProcessing (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    // stop_processing() and deactivate(), as far as started.
    void stopProcessing();

    // reset(), on the audio thread, as a host does on a jump of its
    // transport, a loop's restart or before a bounce.
    void reset();

    using Channels = std::vector<std::vector<float>>;

    // One process call on the single input and output port, frames from
    // firstFrame of each channel; outputEvents() then holds what the
    // plug-in sent.
    clap_process_status process (const Channels& input, Channels& output, uint32_t frames,
                                 const ClapEventList& events = {}, uint32_t firstFrame = 0);
    // The same with the output written over the input, as a host that
    // uses the port pair in place does.
    clap_process_status processInPlace (Channels& buffers, uint32_t frames, const ClapEventList& events = {},
                                        uint32_t firstFrame = 0);
    const ClapEventList& outputEvents() const noexcept { return sentByPlugin; }

    // params.flush(), on the audio thread while active.
    void flush (const ClapEventList& events);

    std::vector<clap_param_info_t> parameterInfos() const;
    std::optional<clap_id> parameterId (const std::string& name) const;
    std::optional<double> value (clap_id id) const;
    std::optional<std::string> valueToText (clap_id id, double value) const;
    std::optional<double> textToValue (clap_id id, const std::string& text) const;

    // Sets a parameter from its text through text_to_value() and flush();
    // false when there is no such parameter or the text is refused.
    bool setFromText (const std::string& name, const std::string& text);

    // state.save() and state.load() through memory, moving at most
    // pieceLength bytes per stream call.
    std::optional<std::vector<uint8_t>> saveState (size_t pieceLength = ClapMemoryStreams::anyLength) const;
    bool loadState (const std::vector<uint8_t>& bytes, size_t pieceLength = ClapMemoryStreams::anyLength) const;

    // gui.create() and gui.destroy(), remembered so that the GUI goes
    // before the plug-in does.
    bool createGui (const char* api, bool isFloating);
    void destroyGui();

    // What a host's main loop does between events: the plug-in's due
    // timers and the on_main_thread() it asked for.
    void runMainThreadTasks();

private:
    ClapHostedPlugin (ClapHost& host, const clap_plugin_t* plugin);

    clap_process_status runProcess (const clap_audio_buffer_t& input, clap_audio_buffer_t& output, uint32_t frames,
                                    const ClapEventList& events);

    ClapHost& clapHost;
    const clap_plugin_t* instance;
    ClapAudioThread audioThread;

    const clap_plugin_audio_ports_t* audioPortsExtension = nullptr;
    const clap_plugin_params_t* paramsExtension = nullptr;
    const clap_plugin_state_t* stateExtension = nullptr;
    const clap_plugin_gui_t* guiExtension = nullptr;
    const clap_plugin_timer_support_t* timerExtension = nullptr;

    bool active = false;
    bool processing = false;
    bool guiCreated = false;
    int64_t steadyTime = 0;
    ClapEventList sentByPlugin;
};
