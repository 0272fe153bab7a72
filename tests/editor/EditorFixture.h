/*
 * Shared support for the editor tests: a fixture that owns a processor, opens its editor and
 * renders it to images, and helpers that build mouse events and count gestures. Events are handed
 * directly to a component's handlers, so no real pointer or native window is needed.
 */
#pragma once

#include "editor/VortellineAudioProcessorEditor.h"
#include "support/ParameterHelpers.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

struct EditorFixture : public testing::Test
{
    // Opens the editor as a host does, which shows it in its own window.
    std::unique_ptr<VortellineAudioProcessorEditor> openEditor()
    {
        // createEditor() hands over ownership through a base pointer. The cast gives nullptr when
        // there is no editor of this type, and callers check for that.
        std::unique_ptr<VortellineAudioProcessorEditor> editor (
            dynamic_cast<VortellineAudioProcessorEditor*> (processor.createEditor()));

        // Needed for more than looks: getComponentAt() finds nothing in a hidden component.
        if (editor != nullptr)
            editor->setVisible (true);

        return editor;
    }

    static juce::Image render (juce::Component& editor)
    {
        // At scale 1 a pixel of the image is a point of the editor, so tests can read colours at
        // editor coordinates.
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    // The panel picture alone, drawn the way the editor draws it.
    static juce::Image panelOnly()
    {
        juce::Image image (juce::Image::ARGB, VortellineAudioProcessorEditor::editorWidth,
                           VortellineAudioProcessorEditor::editorHeight, true);
        juce::Graphics g (image);
        const auto panel = juce::ImageCache::getFromMemory (BinaryData::VortellineGUI_png, BinaryData::VortellineGUI_pngSize);
        // Stretched to the editor's size whatever the picture's own, so its pixels line up with
        // those of render().
        g.drawImage (panel, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        return image;
    }

    static bool isWhite (juce::Colour colour)
    {
        // The pointer is anti-aliased: a pixel it crosses is mostly white.
        return colour.getRed() > 150 && colour.getGreen() > 150 && colour.getBlue() > 150;
    }

    VortellineAudioProcessor processor;
};

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int clicks = 1,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    // The position is relative to the component and also serves as the mouse-down position, so the
    // event's own drag distance is zero even in a simulated drag. A control under test has to work
    // from the positions of successive events.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, position, modifiers, 1.0f,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, position, now, clicks, false };
}

inline void clickAt (juce::Component& editor, juce::Point<int> editorPosition)
{
    auto* target = editor.getComponentAt (editorPosition);
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_NE (target, nullptr);
    // Handlers expect positions relative to their own component, not to the editor.
    const auto local = target->getLocalPoint (&editor, editorPosition).toFloat();
    target->mouseDown (mouseEventAt (*target, local));
    target->mouseUp (mouseEventAt (*target, local));
}

// Counts gestures by parameter index, as the processor reports them to a host.
class GestureCounter : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins[index]++; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends[index]++; }

    // An index gets an entry with its first gesture, so an empty map means that none took place.
    std::map<int, int> begins, ends;
};
