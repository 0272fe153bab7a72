// Renders the plug-in's window off-screen to a PNG, with chosen settings.
//
// Usage: vortelline-snapshot OUTPUT.png [--rate HZ] [--phaser-depth HZ]
//                            [--chorus-depth SECONDS] [--color on|off] [--scale N]

#include "processor/ParameterIds.h"
#include "processor/VortellineAudioProcessor.h"

#include <iostream>

namespace
{
bool setParameter (VortellineAudioProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    const auto value = text == "on" ? 1.0f : text == "off" ? 0.0f : text.getFloatValue();
    const auto& range = parameter->getNormalisableRange();

    if (! text.containsOnly ("0123456789.eE-+onf") || value < range.start || value > range.end)
        return false;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

int usage()
{
    std::cerr << "usage: vortelline-snapshot OUTPUT.png [--rate HZ] [--phaser-depth HZ] "
                 "[--chorus-depth SECONDS] [--color on|off] [--scale N]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VortellineAudioProcessor processor;
    juce::File output;
    float scale = 1.0f;

    const std::map<juce::String, juce::String> options {
        { "--rate", rateParamId }, { "--phaser-depth", phaserDepthParamId },
        { "--chorus-depth", chorusDepthParamId }, { "--color", colorParamId },
    };

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "--scale" && i + 1 < argc)
            scale = juce::String (argv[++i]).getFloatValue();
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
    editor->setVisible (true);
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
