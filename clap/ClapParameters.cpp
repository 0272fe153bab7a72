/*
 * Presents the processor's parameters to a CLAP host in plain units and carries changes both ways.
 * Host values arrive through apply, which finds the entry by ID, normalises the value and sets the
 * parameter with its listener silenced. Edits made elsewhere reach the entry's listener instead,
 * which records them in editorEvents and asks the host for a flush; reportEditorChanges later
 * hands them over. An entry's index is also its parameter's place in editorEvents, so both must
 * keep the same order.
 */
#include "ClapParameters.h"

#include <cmath>
#include <cstring>

namespace
{
// The VST3 publishes the bypass under this fixed ID and every other
// parameter under a hash of its own ID; the same numbers here let a host
// that knows both formats match them.
constexpr clap_id bypassId = 0x62797073;
// Clears the sign bit of the hash, so a hash of -1 becomes 0x7fffffff and no hashed ID can equal
// CLAP_INVALID_ID, which has all bits set.
constexpr int hashedIdMask = 0x7fffffff;
constexpr float steppedThreshold = 0.5f;

// Set while the plug-in applies a value of the host's own or restores a
// state, on the thread that does it: the listeners then send nothing back.
thread_local bool silenced = false;

clap_id publishedId (const juce::AudioProcessorParameter& parameter, bool isBypass)
{
    if (isBypass)
        return bypassId;

    // The caller passes a RangedAudioParameter, which derives from AudioProcessorParameterWithID,
    // so the cast finds the ID.
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    return (clap_id) (withId->paramID.hashCode() & hashedIdMask);
}
} // namespace

// One parameter, whose changes in the editor go to the host.
class ClapParameters::Entry final : private juce::AudioProcessorParameter::Listener
{
public:
    // Registers its own address as a listener, so an entry must not move while it lives; the list
    // therefore holds pointers to entries.
    Entry (juce::RangedAudioParameter& parameterToUse, bool isBypassToUse, size_t indexToUse, ClapParameters& ownerToUse)
        : parameter (parameterToUse),
          id (publishedId (parameterToUse, isBypassToUse)),
          isBypass (isBypassToUse),
          index (indexToUse),
          owner (ownerToUse)
    {
        parameter.addListener (this);
    }

    ~Entry() override { parameter.removeListener (this); }

    clap_param_info_flags flags() const noexcept
    {
        clap_param_info_flags result = CLAP_PARAM_IS_AUTOMATABLE;

        if (parameter.isBoolean())
            result |= CLAP_PARAM_IS_STEPPED;

        if (isBypass)
            result |= CLAP_PARAM_IS_BYPASS;

        return result;
    }

    float plainValue() const noexcept { return parameter.convertFrom0to1 (parameter.getValue()); }

    double plainDefault() const noexcept { return (double) parameter.convertFrom0to1 (parameter.getDefaultValue()); }

    // As the VST3 takes a host's value: the parameter's own listeners hear
    // of it only when it changes.
    void applyPlain (double plain) noexcept
    {
        // NaN or infinity would otherwise pass through the range conversion into the parameter.
        if (! std::isfinite (plain))
            return;

        auto normalised = parameter.convertTo0to1 ((float) plain);

        // Snaps a switch to one of its ends before the comparison below: with a range of 0 to 1,
        // 0.7 becomes 1 and 0.4 becomes 0, so 0.7 sent to a switch already on changes nothing.
        if (parameter.isBoolean())
            normalised = normalised >= steppedThreshold ? 1.0f : 0.0f;

        if (juce::approximatelyEqual (normalised, parameter.getValue()))
            return;

        // Must cover the notification below, which also calls this entry's own listener; without
        // it the host's value would be queued as an edit and sent back.
        const juce::ScopedValueSetter<bool> quiet (silenced, true);
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    }

    juce::RangedAudioParameter& parameter;
    const clap_id id;
    const bool isBypass;

private:
    void parameterValueChanged (int, float) override
    {
        if (! silenced)
            owner.editorValueChanged (index, plainValue());
    }

    void parameterGestureChanged (int, bool gestureIsStarting) override
    {
        if (! silenced)
            owner.editorGestureChanged (index, gestureIsStarting);
    }

    const size_t index;
    ClapParameters& owner;
};

// Remembers the earlier state so that nested silences end only with the outermost. The flag
// belongs to the thread, so construct and destroy this on the same one.
ClapParameters::ScopedSilence::ScopedSilence() : wasSilent (silenced) { silenced = true; }
ClapParameters::ScopedSilence::~ScopedSilence() { silenced = wasSilent; }

// editorEvents takes its IDs from entries, so entries must be declared before it in the class.
ClapParameters::ClapParameters (juce::AudioProcessor& processor, const clap_host_t& hostToUse)
    : host (hostToUse), entries (entriesFor (processor, *this)), editorEvents (idsOf (entries))
{
}

// The list's size before each insertion serves as the new entry's index, giving 0, 1, 2 and so on;
// skipped parameters leave no gap. The bypass goes last.
ClapParameters::Entries ClapParameters::entriesFor (juce::AudioProcessor& processor, ClapParameters& owner)
{
    Entries entries;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            entries.push_back (std::make_unique<Entry> (*ranged, false, entries.size(), owner));

    if (auto* bypass = processor.getBypassParameter())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (bypass))
            entries.push_back (std::make_unique<Entry> (*ranged, true, entries.size(), owner));

    return entries;
}

std::vector<clap_id> ClapParameters::idsOf (const Entries& entries)
{
    std::vector<clap_id> ids;

    for (const auto& entry : entries)
        ids.push_back (entry->id);

    return ids;
}

ClapParameters::~ClapParameters() = default;

void ClapParameters::useHostExtensions() noexcept
{
    // Null when the host lacks the extension; askForFlush then asks for nothing.
    hostParams = static_cast<const clap_host_params_t*> (host.get_extension (&host, CLAP_EXT_PARAMS));
}

uint32_t ClapParameters::count() const noexcept
{
    return (uint32_t) entries.size();
}

bool ClapParameters::getInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = *entries[index];
    const auto& range = entry.parameter.getNormalisableRange();
    info = {};
    info.id = entry.id;
    info.flags = entry.flags();
    // The first limit counts characters, the second bytes with the terminator, so a name with
    // multi-byte characters still fits.
    entry.parameter.getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, sizeof (info.name));
    info.min_value = (double) range.start;
    info.max_value = (double) range.end;
    info.default_value = entry.plainDefault();
    return true;
}

bool ClapParameters::getValue (clap_id id, double& value) const
{
    const auto* entry = find (id);

    if (entry == nullptr)
        return false;

    value = (double) entry->plainValue();
    return true;
}

bool ClapParameters::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* entry = find (id);

    if (entry == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;

    // The host speaks in plain values, but getText expects a normalised one.
    const auto normalised = entry->parameter.convertTo0to1 ((float) value);
    entry->parameter.getText (normalised, (int) size - 1).copyToUTF8 (display, size);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* display, double& value) const
{
    const auto* entry = find (id);

    if (entry == nullptr || display == nullptr)
        return false;

    const auto normalised = entry->parameter.getValueForText (juce::String::fromUTF8 (display));

    // Checked before value is written, so a failed parse leaves the caller's variable untouched.
    if (! std::isfinite (normalised))
        return false;

    value = (double) entry->parameter.convertFrom0to1 (normalised);
    return true;
}

void ClapParameters::apply (const clap_event_header_t& event) noexcept
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE)
        return;

    // The header is the event's first member, and the checks above establish its type, so the cast
    // reaches the whole event.
    const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);

    for (auto& entry : entries)
        if (entry->id == change.param_id)
            entry->applyPlain (change.value);
}

void ClapParameters::reportEditorChanges (const clap_output_events_t& out) noexcept
{
    editorEvents.sendTo (out);
}

const ClapParameters::Entry* ClapParameters::find (clap_id id) const noexcept
{
    for (const auto& entry : entries)
        if (entry->id == id)
            return entry.get();

    return nullptr;
}

void ClapParameters::editorValueChanged (size_t index, float plainValue) noexcept
{
    // Recorded before the flush is requested, so that a flush answering at once already finds the
    // change.
    editorEvents.valueChanged (index, plainValue);
    askForFlush();
}

void ClapParameters::editorGestureChanged (size_t index, bool isStarting) noexcept
{
    if (isStarting)
        editorEvents.gestureBegan (index);
    else
        editorEvents.gestureEnded (index);

    askForFlush();
}

// The host collects the changes at its next process call, or, stopped,
// through a flush it is asked for here.
void ClapParameters::askForFlush() const noexcept
{
    // Loaded once, so the pointer tested is the pointer called.
    if (const auto* extension = hostParams.load())
        extension->request_flush (&host);
}
