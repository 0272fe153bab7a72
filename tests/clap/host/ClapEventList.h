#pragma once

#include <clap/events.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Events in time order, as a host hands them to a plug-in (input()) or
// collects them from it (output(): every event pushed is copied in).
class ClapEventList
{
public:
    ClapEventList();
    ClapEventList (const ClapEventList& other);
    ClapEventList& operator= (const ClapEventList& other);

    // Adds a parameter change after the events of the same time or earlier.
    void addParamValue (uint32_t time, clap_id parameterId, double value);

    // Adds a copy of any event, kept in time order likewise.
    void add (const clap_event_header_t& event);

    uint32_t size() const noexcept { return (uint32_t) events.size(); }
    const clap_event_header_t& operator[] (uint32_t index) const;
    void clear() noexcept { events.clear(); }

    // The events that fall in [start, start + length), moved so that start
    // becomes time 0: what a host playing that stretch as one call sends.
    ClapEventList piece (uint32_t start, uint32_t length) const;

    const clap_input_events_t* input() const noexcept { return &inputEvents; }
    const clap_output_events_t* output() noexcept { return &outputEvents; }

private:
    void bind();

    static uint32_t CLAP_ABI sizeOf (const clap_input_events_t* list);
    static const clap_event_header_t* CLAP_ABI get (const clap_input_events_t* list, uint32_t index);
    static bool CLAP_ABI tryPush (const clap_output_events_t* list, const clap_event_header_t* event);

    // Each event's bytes on their own, aligned for any event type.
    std::vector<std::vector<std::max_align_t>> events;
    clap_input_events_t inputEvents {};
    clap_output_events_t outputEvents {};
};
