/*
 * Keeps copies of CLAP events sorted by time and lets a plug-in read or append to them through the
 * C structs that input() and output() return. Those structs hold a pointer back to their list,
 * through which the static callbacks find it again. Events added by the owner and events pushed by
 * a plug-in both pass through add(), which does the sorting.
 */
#include "ClapEventList.h"

#include <algorithm>
#include <cstring>

ClapEventList::ClapEventList()
{
    bind();
}

ClapEventList::ClapEventList (const ClapEventList& other)
    : events (other.events)
{
    bind();
}

ClapEventList& ClapEventList::operator= (const ClapEventList& other)
{
    // Only the events are copied: the structs already point at this list, and taking the other's
    // would lead callbacks to the wrong one.
    events = other.events;
    return *this;
}

void ClapEventList::bind()
{
    inputEvents.ctx = this;
    inputEvents.size = sizeOf;
    inputEvents.get = get;
    outputEvents.ctx = this;
    outputEvents.try_push = tryPush;
}

void ClapEventList::addParamValue (uint32_t time, clap_id parameterId, double value)
{
    clap_event_param_value_t event {};
    event.header.size = sizeof (event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = parameterId;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    add (event.header);
}

void ClapEventList::add (const clap_event_header_t& event)
{
    // Rounds the size up to whole units: with 16-byte units, an event of 40 bytes takes (40 + 15)
    // / 16 = 3.
    std::vector<std::max_align_t> copy ((event.size + sizeof (std::max_align_t) - 1) / sizeof (std::max_align_t));
    std::memcpy (copy.data(), &event, event.size);

    // Looks for a strictly later event, so that equal times keep the order they were added in: a
    // new 5 among 0, 5, 9 goes right before the 9.
    const auto later = std::find_if (events.begin(), events.end(), [&] (const auto& stored) {
        return reinterpret_cast<const clap_event_header_t*> (stored.data())->time > event.time;
    });
    events.insert (later, std::move (copy));
}

const clap_event_header_t& ClapEventList::operator[] (uint32_t index) const
{
    return *reinterpret_cast<const clap_event_header_t*> (events[index].data());
}

ClapEventList ClapEventList::piece (uint32_t start, uint32_t length) const
{
    ClapEventList result;

    // Taken by value, since the time is rewritten below and the stored event must keep its own.
    for (auto moved : events)
    {
        auto& event = *reinterpret_cast<clap_event_header_t*> (moved.data());

        // Comparing with start first keeps the unsigned subtraction from wrapping. With start 64
        // and length 32, time 95 becomes 31 and time 96 is left out.
        if (event.time >= start && event.time - start < length)
        {
            event.time -= start;
            result.add (event);
        }
    }

    return result;
}

uint32_t ClapEventList::sizeOf (const clap_input_events_t* list)
{
    return static_cast<const ClapEventList*> (list->ctx)->size();
}

const clap_event_header_t* ClapEventList::get (const clap_input_events_t* list, uint32_t index)
{
    const auto& self = *static_cast<const ClapEventList*> (list->ctx);
    // operator[] does not check its index, so an index past the end is answered with null here.
    return index < self.size() ? &self[index] : nullptr;
}

bool ClapEventList::tryPush (const clap_output_events_t* list, const clap_event_header_t* event)
{
    // add() reads as many bytes as the header's size field says, so an event that claims less than
    // a header is refused.
    if (event == nullptr || event->size < sizeof (clap_event_header_t))
        return false;

    static_cast<ClapEventList*> (list->ctx)->add (*event);
    return true;
}
