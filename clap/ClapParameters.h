#pragma once

#include "ClapEditorEvents.h"

#include <clap/events.h>
#include <clap/ext/params.h>
#include <clap/host.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// The plug-in's parameters as a CLAP host sees them: the processor's own and
// its bypass, under the IDs the VST3 publishes, in plain values. Values the
// host sends are applied as the VST3 applies them; changes made in the
// editor go back to the host as events.
class ClapParameters
{
public:
    ClapParameters (juce::AudioProcessor& processor, const clap_host_t& host);
    ~ClapParameters();

    // Hosts answer for their extensions only once the plug-in is initialised.
    void useHostExtensions() noexcept;

    uint32_t count() const noexcept;
    bool getInfo (uint32_t index, clap_param_info_t& info) const;
    bool getValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;

    // Applies a parameter value event; any other event is left alone.
    void apply (const clap_event_header_t& event) noexcept;

    // Hands the host the editor's changes since the last call, with the
    // gestures that framed them, in the order they were made.
    void reportEditorChanges (const clap_output_events_t& out) noexcept;

    // Changes the host made itself (a state it restored) are not the user's
    // to report back.
    class ScopedSilence
    {
    public:
        ScopedSilence();
        ~ScopedSilence();
        ScopedSilence (const ScopedSilence&) = delete;
        ScopedSilence& operator= (const ScopedSilence&) = delete;

    private:
        const bool wasSilent;
    };

private:
    class Entry;

    using Entries = std::vector<std::unique_ptr<Entry>>;

    static Entries entriesFor (juce::AudioProcessor& processor, ClapParameters& owner);
    static std::vector<clap_id> idsOf (const Entries& entries);
    const Entry* find (clap_id id) const noexcept;
    void editorValueChanged (size_t index, float plainValue) noexcept;
    void editorGestureChanged (size_t index, bool isStarting) noexcept;
    void askForFlush() const noexcept;

    const clap_host_t& host;
    std::atomic<const clap_host_params_t*> hostParams { nullptr };
    const Entries entries;
    ClapEditorEvents editorEvents;
};
