/*
 * Drives one CLAP plug-in instance through its life: create() makes and initialises it,
 * startProcessing() activates it, the process calls feed it audio, and the destructor winds down
 * what is still running. Calls that CLAP reserves for the audio thread go through
 * audioThread.run(); the others run on the caller's thread, which has to be the host's main one.
 * Extension pointers are fetched once, after init(), and are null where the plug-in lacks the
 * extension. Events the plug-in sends land in sentByPlugin, which is emptied before each process
 * call and flush.
 */
#include "ClapHostedPlugin.h"

#include <clap/string-sizes.h>

namespace
{
// The plug-in has one input and one output port, both at index 0.
constexpr uint32_t portCount = 1;

template <typename Extension>
const Extension* extensionOf (const clap_plugin_t& plugin, const char* id)
{
    return static_cast<const Extension*> (plugin.get_extension (&plugin, id));
}

// Points each channel at firstFrame: with firstFrame 64 and 32 frames, the plug-in sees samples 64
// to 95, so each channel needs at least 96. The pointers hold until a channel's vector is resized.
std::vector<float*> channelPointers (std::vector<std::vector<float>>& channels, uint32_t firstFrame)
{
    std::vector<float*> pointers;

    for (auto& channel : channels)
        pointers.push_back (channel.data() + firstFrame);

    return pointers;
}

// Borrows the pointer array, which has to outlive the process call. The fields left at zero
// include data64, so only 32-bit samples are offered.
clap_audio_buffer_t audioBuffer (std::vector<float*>& pointers)
{
    clap_audio_buffer_t buffer {};
    buffer.data32 = pointers.data();
    buffer.channel_count = (uint32_t) pointers.size();
    return buffer;
}
} // namespace

ClapHostedPlugin::ClapHostedPlugin (ClapHost& host, const clap_plugin_t* plugin)
    : clapHost (host), instance (plugin)
{
    // Done before init(), so the host can already tell the audio thread from others when the
    // plug-in first asks.
    clapHost.setAudioThread (audioThread.id());
}

ClapHostedPlugin::~ClapHostedPlugin()
{
    // The GUI goes first, then processing and activation, since CLAP wants an instance deactivated
    // before it is destroyed.
    if (guiCreated)
        destroyGui();

    stopProcessing();
    instance->destroy (instance);
}

std::unique_ptr<ClapHostedPlugin> ClapHostedPlugin::create (const ClapLibrary& library, ClapHost& host, std::string& error)
{
    const auto& factory = library.factory();
    // Only the factory's first plug-in is hosted; an empty factory leads to the error below.
    const auto* descriptor = factory.get_plugin_count (&factory) > 0 ? factory.get_plugin_descriptor (&factory, 0) : nullptr;

    if (descriptor == nullptr || descriptor->id == nullptr)
    {
        error = "the factory describes no plug-in";
        return nullptr;
    }

    // The ban on host calls covers create_plugin() alone; it is lifted before init(), where CLAP
    // allows them.
    host.setCreating (true);
    const auto* plugin = factory.create_plugin (&factory, host.clapHost(), descriptor->id);
    host.setCreating (false);

    if (plugin == nullptr)
    {
        error = std::string ("the factory did not create ") + descriptor->id;
        return nullptr;
    }

    // Wrapped before init(), so that a failed init() still ends in the destructor's destroy().
    std::unique_ptr<ClapHostedPlugin> hosted (new ClapHostedPlugin (host, plugin));

    if (! plugin->init (plugin))
    {
        error = std::string (descriptor->id) + " failed to initialise";
        return nullptr;
    }

    // CLAP forbids get_extension() before init() has succeeded.
    hosted->audioPortsExtension = extensionOf<clap_plugin_audio_ports_t> (*plugin, CLAP_EXT_AUDIO_PORTS);
    hosted->paramsExtension = extensionOf<clap_plugin_params_t> (*plugin, CLAP_EXT_PARAMS);
    hosted->stateExtension = extensionOf<clap_plugin_state_t> (*plugin, CLAP_EXT_STATE);
    hosted->guiExtension = extensionOf<clap_plugin_gui_t> (*plugin, CLAP_EXT_GUI);
    hosted->timerExtension = extensionOf<clap_plugin_timer_support_t> (*plugin, CLAP_EXT_TIMER_SUPPORT);
    return hosted;
}

bool ClapHostedPlugin::startProcessing (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    active = instance->activate (instance, sampleRate, minFrames, maxFrames);

    // If start_processing() fails, the instance stays active although the result is false;
    // stopProcessing() then only deactivates it.
    if (active)
        audioThread.run ([this] { processing = instance->start_processing (instance); });

    return active && processing;
}

// Can be called repeatedly, or after a start that got only halfway, because each flag guards its
// own step. Processing has to stop on the audio thread before the main thread may deactivate.
void ClapHostedPlugin::stopProcessing()
{
    if (processing)
        audioThread.run ([this] { instance->stop_processing (instance); });

    processing = false;

    if (active)
        instance->deactivate (instance);

    active = false;
}

void ClapHostedPlugin::reset()
{
    // CLAP allows reset() only on an active instance.
    audioThread.run ([this] { instance->reset (instance); });
}

clap_process_status ClapHostedPlugin::runProcess (const clap_audio_buffer_t& input, clap_audio_buffer_t& output,
                                                  uint32_t frames, const ClapEventList& events)
{
    sentByPlugin.clear();

    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = portCount;
    process.audio_outputs_count = portCount;
    process.in_events = events.input();
    process.out_events = sentByPlugin.output();

    clap_process_status status = CLAP_PROCESS_ERROR;
    // The lambda works on locals by reference and the status is read straight afterwards, so this
    // relies on run() returning only when the work is done.
    audioThread.run ([&] { status = instance->process (instance, &process); });
    // Moves on whatever the status was: after a block of 64 frames, the next one starts 64 later.
    steadyTime += frames;
    return status;
}

clap_process_status ClapHostedPlugin::process (const Channels& input, Channels& output, uint32_t frames,
                                               const ClapEventList& events, uint32_t firstFrame)
{
    // CLAP hands the input over as writable pointers to read-only samples.
    auto inputPointers = channelPointers (const_cast<Channels&> (input), firstFrame);
    // The pointer vectors are locals that live until runProcess() returns, as the buffers need.
    auto outputPointers = channelPointers (output, firstFrame);
    const auto inputBuffer = audioBuffer (inputPointers);
    auto outputBuffer = audioBuffer (outputPointers);
    return runProcess (inputBuffer, outputBuffer, frames, events);
}

clap_process_status ClapHostedPlugin::processInPlace (Channels& buffers, uint32_t frames, const ClapEventList& events,
                                                      uint32_t firstFrame)
{
    // Input and output share one pointer array, so the plug-in overwrites the very samples it
    // reads.
    auto pointers = channelPointers (buffers, firstFrame);
    const auto inputBuffer = audioBuffer (pointers);
    auto outputBuffer = audioBuffer (pointers);
    return runProcess (inputBuffer, outputBuffer, frames, events);
}

void ClapHostedPlugin::flush (const ClapEventList& events)
{
    // Emptied even when there is nothing to flush, so events from an earlier call are not taken
    // for this one's.
    sentByPlugin.clear();

    if (paramsExtension == nullptr)
        return;

    const auto call = [&] { paramsExtension->flush (instance, events.input(), sentByPlugin.output()); };

    // CLAP wants flush() on the audio thread while the plug-in is active and on the main thread
    // otherwise.
    if (active)
        audioThread.run (call);
    else
        call();
}

std::vector<clap_param_info_t> ClapHostedPlugin::parameterInfos() const
{
    std::vector<clap_param_info_t> infos;
    const auto count = paramsExtension != nullptr ? paramsExtension->count (instance) : 0;

    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info {};

        // A parameter that fails to describe itself is left out, so positions can shift: if index
        // 1 of 3 fails, the second entry is the plug-in's index 2.
        if (paramsExtension->get_info (instance, i, &info))
            infos.push_back (info);
    }

    return infos;
}

std::optional<clap_id> ClapHostedPlugin::parameterId (const std::string& name) const
{
    // The match is exact, case included, and the first of several equal names wins.
    for (const auto& info : parameterInfos())
        if (name == info.name)
            return info.id;

    return std::nullopt;
}

std::optional<double> ClapHostedPlugin::value (clap_id id) const
{
    double result = 0.0;

    if (paramsExtension == nullptr || ! paramsExtension->get_value (instance, id, &result))
        return std::nullopt;

    return result;
}

std::optional<std::string> ClapHostedPlugin::valueToText (clap_id id, double value) const
{
    // The plug-in is told the buffer's size, so longer texts have to be cut to fit it, terminator
    // included.
    char text[CLAP_NAME_SIZE] {};

    if (paramsExtension == nullptr || ! paramsExtension->value_to_text (instance, id, value, text, sizeof (text)))
        return std::nullopt;

    return std::string (text);
}

std::optional<double> ClapHostedPlugin::textToValue (clap_id id, const std::string& text) const
{
    double result = 0.0;

    if (paramsExtension == nullptr || ! paramsExtension->text_to_value (instance, id, text.c_str(), &result))
        return std::nullopt;

    return result;
}

// Looks up the ID by name, lets the plug-in parse the text, then sends the value as an event at
// time 0. True means the event was handed over, not that the plug-in took the value.
bool ClapHostedPlugin::setFromText (const std::string& name, const std::string& text)
{
    const auto id = parameterId (name);
    const auto plain = id ? textToValue (*id, text) : std::nullopt;

    if (! plain)
        return false;

    ClapEventList events;
    events.addParamValue (0, *id, *plain);
    flush (events);
    return true;
}

std::optional<std::vector<uint8_t>> ClapHostedPlugin::saveState (size_t pieceLength) const
{
    ClapMemoryStreams streams ({}, pieceLength);

    // No value means that saving failed or is not offered, which keeps it apart from a state that
    // is merely empty.
    if (stateExtension == nullptr || ! stateExtension->save (instance, streams.output()))
        return std::nullopt;

    return streams.written();
}

bool ClapHostedPlugin::loadState (const std::vector<uint8_t>& bytes, size_t pieceLength) const
{
    ClapMemoryStreams streams (bytes, pieceLength);
    return stateExtension != nullptr && stateExtension->load (instance, streams.input());
}

bool ClapHostedPlugin::createGui (const char* api, bool isFloating)
{
    if (guiExtension == nullptr || ! guiExtension->create (instance, api, isFloating))
        return false;

    // Set only on success, so the destructor does not destroy a GUI that was never made.
    guiCreated = true;
    return true;
}

void ClapHostedPlugin::destroyGui()
{
    // Needs an earlier successful createGui(), which also proves that the extension is there.
    guiExtension->destroy (instance);
    guiCreated = false;
}

void ClapHostedPlugin::runMainThreadTasks()
{
    for (const auto id : clapHost.takeDueTimers())
    {
        if (timerExtension == nullptr)
        {
            clapHost.addMisuse ("a timer registered by a plug-in that offers no timer-support");
            // One record is enough, however many timers are due.
            break;
        }

        timerExtension->on_timer (instance, id);
    }

    // Asked after the timers, so a callback requested inside on_timer() is served in this same
    // round.
    if (clapHost.takeCallbackRequest())
        instance->on_main_thread (instance);
}
