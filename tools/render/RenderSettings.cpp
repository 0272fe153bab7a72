/*
 * Turns the command line into a RenderSettings, or into an error message for the first problem
 * met. One pass over the arguments stores options and collects the rest as positional files;
 * checks that involve several options wait until the pass is over, so the order of options does
 * not matter to them. Only then are the positional arguments counted and assigned to input and
 * output. Files are not opened here, and parameter values stay as text.
 */
#include "RenderSettings.h"

#include "NumberText.h"

#include "presets/FactoryPresets.h"

#include <cmath>

namespace
{
constexpr int minBlockSize = 1;
constexpr int maxBlockSize = 8192;

// Maps each option to the name the plug-in publishes for the parameter, which is how HostedPlugin
// looks it up. A new entry is accepted by parse at once, but usage must be extended by hand.
const std::map<juce::String, juce::String> parameterOptions {
    { "--rate", "Rate" },
    { "--phaser-depth", "Phaser Depth" },
    { "--chorus-depth", "Chorus Depth" },
    { "--color", "Color" },
};

// A relative path is taken from the working directory; an absolute one is used as it is.
juce::File fileFromArgument (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

bool readBlockSize (const juce::String& option, const juce::String& text, int& blockSize, juce::String& error)
{
    const auto value = NumberText::parse (text);

    if (! value)
        error = option + " " + text + " is not a number";
    else if (! juce::exactlyEqual (std::floor (*value), *value))
        error = option + " " + text + " is not a whole number";
    else if (*value < minBlockSize || *value > maxBlockSize)
        error = option + " " + text + " is outside " + juce::String (minBlockSize) + " to " + juce::String (maxBlockSize);
    else
    {
        // The range check above has already bounded the value, so the cast cannot overflow.
        blockSize = (int) *value;
        return true;
    }

    return false;
}
} // namespace

juce::String RenderSettings::usage()
{
    // The limits in this text are typed out, so a change to minBlockSize or maxBlockSize has to be
    // repeated here.
    return "Usage: vortelline-render [options] INPUT OUTPUT\n"
           "  or:  vortelline-render [options] --demo OUTPUT\n"
           "  or:  vortelline-render [--plugin PATH] --list\n"
           "  or:  vortelline-render --list-presets\n"
           "Runs a WAV, AIFF or FLAC file (mono or stereo) through the Vortelline VST3\n"
           "plug-in, loaded as a host loads it, and writes a WAV file. INPUT may be - for\n"
           "standard input, or a pipe: the audio is rendered as it arrives.\n"
           "\n"
           "Options:\n"
           "  --plugin PATH          the Vortelline.vst3 bundle (default: the first in ~/.vst3,\n"
           "                         /usr/lib/vst3 and /usr/local/lib/vst3; run from its\n"
           "                         build folder, that build's comes first)\n"
           "  --rate HZ              LFO rate, 0.05 to 8\n"
           "  --phaser-depth HZ      phaser sweep, 0 to 2000\n"
           "  --chorus-depth SECONDS chorus sweep, 0 to 0.04\n"
           "  --color on|off         phaser feedback\n"
           "                         (these four, like --preset and --state, hold from the\n"
           "                         first sample)\n"
           "  --bypass               render with the plug-in bypassed\n"
           "  --block-size N         samples per block, 1 to 8192 (default 512)\n"
           "  --max-block-size N     the largest block the plug-in is told to expect, as hosts\n"
           "                         announce one before they play: --block-size to 8192\n"
           "                         (default: --block-size); the sound does not depend on\n"
           "                         it but for a rare difference in a sample's last bit\n"
           "  --bits 32|24           output sample format: 32-bit float (default) or 24-bit integer\n"
           "  --preset NAME          render through a factory preset (see --list-presets)\n"
           "  --state FILE           load a saved plug-in state (.vstpreset) before rendering\n"
           "  --save-state FILE      save the plug-in state (.vstpreset) after rendering\n"
           "  --spectrogram FILE.png draw a spectrogram of the output\n"
           "  --save-input FILE      also write the input as rendered (with --demo: the dry demo)\n"
           "  --list                 print the plug-in's vendor, name, classes and parameters\n"
           "  --list-presets         print the factory presets with their settings\n";
}

std::optional<RenderSettings> RenderSettings::parse (const juce::StringArray& arguments, juce::String& error)
{
    RenderSettings settings;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Takes the next argument whatever it looks like: in "--state --demo" the file is named
        // --demo and the demo is not chosen. Moving i here keeps the loop from reading the value
        // as an option, while argument still names the option for error messages.
        const auto needsValue = [&] (juce::String& value) {
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return false;
            }
            value = arguments[++i];
            return true;
        };

        juce::String value;

        if (argument == "--demo")
            settings.demo = true;
        else if (argument == "--list")
            settings.list = true;
        else if (argument == "--list-presets")
            settings.listPresets = true;
        else if (argument == "--preset")
        {
            if (! needsValue (value))
                return std::nullopt;
            // A null pointer in factoryPreset means no preset, so an unknown name has to stop the
            // parse here or it would pass for none given.
            settings.factoryPreset = FactoryPresets::find (value.toStdString());
            if (settings.factoryPreset == nullptr)
            {
                error = "unknown preset \"" + value + "\"; the factory presets are " + juce::String (FactoryPresets::listOfNames());
                return std::nullopt;
            }
        }
        else if (argument == "--bypass")
            settings.bypass = true;
        else if (parameterOptions.count (argument) > 0)
        {
            if (! needsValue (value))
                return std::nullopt;
            // A repeated option overwrites the earlier value: --rate 2 --rate 3 leaves 3.
            settings.parameterValues[parameterOptions.at (argument)] = value;
        }
        else if (argument == "--plugin" || argument == "--state" || argument == "--save-state" || argument == "--spectrogram"
                 || argument == "--save-input")
        {
            if (! needsValue (value))
                return std::nullopt;
            const auto file = fileFromArgument (value);
            // The last branch takes whatever is left, here --spectrogram, so an option added to
            // the condition above needs a branch of its own.
            if (argument == "--plugin")
                settings.plugin = file;
            else if (argument == "--state")
                settings.stateToLoad = file;
            else if (argument == "--save-state")
                settings.stateToSave = file;
            else if (argument == "--save-input")
                settings.inputCopy = file;
            else
                settings.spectrogram = file;
        }
        else if (argument == "--block-size")
        {
            if (! needsValue (value))
                return std::nullopt;
            if (! readBlockSize (argument, value, settings.blockSize, error))
                return std::nullopt;
        }
        else if (argument == "--max-block-size")
        {
            if (! needsValue (value))
                return std::nullopt;
            // maxBlockSize is optional and must stay empty unless the option is given, so the
            // number is read into a plain int first.
            int announced = 0;
            if (! readBlockSize (argument, value, announced, error))
                return std::nullopt;
            settings.maxBlockSize = announced;
        }
        else if (argument == "--bits")
        {
            if (! needsValue (value))
                return std::nullopt;
            // The text itself is compared, so 24.0 is refused, and the conversion below can give
            // only 32 or 24.
            if (value != "32" && value != "24")
            {
                error = "--bits takes 32 or 24, not " + value;
                return std::nullopt;
            }
            settings.bitsPerSample = value.getIntValue();
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
        {
            // A lone "-" does not get here because of the length test; it is kept as a positional
            // argument. A file whose name starts with a dash has to be given with a path, such as
            // ./-take.wav.
            error = "unknown option " + argument;
            return std::nullopt;
        }
        else
            positional.add (argument);
    }

    // Without --max-block-size both sides are equal and this passes. With --block-size 1024 and
    // --max-block-size 512 it is refused.
    if (settings.announcedBlockSize() < settings.blockSize)
    {
        error = "--max-block-size " + juce::String (settings.announcedBlockSize()) + " is smaller than --block-size "
              + juce::String (settings.blockSize);
        return std::nullopt;
    }

    // A default-constructed File stands for an option that was not given.
    if (settings.factoryPreset != nullptr && settings.stateToLoad != juce::File())
    {
        error = "--preset and --state both give the settings to start from; use one";
        return std::nullopt;
    }

    const auto listing = settings.list || settings.listPresets;
    // Listing outranks the demo, so --list with --demo still expects no files.
    const auto expected = listing ? 0 : settings.demo ? 1 : 2;

    if (positional.size() != expected)
    {
        error = listing ? (settings.list ? "--list takes no files" : "--list-presets takes no files")
              : settings.demo ? "--demo takes exactly one file, the output"
                              : "expected an input file and an output file";
        return std::nullopt;
    }

    if (! listing)
    {
        // The output is the last positional argument: index 0 with --demo, index 1 after an input
        // file.
        settings.output = fileFromArgument (positional[expected - 1]);
        if (! settings.demo)
        {
            // For "-" the input is still set, to a file of that name in the working directory, so
            // the flag has to be consulted before it.
            settings.inputIsStandardInput = positional[0] == "-";
            settings.input = fileFromArgument (positional[0]);
        }
    }

    return settings;
}

int RenderSettings::announcedBlockSize() const noexcept
{
    // Falls back to the block size in use, so a later change to blockSize also changes the answer
    // while no maximum is set.
    return maxBlockSize.value_or (blockSize);
}
