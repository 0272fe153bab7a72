#pragma once

#include <clap/events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The editor's parameter changes and gestures on their way to the host, in
// the order the user made them: recorded on the thread the editor runs on,
// sent in the host's process or flush, with no lock or allocation there.
//
// A host that goes on for long without either call fills the queue. What a
// parameter does after that is summed up in a word of its own (whether a
// gesture ended, whether one is held, the latest value) and sent once the
// queue before it has gone out, so the host still sees every gesture it was
// told of closed, every value of a drag inside a gesture, and every final
// value.
class ClapEditorEvents
{
public:
    // Room for a few seconds of dragging without a process or flush call.
    static constexpr uint32_t capacity = 1024;

    // ids[i] is the host's ID of parameter i.
    explicit ClapEditorEvents (std::vector<clap_id> ids);
    ~ClapEditorEvents();

    ClapEditorEvents (const ClapEditorEvents&) = delete;
    ClapEditorEvents& operator= (const ClapEditorEvents&) = delete;

    // On the editor's thread, one at a time.
    void gestureBegan (size_t parameter) noexcept;
    void valueChanged (size_t parameter, float plainValue) noexcept;
    void gestureEnded (size_t parameter) noexcept;

    // In the host's process or flush: every change since the last call that
    // the host's list takes; what it refuses goes in the next call.
    void sendTo (const clap_output_events_t& out) noexcept;

private:
    enum class Kind : uint8_t { gestureBegin, value, gestureEnd };

    struct Event
    {
        Kind kind;
        uint32_t parameter;
        float value;
    };

    struct Parameter;

    void record (const Event& event) noexcept;
    static uint64_t withEvent (uint64_t word, const Event& event) noexcept;
    bool tryQueue (const Event& event) noexcept;
    bool sendQueued (const clap_output_events_t& out) noexcept;
    void sendSummaries (const clap_output_events_t& out) noexcept;
    bool takeSummary (size_t parameter) noexcept;
    void summarise (size_t parameter, uint64_t word) noexcept;
    bool sendSummarised (const clap_output_events_t& out) noexcept;
    bool send (const clap_output_events_t& out, const Event& event) noexcept;

    const std::vector<clap_id> ids;
    const std::unique_ptr<Parameter[]> parameters;

    // A ring of `capacity` events with counters that only grow: the editor's
    // thread alone moves `written`, the host's calls alone move `read`.
    std::array<Event, capacity> ring {};
    std::atomic<uint32_t> written { 0 }, read { 0 };

    // A summary taken but not yet all accepted by the host's list.
    static constexpr size_t mostEventsInASummary = 3;
    std::array<Event, mostEventsInASummary> summarised {};
    size_t summarisedCount = 0, summarisedSent = 0;
};
