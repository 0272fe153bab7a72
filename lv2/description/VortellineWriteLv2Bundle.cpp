// Writes the LV2 bundle's description beside its binary: manifest.ttl,
// dsp.ttl and ui.ttl, from the processor's own parameters.
//
// usage: vortelline-write-lv2-bundle BUNDLE_FOLDER BINARY_NAME

#include "Lv2BundleTurtle.h"

#include "processor/VortellineAudioProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vortelline-write-lv2-bundle BUNDLE_FOLDER BINARY_NAME\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceLibrary;

    // The processor labels its parameters with their units for LV2 hosts only.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    VortellineAudioProcessor processor;
    const Lv2BundleTurtle turtle { processor, argv[2], VORTELLINE_DESCRIPTION };
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    for (const auto& [name, text] : { std::pair { "manifest.ttl", turtle.manifest() }, std::pair { "dsp.ttl", turtle.plugin() },
                                      std::pair { "ui.ttl", turtle.ui() } })
    {
        const auto file = bundle.getChildFile (name);

        if (! file.replaceWithText (text, false, false, "\n"))
        {
            std::cerr << "vortelline-write-lv2-bundle: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
