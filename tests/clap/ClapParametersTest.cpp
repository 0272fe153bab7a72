#include "clap/ClapParameters.h"
#include "processor/ParameterIds.h"
#include "processor/VortellineAudioProcessor.h"

#include <gtest/gtest.h>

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
        return type == other.type && id == other.id && juce::exactlyEqual (value, other.value);
    }
};

// A host that counts the flushes it is asked for and keeps what the
// plug-in reports.
class RecordingHost
{
public:
    RecordingHost()
    {
        host.host_data = this;
        host.get_extension = [] (const clap_host_t*, const char* id) -> const void*
        {
            return std::string_view (id) == CLAP_EXT_PARAMS ? &hostParams : nullptr;
        };
        out.ctx = this;
        out.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event)
        {
            auto& self = *static_cast<RecordingHost*> (list->ctx);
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

    std::vector<ReportedEvent> collect (ClapParameters& parameters)
    {
        reported.clear();
        parameters.reportEditorChanges (out);
        return reported;
    }

    clap_host_t host {};
    clap_output_events_t out {};
    std::vector<ReportedEvent> reported;
    static inline int flushesRequested = 0;

private:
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
    event.note_id = event.port_index = event.channel = event.key = -1;
    event.value = value;
    return event;
}

constexpr clap_id rateId = 2626, colorId = 66825, bypassId = 0x62797073;

class ClapParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingHost::flushesRequested = 0;
        parameters.useHostExtensions();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor.getParameterState().getParameter (id);
    }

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
    const std::vector<ReportedEvent> expected {
        { CLAP_EVENT_PARAM_GESTURE_BEGIN, rateId, 0.0 },
        { CLAP_EVENT_PARAM_VALUE, rateId, (double) rate.convertFrom0to1 (rate.getValue()) },
        { CLAP_EVENT_PARAM_GESTURE_END, rateId, 0.0 },
    };
    EXPECT_EQ (recorder.collect (parameters), expected);
    EXPECT_TRUE (recorder.collect (parameters).empty()) << "reported twice";
}

// The footswitch is the bypass: the host hears of it under the bypass's ID.
TEST_F (ClapParametersTest, TheFootswitchReachesTheHostAsTheBypass)
{
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);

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
        const ClapParameters::ScopedSilence restoring;
        parameter (colorParamId).setValueNotifyingHost (1.0f);
        processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    }

    EXPECT_EQ (RecordingHost::flushesRequested, 0);
    EXPECT_TRUE (recorder.collect (parameters).empty());
}
