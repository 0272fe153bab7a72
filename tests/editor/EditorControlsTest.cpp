/*
 * Drives the pedal's editor with made-up mouse, wheel and key events and checks parameter values,
 * host gestures, texts and rendered pixels. The fixture opens a new editor on its own processor
 * for each test, and the tests find controls by their position on the panel. Events go straight to
 * the component, and the outcome is read back right after, from the parameter or a new snapshot.
 * Cases in one table share the editor and processor, so values carry over from one case to the
 * next unless the loop sets them.
 */
#include "EditorFixture.h"
#include "editor/PedalKnob.h"
#include "editor/PedalSwitch.h"
#include "editor/ValueEntry.h"
#include "editor/ValueReadout.h"
#include "processor/ParameterIds.h"

#include <cstring>

namespace
{
// In editor coordinates. A point must fall on its control for getComponentAt() to find it; the
// LED's is only read as a pixel.
const juce::Point<int> ratePoint { 342, 113 };
const juce::Point<int> phaserDepthPoint { 92, 165 };
const juce::Point<int> chorusDepthPoint { 99, 262 };
const juce::Point<int> colorPoint { 170, 350 };
const juce::Point<int> footswitchPoint { 301, 333 };
const juce::Point<int> ledCentre { 301, 273 };

const juce::ModifierKeys noButtons;
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys leftButtonWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// Counts a parameter's gestures, including a parameter the processor does
// not list (the bypass), which only its own listeners hear about.
class ParameterGestures : public juce::AudioProcessorParameter::Listener
{
public:
    // Listens for exactly its own lifetime, so a counter made inside a loop starts each case at
    // zero. The parameter must outlive it.
    explicit ParameterGestures (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterGestures() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

struct ControlFixture : public EditorFixture
{
    void SetUp() override
    {
        editor = openEditor();
        // A fatal failure in SetUp() keeps the test body from running, so the tests use the editor
        // without checking it.
        ASSERT_NE (editor, nullptr);
    }

    template <typename Control>
    Control& controlAt (juce::Point<int> point)
    {
        auto* control = dynamic_cast<Control*> (editor->getComponentAt (point));
        EXPECT_NE (control, nullptr) << point.toString();
        return *control;
    }

    // The readout and the entry are found by ID because getComponentAt() passes over hidden
    // components, and both are hidden much of the time.
    ValueReadout& readout() { return *dynamic_cast<ValueReadout*> (editor->findChildWithID ("valueReadout")); }
    ValueEntry& entry() { return *dynamic_cast<ValueEntry*> (editor->findChildWithID ("valueEntry")); }

    juce::AudioProcessorParameter& bypass() { return *processor.getBypassParameter(); }

    // Takes a new snapshot on each call, so it shows the state at that moment.
    juce::Colour ledColour() { return render (*editor).getPixelAt (ledCentre.x, ledCentre.y); }

    void runMenuItem (juce::Component& control, const juce::String& itemText)
    {
        // The menu is built but never shown; the item's action is called directly. The text must
        // match exactly, and a missing item fails the test without running anything.
        auto menu = editor->createContextMenu (control);

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().text == itemText)
                return items.getItem().action();

        ADD_FAILURE() << "no item " << itemText;
    }

    void typeIntoEntry (const juce::String& text)
    {
        // Setting the text sends no notification; the Return key is what submits it.
        entry().setText (text, juce::dontSendNotification);
        entry().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    static void drag (juce::Component& knob, std::initializer_list<std::pair<float, juce::ModifierKeys>> moves)
    {
        const juce::Point<float> start { 38.0f, 38.0f };
        auto position = start;
        knob.mouseDown (mouseEventAt (knob, start));

        for (const auto& [upward, modifiers] : moves)
        {
            // Moves add up, and y grows downwards, so a positive move turns the knob up: two moves
            // of 25 from y = 38 go to 13 and then -12.
            position.y -= upward;
            knob.mouseDrag (mouseEventAt (knob, position, 1, modifiers));
        }

        knob.mouseUp (mouseEventAt (knob, position, 1, noButtons));
    }

    // Declared here while the processor sits in the base, so the editor is destroyed first and
    // never outlives the processor it belongs to.
    std::unique_ptr<VortellineAudioProcessorEditor> editor;
};

// The engine's output for a block, given the pedal engaged or not.
juce::AudioBuffer<float> processedNoise (VortellineAudioProcessor& processor)
{
    juce::AudioBuffer<float> block (2, 256);
    // The fixed seed and the channel-by-channel fill make the block repeatable; a caller that
    // fills a buffer the same way gets the identical input. Samples run from -0.5 to just under
    // 0.5.
    juce::Random random (7);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, random.nextFloat() - 0.5f);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    return block;
}
} // namespace

TEST_F (ControlFixture, FootswitchTogglesTheBypassAsOneGestureAndTheLedFollows)
{
    ParameterGestures gestures (bypass());
    // The bypass starts at 0, the pedal engaged, so this first colour is the lit reference for the
    // rest of the test.
    const auto lit = ledColour();
    EXPECT_GT (lit.getRed(), 200) << lit.toDisplayString (true);

    clickAt (*editor, footswitchPoint);
    EXPECT_EQ (bypass().getValue(), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    const auto dark = ledColour();
    EXPECT_LT (dark.getRed(), 120) << dark.toDisplayString (true);
    // Measured against the lit colour too, so a change of hue without real dimming does not pass.
    EXPECT_LT (dark.getBrightness(), lit.getBrightness() * 0.6f);

    clickAt (*editor, footswitchPoint);
    EXPECT_EQ (bypass().getValue(), 0.0f);
    EXPECT_EQ (ledColour(), lit);
}

TEST_F (ControlFixture, HostChangesOfTheBypassMoveTheLed)
{
    const auto lit = ledColour();

    // Changed through the parameter, not the footswitch, so the switch and the LED have to learn
    // of it by listening.
    bypass().setValueNotifyingHost (1.0f);
    EXPECT_TRUE (controlAt<PedalSwitch> (footswitchPoint).getToggleState());
    EXPECT_NE (ledColour(), lit);

    bypass().setValueNotifyingHost (0.0f);
    EXPECT_EQ (ledColour(), lit);
}

TEST_F (ControlFixture, TheDarkLedBlendsIntoThePanelAroundIt)
{
    const auto engaged = render (*editor);
    bypass().setValueNotifyingHost (1.0f);
    // The four points compared below lie about 36 to 47 pixels from the LED's centre.
    const auto bypassed = render (*editor);

    // Outside the glow the two pictures are the same panel, to within the
    // rounding of drawing it twice.
    for (const auto point : { juce::Point<int> { 262, 250 }, { 340, 300 }, { 301, 236 }, { 265, 273 } })
    {
        const auto a = engaged.getPixelAt (point.x, point.y), b = bypassed.getPixelAt (point.x, point.y);
        EXPECT_NEAR (a.getRed(), b.getRed(), 2) << point.toString();
        EXPECT_NEAR (a.getGreen(), b.getGreen(), 2) << point.toString();
        EXPECT_NEAR (a.getBlue(), b.getBlue(), 2) << point.toString();
    }
}

TEST_F (ControlFixture, FootswitchBypassedPassesTheInputUnchanged)
{
    // Preparation has to come before processBlock(), and its block size matches the 256 samples of
    // the buffers used here.
    processor.prepareToPlay (48000.0, 256);
    clickAt (*editor, footswitchPoint);

    juce::AudioBuffer<float> input (2, 256);
    // Same seed and fill order as processedNoise(), so this is its input. The copy is needed
    // because processBlock() writes its output over the buffer it is given.
    juce::Random random (7);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (channel, i, random.nextFloat() - 0.5f);

    const auto output = processedNoise (processor);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (output.getReadPointer (channel), input.getReadPointer (channel), sizeof (float) * 256), 0);

    // The counter-check: engaged, the same noise must come out changed, or the comparison above
    // would also pass with an engine that does nothing.
    clickAt (*editor, footswitchPoint);
    const auto engaged = processedNoise (processor);
    EXPECT_NE (std::memcmp (engaged.getReadPointer (0), input.getReadPointer (0), sizeof (float) * 256), 0);
}

TEST_F (ControlFixture, ReadoutShowsTheValueBesideTheControlUnderThePointer)
{
    struct Case { juce::Point<int> point; juce::String id; float plain; const char* text; };
    // The values are in the parameter's own units, the texts in those shown: a chorus depth of
    // 0.005 is in seconds and reads as 5.0 ms.
    const Case cases[] {
        { ratePoint, rateParamId, 0.35f, "0.35 Hz" },
        { phaserDepthPoint, phaserDepthParamId, 1200.0f, "1200 Hz" },
        { chorusDepthPoint, chorusDepthParamId, 0.005f, "5.0 ms" },
        { colorPoint, colorParamId, 1.0f, "Color on" },
        { footswitchPoint, bypassParamId, 0.0f, "Bypass off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);

        // The bypass is left at its initial 0, which is what its row expects.
        if (c.id != bypassParamId)
            setPlainValue (processor, c.id, c.plain);

        auto* control = editor->getComponentAt (c.point);
        ASSERT_NE (control, nullptr);
        // Checked in each round, so it also shows that leaving the previous control hid the
        // readout.
        EXPECT_FALSE (readout().isVisible());

        control->mouseEnter (mouseEventAt (*control, { 5.0f, 5.0f }, 1, noButtons));
        EXPECT_TRUE (readout().isVisible());
        EXPECT_EQ (readout().getText(), c.text);
        // The readout has to find room beside the control, without covering it or running over the
        // editor's edge, wherever the control sits.
        EXPECT_FALSE (readout().getBounds().intersects (control->getBounds()));
        EXPECT_TRUE (editor->getLocalBounds().contains (readout().getBounds()));

        control->mouseExit (mouseEventAt (*control, { 5.0f, 5.0f }, 1, noButtons));
        EXPECT_FALSE (readout().isVisible());
    }
}

TEST_F (ControlFixture, ReadoutFollowsTheValueWhileTheKnobTurnsAndChangesFromTheHost)
{
    auto& knob = controlAt<PedalKnob> (phaserDepthPoint);
    setPlainValue (processor, phaserDepthParamId, 500.0f);
    knob.mouseEnter (mouseEventAt (knob, { 5.0f, 5.0f }, 1, noButtons));

    knob.mouseDown (mouseEventAt (knob, { 38.0f, 38.0f }));
    // 25 pixels up are a tenth of the knob's 250-pixel travel, so a tenth of 2000 Hz: 500 becomes
    // 700.
    knob.mouseDrag (mouseEventAt (knob, { 38.0f, 13.0f }));
    EXPECT_EQ (readout().getText(), "700 Hz");
    knob.mouseUp (mouseEventAt (knob, { 38.0f, 13.0f }, 1, noButtons));

    // The mouse button is up but the pointer has not left the knob, so the readout still has to
    // follow a change from outside.
    setPlainValue (processor, phaserDepthParamId, 1500.0f);
    EXPECT_EQ (readout().getText(), "1500 Hz");

    auto& colorSwitch = controlAt<PedalSwitch> (colorPoint);
    // The knob gets no mouseExit() first, so the readout must go over to the control entered last.
    colorSwitch.mouseEnter (mouseEventAt (colorSwitch, { 5.0f, 5.0f }, 1, noButtons));
    setPlainValue (processor, colorParamId, 1.0f);
    EXPECT_EQ (readout().getText(), "Color on");
}

TEST_F (ControlFixture, ShiftDragTurnsATenthAsFarWithoutAJumpWhenShiftChanges)
{
    struct Case { const char* name; std::initializer_list<std::pair<float, juce::ModifierKeys>> moves; float expected; };
    // With Shift, 50 pixels count as 5, which is 40 Hz: 500 becomes 540. In the mixed cases one
    // half adds 200 Hz and the other 20, giving 720 in either order. Rescaling the whole distance
    // since the press when Shift changes would end at 540 or 900 instead.
    const Case cases[] {
        // A full turn is 250 pixels: 50 pixels are a fifth of 2000 Hz.
        { "plain", { { 25.0f, leftButton }, { 25.0f, leftButton } }, 900.0f },
        { "with Shift", { { 25.0f, leftButtonWithShift }, { 25.0f, leftButtonWithShift } }, 540.0f },
        { "Shift pressed halfway", { { 25.0f, leftButton }, { 25.0f, leftButtonWithShift } }, 720.0f },
        { "Shift released halfway", { { 25.0f, leftButtonWithShift }, { 25.0f, leftButton } }, 720.0f },
    };

    auto& knob = controlAt<PedalKnob> (phaserDepthPoint);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setPlainValue (processor, phaserDepthParamId, 500.0f);
        // Made after the value is set back to 500, so it counts the drag alone.
        ParameterGestures gestures (parameterOf (processor, phaserDepthParamId));

        drag (knob, c.moves);

        EXPECT_EQ (plainValueOf (processor, phaserDepthParamId), c.expected);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

TEST_F (ControlFixture, WheelStepsAKnobAsOneGesture)
{
    auto& knob = controlAt<PedalKnob> (chorusDepthPoint);
    ParameterGestures gestures (parameterOf (processor, chorusDepthParamId));
    juce::MouseWheelDetails wheel {};
    // Only the direction is fixed here: a positive delta must raise the depth above its initial
    // 0.005 s, by whatever step.
    wheel.deltaY = 0.25f;

    knob.mouseWheelMove (mouseEventAt (knob, { 38.0f, 38.0f }, 1, noButtons), wheel);

    EXPECT_GT (plainValueOf (processor, chorusDepthParamId), 0.005f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (ControlFixture, ArrowAndPageKeysStepAlongTheKnobsTravel)
{
    struct Case { int key; float expected; };
    // The chorus depth knob is linear over 0 to 0.04 s: an arrow moves it
    // a hundredth of that, a page a tenth, and it stops at its ends.
    const Case cases[] {
        { juce::KeyPress::upKey, 0.0054f },
        { juce::KeyPress::rightKey, 0.0058f },
        { juce::KeyPress::downKey, 0.0054f },
        { juce::KeyPress::leftKey, 0.005f },
        { juce::KeyPress::pageUpKey, 0.009f },
        { juce::KeyPress::pageDownKey, 0.005f },
        { juce::KeyPress::pageDownKey, 0.001f },
        { juce::KeyPress::pageDownKey, 0.0f },
        { juce::KeyPress::downKey, 0.0f },
    };

    auto& knob = controlAt<PedalKnob> (chorusDepthPoint);
    ParameterGestures gestures (parameterOf (processor, chorusDepthParamId));

    for (const auto& c : cases)
    {
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (c.key)));
        EXPECT_NEAR (plainValueOf (processor, chorusDepthParamId), c.expected, 1.0e-7f) << c.key;
    }

    // Nine keys but eight gestures: the last one finds the knob already at 0 and changes nothing,
    // so it opens no gesture, though the key still counts as handled.
    EXPECT_EQ (gestures.begins, 8);
    EXPECT_EQ (gestures.ends, gestures.begins);
    // Keys the knob does not use, an arrow with Ctrl among them, must return false so that they
    // can travel on to a parent component.
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (ControlFixture, SpaceFlipsASwitchAsOneGesture)
{
    auto& colorSwitch = controlAt<PedalSwitch> (colorPoint);
    GestureCounter gestures;
    processor.addListener (&gestures);

    EXPECT_TRUE (colorSwitch.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (plainValueOf (processor, colorParamId), 1.0f);
    EXPECT_TRUE (colorSwitch.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (plainValueOf (processor, colorParamId), 0.0f);
    // Gestures are counted by parameter index, and 3 is the one under which the processor reports
    // the color switch.
    EXPECT_EQ (gestures.begins[3], 2);
    EXPECT_EQ (gestures.ends[3], 2);

    // The counter is a local, so it has to leave the processor's listener list before it goes out
    // of scope.
    processor.removeListener (&gestures);

    // The processor does not list the bypass, so the footswitch is judged by the parameter's value
    // and not by this counter.
    auto& footswitch = controlAt<PedalSwitch> (footswitchPoint);
    EXPECT_TRUE (footswitch.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (bypass().getValue(), 1.0f);
}

TEST_F (ControlFixture, RightClickAsksForTheMenuAndChangesNothing)
{
    for (const auto point : { phaserDepthPoint, colorPoint, footswitchPoint })
    {
        SCOPED_TRACE (point.toString());
        auto* control = editor->getComponentAt (point);
        int requests = 0;

        // Replacing the callback counts the requests and keeps a real menu from opening during the
        // test.
        if (auto* knob = dynamic_cast<PedalKnob*> (control))
            knob->onContextMenuRequest = [&requests] { ++requests; };
        else if (auto* pedalSwitch = dynamic_cast<PedalSwitch*> (control))
            pedalSwitch->onContextMenuRequest = [&requests] { ++requests; };
        else
            FAIL() << "no control";

        GestureCounter gestures;
        processor.addListener (&gestures);
        const auto before = render (*editor);

        // A press, an 18-pixel drag, a release and a double click, all with the right button:
        // together they must ask for the menu once and begin no gesture.
        control->mouseDown (mouseEventAt (*control, { 10.0f, 20.0f }, 1, rightButton));
        control->mouseDrag (mouseEventAt (*control, { 10.0f, 2.0f }, 1, rightButton));
        control->mouseUp (mouseEventAt (*control, { 10.0f, 2.0f }, 1, rightButton));
        control->mouseDoubleClick (mouseEventAt (*control, { 10.0f, 2.0f }, 2, rightButton));

        processor.removeListener (&gestures);
        EXPECT_EQ (requests, 1);
        EXPECT_TRUE (gestures.begins.empty());
        EXPECT_EQ (bypass().getValue(), 0.0f);
        // These are the values the pedal opens with; nothing in this test sets them.
        EXPECT_EQ (plainValueOf (processor, phaserDepthParamId), 2000.0f);
        EXPECT_EQ (plainValueOf (processor, colorParamId), 0.0f);
    }
}

TEST_F (ControlFixture, MenuWithoutAHostMenuOffersTheTwoItemsOfThePedal)
{
    for (const auto point : { ratePoint, colorPoint, footswitchPoint })
    {
        auto menu = editor->createContextMenu (*editor->getComponentAt (point));
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            texts.add (items.getItem().text);

        // Comparing whole arrays fixes the order of the items and rules out extra ones.
        EXPECT_EQ (texts, juce::StringArray ({ "Type a value...", "Reset to default" })) << point.toString();
    }
}

TEST_F (ControlFixture, TypedValueInTheUnitsShownMovesTheControlAsOneGesture)
{
    struct Case { juce::Point<int> point; juce::String id; const char* shown; const char* typed; float expected; };
    // A bare number is read in the unit shown, so 12.5 for the chorus depth means 12.5 ms, stored
    // as 0.0125 s. The next row expects that value as its starting text, so the order matters; its
    // 90 ms lies beyond the 40 ms end and is held at 0.04.
    const Case cases[] {
        { ratePoint, rateParamId, "0.09 Hz", "0.35", 0.35f },
        { phaserDepthPoint, phaserDepthParamId, "2000 Hz", "1.2 kHz", 1200.0f },
        { chorusDepthPoint, chorusDepthParamId, "5.0 ms", "12.5", 0.0125f },
        { chorusDepthPoint, chorusDepthParamId, "12.5 ms", "90 ms", 0.04f },
        { colorPoint, colorParamId, "Color off", "on", 1.0f },
        { footswitchPoint, bypassParamId, "Bypass off", "1", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto& parameter = c.id == bypassParamId ? bypass() : parameterOf (processor, c.id);
        // Bound to the parameter itself, so the same check works for the bypass as for the listed
        // ones.
        ParameterGestures gestures (parameter);

        runMenuItem (*editor->getComponentAt (c.point), "Type a value...");
        ASSERT_TRUE (entry().isVisible());
        EXPECT_EQ (entry().getText(), c.shown);

        typeIntoEntry (c.typed);

        EXPECT_FALSE (entry().isVisible());
        // Parameters hold normalised values from 0 to 1; the range converts them back to the units
        // of the expected column.
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (parameter);
        EXPECT_NEAR (ranged.convertFrom0to1 (parameter.getValue()), c.expected, 1.0e-6f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

TEST_F (ControlFixture, TypedTextThatIsNotAValueChangesNothingAndSaysSo)
{
    struct Case { juce::Point<int> point; juce::String id; const char* typed; };
    const Case cases[] {
        { ratePoint, rateParamId, "fast" },
        { chorusDepthPoint, chorusDepthParamId, "5 parsecs" },
        { colorPoint, colorParamId, "maybe" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Kept in normalised form and compared exactly: a refused text must not even write the old
        // value back with a rounding error.
        const auto before = parameterOf (processor, c.id).getValue();
        GestureCounter gestures;
        processor.addListener (&gestures);

        runMenuItem (*editor->getComponentAt (c.point), "Type a value...");
        typeIntoEntry (c.typed);

        processor.removeListener (&gestures);
        EXPECT_EQ (parameterOf (processor, c.id).getValue(), before);
        EXPECT_TRUE (gestures.begins.empty());
        // The entry stays open, so the text can be corrected, while the readout shows the message
        // clear of it.
        EXPECT_TRUE (entry().isVisible());
        EXPECT_TRUE (readout().isVisible());
        EXPECT_EQ (readout().getText(), "\"" + juce::String (c.typed) + "\" is not a value");
        EXPECT_FALSE (readout().getBounds().intersects (entry().getBounds()));

        // Escape gives up the entry and takes the message away with it, which leaves both hidden
        // for the next case.
        entry().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_FALSE (entry().isVisible());
        EXPECT_FALSE (readout().isVisible());
    }
}

TEST_F (ControlFixture, ResetToDefaultReturnsEachControlToItsParametersDefault)
{
    // All three are moved off their defaults first, so a reset that does nothing cannot pass.
    setPlainValue (processor, rateParamId, 5.0f);
    setPlainValue (processor, colorParamId, 1.0f);
    bypass().setValueNotifyingHost (1.0f);

    for (const auto point : { ratePoint, colorPoint, footswitchPoint })
        runMenuItem (*editor->getComponentAt (point), "Reset to default");

    // A small tolerance, since the rate passes through its normalised form and back.
    EXPECT_NEAR (plainValueOf (processor, rateParamId), 0.09f, 1.0e-6f);
    EXPECT_EQ (plainValueOf (processor, colorParamId), 0.0f);
    EXPECT_EQ (bypass().getValue(), 0.0f);
}
