#include "clap/ClapParameters.h"
#include "processor/ParameterIds.h"
#include "processor/VortellineAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

namespace
{
struct ReportedEvent
{
    uint16_t type;
    clap_id id;
    double value;

    bool operator== (const ReportedEvent& other) const
    {
        // Values are compared exactly, so an expected value must come from the same float
        // conversion as the reported one.
        return type == other.type && id == other.id && juce::exactlyEqual (value, other.value);
    }

    friend std::ostream& operator<< (std::ostream& stream, const ReportedEvent& event)
    {
        const auto* what = event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin"
                         : event.type == CLAP_EVENT_PARAM_GESTURE_END   ? "end"
                                                                        : "value";
        stream << what << " " << event.id;
        return event.type == CLAP_EVENT_PARAM_VALUE ? stream << " " << event.value : stream;
    }
};

// A host that counts the flushes it is asked for and keeps what the
// plug-in reports.
class RecordingHost
{
public:
    RecordingHost()
    {
        // host_data and ctx point back to this object, so it must stay where it was built: a
        // copy's callbacks would still record into the original.
        host.host_data = this;
        host.get_extension = [] (const clap_host_t*, const char* id) -> const void*
        {
            // Only the params extension is offered; a request for another gets null, as from a
            // host without it.
            return std::string_view (id) == CLAP_EXT_PARAMS ? &hostParams : nullptr;
        };
        out.ctx = this;
        out.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event)
        {
            auto& self = *static_cast<RecordingHost*> (list->ctx);
            // Value and gesture events have different layouts, so the type decides the cast.
            // Whatever is not a value is read as a gesture.
            const auto value = event->type == CLAP_EVENT_PARAM_VALUE
                                 ? reinterpret_cast<const clap_event_param_value_t*> (event)->value
                                 : 0.0;
            const auto id = event->type == CLAP_EVENT_PARAM_VALUE
                              ? reinterpret_cast<const clap_event_param_value_t*> (event)->param_id
                              : reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id;
            self.reported.push_back ({ event->type, id, value });
            return true;
        };
    }

    // What one process or flush call hands the host; the allocations it made
    // go into allocationsWhileReporting.
    std::vector<ReportedEvent> collect (ClapParameters& parameters)
    {
        reported.clear();
        reported.reserve (roomForOneCall);
        const AllocationCounter counter;
        parameters.reportEditorChanges (out);
        allocationsWhileReporting = counter.count();
        return reported;
    }

    static constexpr size_t roomForOneCall = 64;
    size_t allocationsWhileReporting = 0;

    clap_host_t host {};
    clap_output_events_t out {};
    std::vector<ReportedEvent> reported;
    static inline int flushesRequested = 0;

private:
    // Only the third callback, the flush request, does anything.
    static inline const clap_host_params_t hostParams {
        [] (const clap_host_t*, clap_param_rescan_flags) {},
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t*) { ++flushesRequested; },
    };
};

clap_event_param_value_t valueEvent (clap_id id, double value)
{
    clap_event_param_value_t event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    // In CLAP, -1 leaves note, port, channel and key unspecified, so the value is meant for the
    // parameter as a whole.
    event.note_id = event.port_index = event.channel = event.key = -1;
    event.value = value;
    return event;
}

constexpr clap_id rateId = 2626, phaserDepthId = 2548, chorusDepthId = 2145, colorId = 66825, bypassId = 0x62797073;

const std::map<juce::String, clap_id> publishedIds {
    { rateParamId, rateId }, { phaserDepthParamId, phaserDepthId }, { chorusDepthParamId, chorusDepthId },
    { colorParamId, colorId }, { bypassParamId, bypassId },
};

// What the user does to a control in the editor.
struct Touch
{
    enum Move { grab, turn, letGo };

    Move move;
    const juce::String& parameterId;
    float value = 0.0f;
};

// The touches between two process or flush calls.
using Block = std::vector<Touch>;

juce::RangedAudioParameter& parameterOf (VortellineAudioProcessor& processor, const juce::String& id)
{
    if (id == bypassParamId)
        return *processor.getBypassParameter();

    return *processor.getParameterState().getParameter (id);
}

// Does the touch as the editor's controls do, and gives the event the host
// is to receive for it, with the value get_value() reads afterwards.
ReportedEvent perform (const Touch& touch, VortellineAudioProcessor& processor, const ClapParameters& parameters)
{
    auto& parameter = parameterOf (processor, touch.parameterId);
    const auto id = publishedIds.at (touch.parameterId);

    switch (touch.move)
    {
        case Touch::grab:
            parameter.beginChangeGesture();
            return { CLAP_EVENT_PARAM_GESTURE_BEGIN, id, 0.0 };

        case Touch::letGo:
            parameter.endChangeGesture();
            return { CLAP_EVENT_PARAM_GESTURE_END, id, 0.0 };

        case Touch::turn:
            break;
    }

    parameter.setValueNotifyingHost (parameter.convertTo0to1 (touch.value));
    double value = 0.0;
    EXPECT_TRUE (parameters.getValue (id, value));
    return { CLAP_EVENT_PARAM_VALUE, id, value };
}

class ClapParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is static and would otherwise carry over from an earlier test in the same
        // process.
        RecordingHost::flushesRequested = 0;
        parameters.useHostExtensions();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // The ID must exist: getParameter() gives null for an unknown one.
        return *processor.getParameterState().getParameter (id);
    }

    // The order matters: parameters is built from the other two, so it comes last and is destroyed
    // first.
    VortellineAudioProcessor processor;
    RecordingHost recorder;
    ClapParameters parameters { processor, recorder.host };
};
} // namespace

// A knob turned in the editor reaches the host as the gesture around the
// new value, in plain units, once, with a flush asked for in between.
TEST_F (ClapParametersTest, EditorChangesReachTheHostOnceWithTheirGestures)
{
    auto& rate = parameter (rateParamId);
    rate.beginChangeGesture();
    rate.setValueNotifyingHost (rate.convertTo0to1 (2.5f));
    rate.endChangeGesture();

    EXPECT_GT (RecordingHost::flushesRequested, 0);
    // The expected value is read back from the parameter, since 2.5 may not survive the trip
    // through the 0 to 1 range exactly.
    const std::vector<ReportedEvent> expected {
        { CLAP_EVENT_PARAM_GESTURE_BEGIN, rateId, 0.0 },
        { CLAP_EVENT_PARAM_VALUE, rateId, (double) rate.convertFrom0to1 (rate.getValue()) },
        { CLAP_EVENT_PARAM_GESTURE_END, rateId, 0.0 },
    };
    EXPECT_EQ (recorder.collect (parameters), expected);
    EXPECT_TRUE (recorder.collect (parameters).empty()) << "reported twice";
}

// Hosts that record automation by gesture need the events in the order the
// user made them: a control let go and grabbed again between two calls is
// two gestures, and two controls moved at once keep their interleaving.
TEST_F (ClapParametersTest, EditorEventsReachTheHostInTheOrderTheyHappened)
{
    constexpr auto grab = Touch::grab, turn = Touch::turn, letGo = Touch::letGo;
    const auto& depth = phaserDepthParamId;
    const auto& chorus = chorusDepthParamId;

    const std::pair<const char*, std::vector<Block>> sequences[] {
        { "let go and grabbed again within one call",
          { { { grab, depth }, { turn, depth, 300.0f }, { letGo, depth }, { grab, depth }, { turn, depth, 400.0f } },
            { { turn, depth, 500.0f }, { letGo, depth } } } },
        { "let go and grabbed again in consecutive calls",
          { { { grab, depth }, { turn, depth, 300.0f } },
            { { letGo, depth } },
            { { grab, depth }, { turn, depth, 400.0f }, { letGo, depth } } } },
        { "values without a gesture", { { { turn, rateParamId, 2.5f } }, { { turn, bypassParamId, 1.0f } } } },
        { "two controls interleaved",
          { { { grab, depth }, { grab, chorus }, { turn, depth, 300.0f }, { turn, chorus, 0.02f }, { letGo, depth },
              { turn, chorus, 0.03f }, { letGo, chorus } } } },
    };

    for (const auto& [name, blocks] : sequences)
    {
        SCOPED_TRACE (name);
        VortellineAudioProcessor freshProcessor;
        ClapParameters freshParameters { freshProcessor, recorder.host };
        freshParameters.useHostExtensions();

        for (size_t call = 0; call < blocks.size(); ++call)
        {
            SCOPED_TRACE ("call " + std::to_string (call + 1));
            std::vector<ReportedEvent> expected;

            for (const auto& touch : blocks[call])
                expected.push_back (perform (touch, freshProcessor, freshParameters));

            EXPECT_EQ (recorder.collect (freshParameters), expected);

            if (AllocationCounter::countsAnything())
            {
                EXPECT_EQ (recorder.allocationsWhileReporting, 0u);
            }
        }
    }
}

// The footswitch is the bypass: the host hears of it under the bypass's ID.
TEST_F (ClapParametersTest, TheFootswitchReachesTheHostAsTheBypass)
{
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);

    // No gesture was begun or ended here, so the value event stands alone.
    const std::vector<ReportedEvent> expected { { CLAP_EVENT_PARAM_VALUE, bypassId, 1.0 } };
    EXPECT_EQ (recorder.collect (parameters), expected);
}

// What the host sets is the host's already: applied, and not sent back as
// if the user had done it.
TEST_F (ClapParametersTest, HostValuesAreAppliedWithoutEcho)
{
    const struct
    {
        clap_id id;
        double value;
        const juce::String& parameterId;
    } rows[] { { rateId, 6.0, rateParamId }, { colorId, 1.0, colorParamId } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameterId);
        const auto event = valueEvent (row.id, row.value);
        parameters.apply (event.header);

        auto& changed = parameter (row.parameterId);
        // The event carries plain units and the parameter keeps 0 to 1, so the stored value is
        // converted back: a rate sent as 6.0 must read 6.0.
        EXPECT_FLOAT_EQ (changed.convertFrom0to1 (changed.getValue()), (float) row.value);
    }

    EXPECT_EQ (RecordingHost::flushesRequested, 0);
    EXPECT_TRUE (recorder.collect (parameters).empty());
}

// A restored state sets every parameter: the host restored them, so none
// is reported back as the user's change.
TEST_F (ClapParametersTest, ChangesUnderASilenceAreNotReported)
{
    {
        // The checks stand outside this scope, so they would also catch changes that were merely
        // held back until the silence ended.
        const ClapParameters::ScopedSilence restoring;
        parameter (colorParamId).setValueNotifyingHost (1.0f);
        processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    }

    EXPECT_EQ (RecordingHost::flushesRequested, 0);
    EXPECT_TRUE (recorder.collect (parameters).empty());
}
