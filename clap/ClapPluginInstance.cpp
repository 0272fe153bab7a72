/*
 * Puts the audio processor and its editor behind CLAP's C interface. The host holds a table of
 * plain function pointers, and each entry that needs the instance recovers it from the table's
 * data pointer and forwards to a member. In a process call the input is first copied to the
 * output, then rendered in place in stretches split at the event times, and last the editor's own
 * changes are handed back. State goes through a chunk of processor settings and bypass. The editor
 * view exists only between the host's create and destroy calls, so calls that use it check for it
 * first.
 */
#include "ClapPluginInstance.h"

#include "ClapStateChunk.h"

#include "processor/SupportedSetup.h"

#include <clap/plugin-features.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The null at the end marks where the list stops, as no count goes with it; new features belong
// before it.
const char* const features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_PHASER,
                               CLAP_PLUGIN_FEATURE_CHORUS, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

// The input and the output port share this ID, and each names it as its in-place partner.
constexpr clap_id mainPortId = 0;
constexpr const char* mainPortName = "Main";

// A saved state is a few hundred bytes; a stream that goes on far beyond
// that is no state of this plug-in's and is not read to its end.
constexpr size_t largestStateBytes = 1u << 20;
// Only the size of one read: a longer state arrives over several passes of the loop in loadState.
constexpr size_t stateReadBytes = 4096;

// A stream's count is of the bytes it moved, no more than it was handed; -1
// is its error, and any other count outside that range is a broken stream,
// whose buffer must not be read or trusted beyond what was asked.
bool isCountOfBytesMoved (int64_t count, size_t asked) noexcept
{
    // The sign is tested first because a negative count cast to unsigned would become huge. With
    // 4096 asked, 0 and 4096 pass while -1 and 4097 do not.
    return count >= 0 && (uint64_t) count <= (uint64_t) asked;
}
} // namespace

const clap_plugin_descriptor_t ClapPluginInstance::descriptor {
    CLAP_VERSION_INIT,
    "com.qev.vortelline",
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "",
    "",
    "",
    JucePlugin_VersionString,
    VORTELLINE_DESCRIPTION,
    const_cast<const char**> (features),
};

const clap_plugin_t* ClapPluginInstance::create (const clap_host_t& host)
{
    // The host gets the address of a member, not of the allocation itself, so the memory can only
    // be given back through the table's destroy entry.
    return &(new ClapPluginInstance (host))->plugin;
}

// The entries are matched to the C struct by position alone, so their order must stay CLAP's:
// init, destroy, activate, deactivate, start, stop, reset, process, extension lookup, main-thread
// callback. The table stores this before the later members exist, which is fine as long as nothing
// calls through it until the constructor is done.
ClapPluginInstance::ClapPluginInstance (const clap_host_t& hostToUse)
    : host (hostToUse),
      plugin {
          &descriptor,
          this,
          [] (const clap_plugin_t* p)
          {
              from (p).parameters.useHostExtensions();
              return true;
          },
          [] (const clap_plugin_t* p) { delete &from (p); },
          [] (const clap_plugin_t* p, double sampleRate, uint32_t, uint32_t maxFrames) { return from (p).activate (sampleRate, maxFrames); },
          [] (const clap_plugin_t* p) { from (p).deactivate(); },
          [] (const clap_plugin_t*) { return true; },
          [] (const clap_plugin_t*) {},
          [] (const clap_plugin_t* p) { from (p).processor.resetProcessingState(); },
          [] (const clap_plugin_t* p, const clap_process_t* process) { return from (p).process (*process); },
          [] (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); },
          [] (const clap_plugin_t*) {},
      },
      parameters (processor, host)
{
    // Comes last, once the processor and the parameters are built; the destructor takes the hold
    // again before they are destroyed.
    messageThread.release();
}

// The editor goes first: with a host timer it gives the message thread back
// to the framework's own, which is then held while the rest goes.
ClapPluginInstance::~ClapPluginInstance()
{
    editorView.reset();
    messageThread.hold();
}

ClapPluginInstance& ClapPluginInstance::from (const clap_plugin_t* p) noexcept
{
    // Valid only for tables filled in by the constructor, which stores the instance in
    // plugin_data.
    return *static_cast<ClapPluginInstance*> (p->plugin_data);
}

bool ClapPluginInstance::activate (double sampleRate, uint32_t maxFramesCount)
{
    if (! SupportedSetup::includesSampleRate (sampleRate) || maxFramesCount == 0)
        return false;

    // Limiting the size before the cast also keeps it within an int. A host announcing 1,000,000
    // frames gets a processor prepared for 65,536; one announcing 512 gets 512.
    const auto blockSize = (int) std::min (maxFramesCount, largestPreparedBlock);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return true;
}

void ClapPluginInstance::deactivate()
{
    processor.releaseResources();
}

clap_process_status ClapPluginInstance::process (const clap_process_t& block) noexcept
{
    float* channels[stereo] {};
    // Without a 32-bit output of at least two channels there is nowhere to render, yet the block's
    // events must still be applied, so the call goes on with null channels rather than returning
    // early.
    const auto hasOutput = block.audio_outputs_count > 0 && block.audio_outputs[0].data32 != nullptr
                        && block.audio_outputs[0].channel_count >= stereo;

    if (hasOutput)
    {
        const auto* input = block.audio_inputs_count > 0 && block.audio_inputs[0].data32 != nullptr ? &block.audio_inputs[0]
                                                                                                   : nullptr;

        // The processor works in place, so the output must hold the input before rendering. A mono
        // input fills channel 0 and leaves channel 1 silent; with no input both are zeroed, as the
        // host's output buffer may hold anything.
        for (uint32_t channel = 0; channel < stereo; ++channel)
        {
            channels[channel] = block.audio_outputs[0].data32[channel];
            const auto* source = input != nullptr && channel < input->channel_count ? input->data32[channel] : nullptr;

            // A host processing in place hands the same pointer for both, and there is nothing to
            // copy. Otherwise memmove is used because, unlike memcpy, it allows the two ranges to
            // overlap.
            if (source == nullptr)
                std::fill_n (channels[channel], block.frames_count, 0.0f);
            else if (source != channels[channel])
                std::memmove (channels[channel], source, block.frames_count * sizeof (float));
        }
    }

    processEventsAndAudio (*block.in_events, hasOutput ? channels : nullptr, block.frames_count);
    parameters.reportEditorChanges (*block.out_events);
    // Asks for the next block whatever this one held, so the host is never told it may put the
    // plug-in to sleep on silence.
    return CLAP_PROCESS_CONTINUE;
}

// Each parameter change takes effect at its own frame: the audio before it
// is processed with the settings before it.
void ClapPluginInstance::processEventsAndAudio (const clap_input_events_t& events, float* const* channels,
                                                uint32_t numFrames) noexcept
{
    // Frames before this one are already rendered. With 512 frames and events at 100 and 300, the
    // stretches are 0 to 100, 100 to 300 and 300 to 512, with an event applied between each two.
    uint32_t done = 0;
    const auto numEvents = events.size (&events);

    for (uint32_t index = 0; index < numEvents; ++index)
    {
        const auto* event = events.get (&events, index);

        if (event == nullptr)
            continue;

        // An event stamped past the end is held to the block's length: the rest of the audio is
        // rendered first and the change is heard from the next block.
        const auto time = std::min (event->time, numFrames);

        // Several events on one frame render nothing between them, so all of them are in force
        // before that frame is processed.
        if (channels != nullptr && time > done)
        {
            render (channels, done, time - done);
            done = time;
        }

        parameters.apply (*event);
    }

    // Renders what follows the last event, or the whole block when there were none.
    if (channels != nullptr && done < numFrames)
        render (channels, done, numFrames - done);
}

void ClapPluginInstance::render (float* const* channels, uint32_t start, uint32_t numFrames) noexcept
{
    // The buffer refers to the host's channels from the start frame on and copies no samples, so
    // what the processor writes lands directly in the output.
    juce::AudioBuffer<float> part (channels, (int) stereo, (int) start, (int) numFrames);
    processor.processBlock (part, noMidi);
}

void ClapPluginInstance::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    // Null channels mean that events are applied and nothing is rendered. The largest frame count
    // leaves each event's time as it is, since there is no block to fit it in.
    if (in != nullptr)
        processEventsAndAudio (*in, nullptr, std::numeric_limits<uint32_t>::max());

    if (out != nullptr)
        parameters.reportEditorChanges (*out);
}

bool ClapPluginInstance::saveState (const clap_ostream_t& stream)
{
    juce::MemoryBlock processorState;
    processor.getStateInformation (processorState);
    const auto bypassed = processor.getBypassParameter()->get();
    const auto chunk = ClapStateChunk::write (processorState, bypassed);

    const auto* bytes = static_cast<const char*> (chunk.getData());
    size_t written = 0;

    // A stream may take fewer bytes than offered: of 300 bytes it might take 200, and the next
    // pass offers the remaining 100.
    while (written < chunk.getSize())
    {
        const auto remaining = chunk.getSize() - written;
        const auto count = stream.write (&stream, bytes + written, remaining);

        // Zero counts as failure here, since a stream that takes nothing would keep this loop
        // running forever.
        if (! isCountOfBytesMoved (count, remaining) || count == 0)
            return false;

        written += (size_t) count;
    }

    return true;
}

bool ClapPluginInstance::loadState (const clap_istream_t& stream)
{
    juce::MemoryBlock data;
    char buffer[stateReadBytes];

    for (;;)
    {
        const auto count = stream.read (&stream, buffer, sizeof (buffer));

        // The total is checked before appending, so the data never grows past the limit; exactly
        // 1,048,576 bytes still pass.
        if (! isCountOfBytesMoved (count, sizeof (buffer)) || data.getSize() + (size_t) count > largestStateBytes)
            return false;

        // For reading, zero is the normal end of the stream, not an error as it is in saveState.
        if (count == 0)
            break;

        data.append (buffer, (size_t) count);
    }

    const auto contents = ClapStateChunk::read (data.getData(), data.getSize());

    if (! contents.has_value())
        return false;

    // The host that loads a state knows it is one: the values it restores
    // are neither the user's changes to send back nor news to rescan, and
    // hosts count either as a change to the project.
    {
        const ClapParameters::ScopedSilence restoring;

        // A refused state returns before the bypass is touched.
        if (! processor.restoreState (contents->processorState.getData(), (int) contents->processorState.getSize()))
            return false;

        // A chunk that carries no bypass leaves the current one as it stands.
        if (contents->bypassed.has_value())
            processor.getBypassParameter()->setValueNotifyingHost (*contents->bypassed ? 1.0f : 0.0f);
    }

    return true;
}

bool ClapPluginInstance::createEditor (const char* api, bool isFloating)
{
    // One view at a time: a second create fails until the host has destroyed the first.
    if (! ClapEditorView::supports (api, isFloating) || editorView != nullptr)
        return false;

    editorView = std::make_unique<ClapEditorView> (processor, host);
    return true;
}

bool ClapPluginInstance::getEditorSize (uint32_t& width, uint32_t& height) const
{
    if (editorView == nullptr)
        return false;

    editorView->getSize (width, height);
    return true;
}

const clap_plugin_audio_ports_t ClapPluginInstance::audioPortsExtension {
    [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
    [] (const clap_plugin_t*, uint32_t index, bool, clap_audio_port_info_t* info)
    {
        // The direction argument is ignored because input and output are described alike, as one
        // stereo port at index 0.
        if (index != 0 || info == nullptr)
            return false;

        *info = {};
        info->id = mainPortId;
        // The struct was just zeroed and the last byte is left out of the copy, so the name is
        // always terminated.
        std::strncpy (info->name, mainPortName, sizeof (info->name) - 1);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = stereo;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = mainPortId;
        return true;
    },
};

const clap_plugin_params_t ClapPluginInstance::paramsExtension {
    [] (const clap_plugin_t* p) { return from (p).parameters.count(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        return info != nullptr && from (p).parameters.getInfo (index, *info);
    },
    [] (const clap_plugin_t* p, clap_id id, double* value)
    {
        return value != nullptr && from (p).parameters.getValue (id, *value);
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    {
        return from (p).parameters.valueToText (id, value, display, size);
    },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        return value != nullptr && from (p).parameters.textToValue (id, display, *value);
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        from (p).flush (in, out);
    },
};

const clap_plugin_state_t ClapPluginInstance::stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && from (p).saveState (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && from (p).loadState (*stream); },
};

const clap_plugin_gui_t ClapPluginInstance::guiExtension {
    [] (const clap_plugin_t*, const char* api, bool isFloating) { return ClapEditorView::supports (api, isFloating); },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = ClapEditorView::windowApi;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating) { return from (p).createEditor (api, isFloating); },
    [] (const clap_plugin_t* p) { from (p).editorView.reset(); },
    // The editor takes the system's scaling as the framework finds it.
    [] (const clap_plugin_t*, double) { return false; },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr && from (p).getEditorSize (*width, *height);
    },
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints)
    {
        // The pedal has one size, which the host's window keeps.
        if (hints == nullptr)
            return false;

        *hints = {};
        return true;
    },
    [] (const clap_plugin_t*, uint32_t*, uint32_t*) { return false; },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        auto& instance = from (p);
        return instance.editorView != nullptr && instance.editorView->setSize (width, height);
    },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    {
        auto& instance = from (p);
        return window != nullptr && instance.editorView != nullptr && instance.editorView->setParent (*window);
    },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p)
    {
        auto& instance = from (p);
        return instance.editorView != nullptr && instance.editorView->setVisible (true);
    },
    [] (const clap_plugin_t* p)
    {
        auto& instance = from (p);
        return instance.editorView != nullptr && instance.editorView->setVisible (false);
    },
};

const clap_plugin_timer_support_t ClapPluginInstance::timerExtension {
    [] (const clap_plugin_t* p, clap_id timerId)
    {
        // A tick that arrives when there is no editor is dropped.
        if (auto& view = from (p).editorView)
            view->onTimer (timerId);
    },
};

const clap_plugin_latency_t ClapPluginInstance::latencyExtension {
    [] (const clap_plugin_t*) -> uint32_t { return 0; },
};

const void* ClapPluginInstance::getExtension (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;

    // The tables are static and shared by all instances, so the pointers handed out stay valid
    // after this array is gone.
    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension }, { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_STATE, &stateExtension },            { CLAP_EXT_GUI, &guiExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },    { CLAP_EXT_LATENCY, &latencyExtension },
    };

    // IDs are compared by their text, because the host's string is a different pointer from the
    // one compiled in here.
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (name, id) == 0)
            return extension;

    return nullptr;
}
