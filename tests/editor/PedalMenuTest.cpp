/*
 * Checks the pedal's popup menu by building it afresh, reading its item texts and ticks, and
 * running its items as a click would. The fixture opens an editor and hands it a resizer first,
 * because the Size submenu is offered once there is a way to ask the host. Preset tests push the
 * controls off the preset, attach a gesture counter, choose the item, then read the processor's
 * values, the counts and the new tick. The counter has to be attached after any setup change, or
 * that change would be counted too.
 */
#include "PedalMenuFixture.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"

namespace
{
// Ties a parameter id to the preset member holding its plain value, so that one loop can compare
// preset.*column.value for each knob.
struct PresetColumn
{
    // Held by reference, so the id strings have to outlive the table.
    const juce::String& id;
    float FactoryPreset::* value;
};

// The colour switch is missing because its preset member is a bool, which the tests map to 0 or 1
// themselves.
const PresetColumn knobColumns[] {
    { rateParamId, &FactoryPreset::rateHz },
    { phaserDepthParamId, &FactoryPreset::phaserDepthHz },
    { chorusDepthParamId, &FactoryPreset::chorusDepthSeconds },
};

// Counts every parameter's gestures.
struct ParameterGestureCounts : public juce::AudioProcessorParameter::Listener
{
    explicit ParameterGestureCounts (VortellineAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    // The processor outlives the counter, and a new counter is made for each preset, so one left
    // registered would be called after its destruction.
    ~ParameterGestureCounts() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int, float) override {}
    // The conditional picks one of the two maps by reference, and operator[] makes a zero entry
    // before the increment. Both maps therefore stay empty until a first gesture arrives.
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }

    // A lookup inserts a zero for an index not seen yet, so test the maps for emptiness before
    // calling this or endsOf.
    int beginsOf (const juce::String& id) { return begins[parameterOf (processor, id).getParameterIndex()]; }
    int endsOf (const juce::String& id) { return ends[parameterOf (processor, id).getParameterIndex()]; }

    VortellineAudioProcessor& processor;
    std::map<int, int> begins, ends;
};

struct PedalMenuFixture : public EditorFixture
{
    void SetUp() override
    {
        editor = openEditor();
        editor->setHostViewResizer (&resizer);
    }

    // Every control away from the preset's value.
    void setAwayFrom (const FactoryPreset& preset)
    {
        // Each control gets a fixed value, or a second one if the preset already holds the first:
        // a rate of 1 gives 2, any other rate gives 1. Choosing the preset then has to move all
        // four.
        setPlainValue (processor, rateParamId, juce::exactlyEqual (preset.rateHz, 1.0f) ? 2.0f : 1.0f);
        setPlainValue (processor, phaserDepthParamId, juce::exactlyEqual (preset.phaserDepthHz, 1000.0f) ? 900.0f : 1000.0f);
        setPlainValue (processor, chorusDepthParamId, juce::exactlyEqual (preset.chorusDepthSeconds, 0.01f) ? 0.02f : 0.01f);
        setPlainValue (processor, colorParamId, preset.color ? 0.0f : 1.0f);
    }

    // Declared before the editor so that it is destroyed after it, as the editor was given its
    // address.
    RecordingResizer resizer;
    std::unique_ptr<VortellineAudioProcessorEditor> editor;
};
} // namespace

TEST_F (PedalMenuFixture, OffersTheSizesWithTheDefaultMarkedAndTheShownOneTicked)
{
    const auto menu = editor->createPedalMenu();
    EXPECT_EQ (itemTexts (menu), juce::StringArray ({ "Size", "Presets" }));

    const auto* sizes = subMenuOf (menu, "Size");
    ASSERT_NE (sizes, nullptr);
    EXPECT_EQ (itemTexts (*sizes), juce::StringArray ({ "75 %", "100 % (default)", "125 %", "150 %", "200 %" }));
    EXPECT_EQ (tickedIn (menu, "Size"), juce::StringArray ("100 % (default)"));

    // A size no item stands for, as a host that ignores the fixed size may set.
    editor->setSize (500, 500);
    // The menu is built again because the ticks belong to the moment it was made.
    EXPECT_TRUE (tickedIn (editor->createPedalMenu(), "Size").isEmpty());
}

TEST_F (PedalMenuFixture, OffersTheFactoryPresetsAndTicksTheOneTheControlsHold)
{
    juce::StringArray names;

    for (const auto& preset : FactoryPresets::all())
        names.add (preset.name);

    // The submenu belongs to the temporary menu, which lives until the end of this full
    // expression, so its texts are copied out in time.
    EXPECT_EQ (itemTexts (*subMenuOf (editor->createPedalMenu(), "Presets")), names);
    EXPECT_TRUE (tickedIn (editor->createPedalMenu(), "Presets").isEmpty()) << "the defaults are no preset";

    // Needs at least four factory presets. The values are set directly, not through the menu, so
    // the tick has to come from comparing the controls.
    const auto& preset = FactoryPresets::all()[3];
    setPlainValue (processor, rateParamId, preset.rateHz);
    setPlainValue (processor, phaserDepthParamId, preset.phaserDepthHz);
    setPlainValue (processor, chorusDepthParamId, preset.chorusDepthSeconds);
    setPlainValue (processor, colorParamId, preset.color ? 1.0f : 0.0f);
    EXPECT_EQ (tickedIn (editor->createPedalMenu(), "Presets"), juce::StringArray (preset.name));

    // One control that is 1 Hz off is enough to lose the tick.
    setPlainValue (processor, phaserDepthParamId, preset.phaserDepthHz + 1.0f);
    EXPECT_TRUE (tickedIn (editor->createPedalMenu(), "Presets").isEmpty());
}

TEST_F (PedalMenuFixture, APresetMovesEachControlToItsValueAsOneGestureOfItsOwn)
{
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        setAwayFrom (preset);
        // Made after setAwayFrom, whose own changes must not count.
        ParameterGestureCounts gestures (processor);

        choose (*editor, "Presets", preset.name);

        for (const auto& column : knobColumns)
        {
            // Compared without a tolerance: the value has to come back from the parameter exactly
            // as the preset states it.
            EXPECT_EQ (plainValueOf (processor, column.id), preset.*column.value) << column.id;
            EXPECT_EQ (gestures.beginsOf (column.id), 1) << column.id;
            EXPECT_EQ (gestures.endsOf (column.id), 1) << column.id;
        }

        EXPECT_EQ (plainValueOf (processor, colorParamId), preset.color ? 1.0f : 0.0f);
        EXPECT_EQ (gestures.beginsOf (colorParamId), 1);
        EXPECT_EQ (gestures.endsOf (colorParamId), 1);
        EXPECT_FALSE (processor.getBypassParameter()->get()) << "a preset leaves the footswitch alone";
        EXPECT_EQ (tickedIn (editor->createPedalMenu(), "Presets"), juce::StringArray (preset.name));
    }
}

TEST_F (PedalMenuFixture, AControlAlreadyAtThePresetsValueReportsNoGesture)
{
    const auto& preset = FactoryPresets::all().front();
    choose (*editor, "Presets", preset.name);
    // The first choice has brought the controls to the preset; counting starts here, so that just
    // the repeated choice is seen.
    ParameterGestureCounts gestures (processor);

    choose (*editor, "Presets", preset.name);

    EXPECT_TRUE (gestures.begins.empty());
    EXPECT_TRUE (gestures.ends.empty());
}
