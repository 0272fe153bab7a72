#include "ClapEditorEvents.h"

#include <cstring>

namespace
{
// A parameter's summary word: flags above, the latest value's float bits in
// the low half. Zero is "nothing summed up": the parameter's events go into
// the queue.
constexpr uint64_t behind = 1ull << 32;
constexpr uint64_t holding = 1ull << 33;
constexpr uint64_t began = 1ull << 34;
constexpr uint64_t ended = 1ull << 35;
constexpr uint64_t valued = 1ull << 36;
constexpr uint64_t valueBits = 0xffffffffull;

uint64_t bitsOf (float value) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float valueIn (uint64_t word) noexcept
{
    const auto bits = (uint32_t) (word & valueBits);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

bool has (uint64_t word, uint64_t flag) noexcept
{
    return (word & flag) != 0;
}

clap_event_header_t headerOf (uint32_t size, uint16_t type) noexcept
{
    clap_event_header_t header {};
    header.size = size;
    header.time = 0;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    return header;
}
} // namespace

struct ClapEditorEvents::Parameter
{
    std::atomic<uint64_t> summary { 0 };

    // The host's calls' own: whether the host was told of a gesture that
    // has not ended yet.
    bool openAtHost = false;
};

ClapEditorEvents::ClapEditorEvents (std::vector<clap_id> idsToUse)
    : ids (std::move (idsToUse)), parameters (std::make_unique<Parameter[]> (ids.size()))
{
}

ClapEditorEvents::~ClapEditorEvents() = default;

void ClapEditorEvents::gestureBegan (size_t parameter) noexcept
{
    record ({ Kind::gestureBegin, (uint32_t) parameter, 0.0f });
}

void ClapEditorEvents::valueChanged (size_t parameter, float plainValue) noexcept
{
    record ({ Kind::value, (uint32_t) parameter, plainValue });
}

void ClapEditorEvents::gestureEnded (size_t parameter) noexcept
{
    record ({ Kind::gestureEnd, (uint32_t) parameter, 0.0f });
}

void ClapEditorEvents::record (const Event& event) noexcept
{
    auto& parameter = parameters[event.parameter];
    auto word = parameter.summary.load (std::memory_order_acquire);

    for (;;)
    {
        // Once a parameter is summed up, its later events join the summary,
        // so that none of them overtakes one summed up before it. Whether
        // the user held the control when the queue filled is what the host
        // was told by then; the summary needs only what came after.
        if (! has (word, behind))
        {
            if (! tryQueue (event))
                parameter.summary.store (withEvent (behind, event), std::memory_order_release);

            return;
        }

        if (parameter.summary.compare_exchange_weak (word, withEvent (word, event), std::memory_order_acq_rel,
                                                     std::memory_order_acquire))
            return;
    }
}

uint64_t ClapEditorEvents::withEvent (uint64_t word, const Event& event) noexcept
{
    switch (event.kind)
    {
        case Kind::gestureBegin: return word | holding | began;
        case Kind::gestureEnd: return (word & ~holding) | ended;
        case Kind::value: return (word & ~valueBits) | valued | bitsOf (event.value);
    }

    return word;
}

bool ClapEditorEvents::tryQueue (const Event& event) noexcept
{
    const auto at = written.load (std::memory_order_relaxed);

    if (at - read.load (std::memory_order_acquire) == capacity)
        return false;

    ring[at % capacity] = event;
    written.store (at + 1, std::memory_order_release);
    return true;
}

void ClapEditorEvents::sendTo (const clap_output_events_t& out) noexcept
{
    if (sendSummarised (out) && sendQueued (out))
        sendSummaries (out);
}

bool ClapEditorEvents::sendQueued (const clap_output_events_t& out) noexcept
{
    auto at = read.load (std::memory_order_relaxed);

    for (; at != written.load (std::memory_order_acquire); ++at)
    {
        if (! send (out, ring[at % capacity]))
            return false;

        read.store (at + 1, std::memory_order_release);
    }

    return true;
}

void ClapEditorEvents::sendSummaries (const clap_output_events_t& out) noexcept
{
    for (size_t parameter = 0; parameter < ids.size(); ++parameter)
        if (takeSummary (parameter) && ! sendSummarised (out))
            return;
}

// A summary is taken only once the queue is empty, the events the parameter
// queued before it was summed up among them.
bool ClapEditorEvents::takeSummary (size_t parameter) noexcept
{
    auto& summary = parameters[parameter].summary;
    auto word = summary.load (std::memory_order_acquire);

    do
    {
        if (! has (word, behind) || read.load (std::memory_order_relaxed) != written.load (std::memory_order_acquire))
            return false;
    } while (! summary.compare_exchange_weak (word, 0, std::memory_order_acq_rel, std::memory_order_acquire));

    summarise (parameter, word);
    return true;
}

// The fewest events that take the host from what it was told to where the
// user is now, with the latest value inside a gesture wherever one was held.
void ClapEditorEvents::summarise (size_t parameter, uint64_t word) noexcept
{
    const auto openAtHost = parameters[parameter].openAtHost;
    const auto held = has (word, holding), gestureEnded = has (word, ended), gestureBegan = has (word, began);
    const auto hasValue = has (word, valued);
    summarisedCount = summarisedSent = 0;

    const auto add = [&] (Kind kind) { summarised[summarisedCount++] = { kind, (uint32_t) parameter, valueIn (word) }; };
    const auto addValue = [&] { if (hasValue) add (Kind::value); };

    if (openAtHost && gestureEnded && held)
    {
        add (Kind::gestureEnd);
        add (Kind::gestureBegin);
        addValue();
    }
    else if (openAtHost && gestureEnded)
    {
        addValue();
        add (Kind::gestureEnd);
    }
    else if (openAtHost || held)
    {
        if (! openAtHost)
            add (Kind::gestureBegin);

        addValue();
    }
    else if (hasValue)
    {
        if (gestureBegan)
            add (Kind::gestureBegin);

        add (Kind::value);

        if (gestureBegan)
            add (Kind::gestureEnd);
    }
}

bool ClapEditorEvents::sendSummarised (const clap_output_events_t& out) noexcept
{
    for (; summarisedSent < summarisedCount; ++summarisedSent)
        if (! send (out, summarised[summarisedSent]))
            return false;

    return true;
}

bool ClapEditorEvents::send (const clap_output_events_t& out, const Event& event) noexcept
{
    const auto id = ids[event.parameter];
    bool pushed = false;

    if (event.kind == Kind::value)
    {
        clap_event_param_value_t change {};
        change.header = headerOf (sizeof (change), CLAP_EVENT_PARAM_VALUE);
        change.param_id = id;
        change.note_id = change.port_index = change.channel = change.key = -1;
        change.value = (double) event.value;
        pushed = out.try_push (&out, &change.header);
    }
    else
    {
        const auto begins = event.kind == Kind::gestureBegin;
        clap_event_param_gesture_t gesture {};
        gesture.header = headerOf (sizeof (gesture), begins ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
        gesture.param_id = id;
        pushed = out.try_push (&out, &gesture.header);

        if (pushed)
            parameters[event.parameter].openAtHost = begins;
    }

    return pushed;
}
