// Renders the plug-in's window off-screen to a PNG, with chosen settings.
//
// Usage: vortelline-snapshot OUTPUT.png [--rate HZ] [--phaser-depth HZ]
//                            [--chorus-depth SECONDS] [--color on|off]
//                            [--bypass on|off] [--readout CONTROL]
//                            [--size PERCENT] [--scale N]
//
// --readout shows the value beside a control (rate, phaser-depth,
// chorus-depth, color or bypass), as when the pointer rests on it. --size
// draws the pedal at one of the sizes its menu offers (75, 100, 125, 150 or
// 200), whatever size the user chose last; --scale draws the picture at that
// many pixels per pixel of the window, as a scaled screen does.

#include "editor/PedalZoom.h"
#include "processor/ParameterIds.h"
#include "processor/VortellineAudioProcessor.h"

#include <iostream>

namespace
{
// Takes the text in the parameter's own units, with on and off standing for 1 and 0. A value
// outside the range is refused, not clamped. The id must be one the processor declares, because
// the lookup result is used unchecked.
bool setParameter (VortellineAudioProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    const auto value = text == "on" ? 1.0f : text == "off" ? 0.0f : text.getFloatValue();
    const auto& range = parameter->getNormalisableRange();

    if (! text.containsOnly ("0123456789.eE-+onf") || value < range.start || value > range.end)
        return false;

    // The host-facing setter takes 0 to 1, so the value is converted from the parameter's units
    // first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

int usage()
{
    std::cerr << "usage: vortelline-snapshot OUTPUT.png [--rate HZ] [--phaser-depth HZ] "
                 "[--chorus-depth SECONDS] [--color on|off] [--bypass on|off] "
                 "[--readout rate|phaser-depth|chorus-depth|color|bypass] [--size 75|100|125|150|200] [--scale N]\n";
    return 2;
}

// A point on each control of the window, to rest the pointer on.
const std::map<juce::String, juce::Point<int>> controlPoints {
    { "rate", { 342, 113 } }, { "phaser-depth", { 92, 165 } }, { "chorus-depth", { 99, 262 } },
    { "color", { 156, 341 } }, { "bypass", { 301, 333 } },
};

// The point is the pedal's own, scaled with the window.
void restPointerOn (juce::Component& editor, juce::Point<int> pedalPoint)
{
    const juce::Point<int> point { pedalPoint.x * editor.getWidth() / PedalZoom::baseWidth,
                                   pedalPoint.y * editor.getHeight() / PedalZoom::baseHeight };
    auto* control = editor.getComponentAt (point);
    const auto local = control->getLocalPoint (&editor, point).toFloat();
    const auto now = juce::Time::getCurrentTime();
    control->mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), local, {}, 1.0f,
                           juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                           juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                           control, control, now, local, now, 0, false });
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VortellineAudioProcessor processor;
    juce::File output;
    float scale = 1.0f;
    int sizePercent = PedalZoom::defaultPercent;
    juce::String readoutControl;

    const std::map<juce::String, juce::String> options {
        { "--rate", rateParamId }, { "--phaser-depth", phaserDepthParamId },
        { "--chorus-depth", chorusDepthParamId }, { "--color", colorParamId },
    };

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "--scale" && i + 1 < argc)
            scale = juce::String (argv[++i]).getFloatValue();
        else if (argument == "--size" && i + 1 < argc)
        {
            const juce::String percent (argv[++i]);

            if (! percent.containsOnly ("0123456789") || ! PedalZoom::isOffered (percent.getIntValue()))
                return usage();

            sizePercent = percent.getIntValue();
        }
        else if (argument == "--bypass" && i + 1 < argc)
        {
            const juce::String state (argv[++i]);

            if (state != "on" && state != "off")
                return usage();

            processor.getBypassParameter()->setValueNotifyingHost (state == "on" ? 1.0f : 0.0f);
        }
        else if (argument == "--readout" && i + 1 < argc && controlPoints.count (argv[i + 1]) > 0)
            readoutControl = argv[++i];
        else if (options.count (argument) > 0 && i + 1 < argc)
        {
            if (! setParameter (processor, options.at (argument), argv[++i]))
            {
                std::cerr << "vortelline-snapshot: " << argument << " " << argv[i] << " is out of range\n";
                return 2;
            }
        }
        else if (! argument.startsWith ("--") && output == juce::File())
            output = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
        else
            return usage();
    }

    if (output == juce::File() || scale <= 0.0f)
        return usage();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto size = PedalZoom::sizeAt (sizePercent);
    editor->setSize (size.width, size.height);
    editor->setVisible (true);

    if (readoutControl.isNotEmpty())
        restPointerOn (*editor, controlPoints.at (readoutControl));

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "vortelline-snapshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
