#include "clap/ClapEditorEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace
{
enum class Sent { begin, value, end };

struct SentEvent
{
    Sent what;
    clap_id id;
    float value;

    bool operator== (const SentEvent& other) const
    {
        return what == other.what && id == other.id
            && (what != Sent::value || std::memcmp (&value, &other.value, sizeof (value)) == 0);
    }

    friend std::ostream& operator<< (std::ostream& stream, const SentEvent& event)
    {
        const char* names[] { "begin", "value", "end" };
        stream << names[(int) event.what] << " " << event.id;
        return event.what == Sent::value ? stream << " " << event.value : stream;
    }
};

// A host's output list that takes at most `room` events per call.
class HostList
{
public:
    explicit HostList (size_t roomPerCall = SIZE_MAX) : room (roomPerCall)
    {
        out.ctx = this;
        out.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event)
        {
            auto& self = *static_cast<HostList*> (list->ctx);

            if (self.takenThisCall == self.room)
                return false;

            ++self.takenThisCall;

            if (event->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto& change = *reinterpret_cast<const clap_event_param_value_t*> (event);
                self.received.push_back ({ Sent::value, change.param_id, (float) change.value });
            }
            else
            {
                const auto& gesture = *reinterpret_cast<const clap_event_param_gesture_t*> (event);
                const auto begins = event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
                self.received.push_back ({ begins ? Sent::begin : Sent::end, gesture.param_id, 0.0f });
            }

            return true;
        };
    }

    // One process or flush call; what it received.
    std::vector<SentEvent> call (ClapEditorEvents& events)
    {
        received.clear();
        takenThisCall = 0;
        events.sendTo (out);
        return received;
    }

private:
    clap_output_events_t out {};
    size_t room;
    size_t takenThisCall = 0;
    std::vector<SentEvent> received;
};

constexpr clap_id depthId = 2548, rateId = 2626;
constexpr size_t depth = 0, rate = 1;

ClapEditorEvents makeEvents()
{
    return ClapEditorEvents ({ depthId, rateId });
}

SentEvent begin (clap_id id) { return { Sent::begin, id, 0.0f }; }
SentEvent end (clap_id id) { return { Sent::end, id, 0.0f }; }
SentEvent value (clap_id id, float plain) { return { Sent::value, id, plain }; }

// What a parameter does before and after the queue is full, the queue filled
// by the other parameter's values in between.
struct Overflow
{
    const char* name;
    void (*beforeFull) (ClapEditorEvents&);
    void (*afterFull) (ClapEditorEvents&);
    std::vector<SentEvent> sentBefore, summary;
};
} // namespace

// A host that goes on without a process or flush call while the user drags
// fills the queue: what each control did afterwards reaches the host summed
// up, every gesture it heard of closed, the latest value inside a gesture
// wherever the user held the control, and nothing out of order.
TEST (ClapEditorEvents, AFullQueueSumsUpWhatFollowsPerControl)
{
    const Overflow rows[] {
        { "a whole gesture", [] (ClapEditorEvents&) {},
          [] (ClapEditorEvents& e) { e.gestureBegan (depth); e.valueChanged (depth, 300.0f); e.valueChanged (depth, 400.0f); e.gestureEnded (depth); },
          {}, { begin (depthId), value (depthId, 400.0f), end (depthId) } },
        { "a gesture still held", [] (ClapEditorEvents&) {},
          [] (ClapEditorEvents& e) { e.gestureBegan (depth); e.valueChanged (depth, 300.0f); },
          {}, { begin (depthId), value (depthId, 300.0f) } },
        { "a gesture begun before, let go after", [] (ClapEditorEvents& e) { e.gestureBegan (depth); e.valueChanged (depth, 100.0f); },
          [] (ClapEditorEvents& e) { e.valueChanged (depth, 300.0f); e.gestureEnded (depth); },
          { begin (depthId), value (depthId, 100.0f) }, { value (depthId, 300.0f), end (depthId) } },
        { "let go and grabbed again", [] (ClapEditorEvents& e) { e.gestureBegan (depth); e.valueChanged (depth, 100.0f); },
          [] (ClapEditorEvents& e) { e.gestureEnded (depth); e.gestureBegan (depth); e.valueChanged (depth, 300.0f); },
          { begin (depthId), value (depthId, 100.0f) }, { end (depthId), begin (depthId), value (depthId, 300.0f) } },
        { "held on, no new value", [] (ClapEditorEvents& e) { e.gestureBegan (depth); },
          [] (ClapEditorEvents& e) { e.gestureEnded (depth); e.gestureBegan (depth); },
          { begin (depthId) }, { end (depthId), begin (depthId) } },
        { "a value without a gesture", [] (ClapEditorEvents&) {},
          [] (ClapEditorEvents& e) { e.valueChanged (depth, 200.0f); e.valueChanged (depth, 300.0f); },
          {}, { value (depthId, 300.0f) } },
        { "a click that changed nothing", [] (ClapEditorEvents&) {},
          [] (ClapEditorEvents& e) { e.gestureBegan (depth); e.gestureEnded (depth); }, {}, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto events = makeEvents();
        row.beforeFull (events);

        std::vector<SentEvent> expected = row.sentBefore;

        for (auto i = row.sentBefore.size(); i < ClapEditorEvents::capacity; ++i)
        {
            events.valueChanged (rate, (float) i);
            expected.push_back (value (rateId, (float) i));
        }

        row.afterFull (events);
        expected.insert (expected.end(), row.summary.begin(), row.summary.end());

        HostList host;
        EXPECT_EQ (host.call (events), expected);
        EXPECT_TRUE (host.call (events).empty()) << "sent twice";

        // Caught up, the control's events queue as they happen again.
        events.gestureBegan (depth);
        events.valueChanged (depth, 1000.0f);
        events.gestureEnded (depth);
        const std::vector<SentEvent> afterwards { begin (depthId), value (depthId, 1000.0f), end (depthId) };
        EXPECT_EQ (host.call (events), afterwards);
    }
}

// A host's list may take fewer events than there are: the rest go in the
// next calls, none lost, none twice, in order, a summary's too.
TEST (ClapEditorEvents, WhatTheHostsListRefusesGoesInTheNextCall)
{
    constexpr size_t roomPerCall = 2;
    auto events = makeEvents();
    std::vector<SentEvent> expected { begin (depthId) };
    events.gestureBegan (depth);

    for (size_t i = 1; i < ClapEditorEvents::capacity; ++i)
    {
        events.valueChanged (depth, (float) i);
        expected.push_back (value (depthId, (float) i));
    }

    events.gestureEnded (depth);
    events.gestureBegan (depth);
    events.valueChanged (depth, 5000.0f);
    for (const auto& summed : { end (depthId), begin (depthId), value (depthId, 5000.0f) })
        expected.push_back (summed);

    HostList host (roomPerCall);
    std::vector<SentEvent> received;

    for (size_t call = 0; call <= expected.size() / roomPerCall; ++call)
    {
        const auto sent = host.call (events);
        EXPECT_LE (sent.size(), roomPerCall);
        received.insert (received.end(), sent.begin(), sent.end());
    }

    EXPECT_EQ (received, expected);
}

// The editor and the host's calls on threads of their own, the host slow
// enough now and then for the queue to fill: whatever the timing, each
// control's gestures alternate, a dragged control's values come inside a
// gesture, every control's values come in the order they were made, and
// each ends at the value the user left it at.
TEST (ClapEditorEvents, StaysInOrderWhileTheHostReadsFromAnotherThread)
{
    constexpr int drags = 3000, mostValuesPerDrag = 8, roomMostPerCall = 8;
    constexpr auto hostPause = std::chrono::microseconds (200);
    auto events = makeEvents();
    std::atomic<bool> editing { true };
    float lastDepth = 0.0f, lastRate = 0.0f;
    size_t made = 0;

    std::thread editor ([&] {
        std::mt19937 random (3);

        for (int drag = 0; drag < drags; ++drag)
        {
            const auto values = random() % mostValuesPerDrag;
            events.gestureBegan (depth);

            for (auto count = values; count > 0; --count)
                events.valueChanged (depth, ++lastDepth);

            events.gestureEnded (depth);
            events.valueChanged (rate, ++lastRate);
            made += values + 3;
        }

        editing = false;
    });

    std::vector<SentEvent> received;
    std::mt19937 random (4);

    for (;;)
    {
        const auto stillEditing = editing.load();
        HostList host (1 + random() % roomMostPerCall);
        const auto sent = host.call (events);
        received.insert (received.end(), sent.begin(), sent.end());

        if (! stillEditing && sent.empty())
            break;

        if (random() % 4 == 0)
            std::this_thread::sleep_for (hostPause);
    }

    editor.join();

    std::map<clap_id, bool> open;
    std::map<clap_id, float> latest;

    for (size_t i = 0; i < received.size(); ++i)
    {
        const auto& event = received[i];
        SCOPED_TRACE ("event " + std::to_string (i));

        if (event.what == Sent::value)
        {
            ASSERT_GT (event.value, latest[event.id]) << "a value out of order, or twice";
            ASSERT_EQ (open[event.id], event.id == depthId) << "a value of the dragged control outside a gesture";
            latest[event.id] = event.value;
            continue;
        }

        ASSERT_EQ (event.id, depthId);
        ASSERT_NE (open[event.id], event.what == Sent::begin) << "a gesture begun twice, or ended without a begin";
        open[event.id] = event.what == Sent::begin;
    }

    EXPECT_LT (received.size(), made) << "the queue never filled: the summaries went untried";
    EXPECT_FALSE (open[depthId]);
    EXPECT_EQ (latest[depthId], lastDepth);
    EXPECT_EQ (latest[rateId], lastRate);
}
