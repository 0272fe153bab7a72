/*
 * Turns the command line into a StandaloneOptions value, or into one line of error text, and holds
 * the help that describes the options. The arguments are read once from left to right, and the
 * first bad one ends the reading with a null result. Audio system names are translated on the way
 * from the user's spelling to the device code's, which StartingAudioSetup later compares exactly.
 */
#include "StandaloneOptions.h"

namespace
{
struct AudioSystemName
{
    const char* onCommandLine;
    const char* inDeviceCode;
};

constexpr AudioSystemName audioSystems[] {
    { "alsa", "ALSA" },
    { "jack", "JACK" },
};

// The case of the name is ignored, so "Jack" and "JACK" both give "JACK"; a name outside the table
// gives null, which parse reports.
std::optional<juce::String> audioSystemNamed (const juce::String& name)
{
    for (const auto& system : audioSystems)
        if (name.equalsIgnoreCase (system.onCommandLine))
            return juce::String (system.inDeviceCode);

    return std::nullopt;
}
} // namespace

// A repeated option overrides the earlier one, and of --help and --list-devices the later decides
// the action. Arguments after --help are still checked, so a bad one there gives an error and no
// help. The error string is written only on failure.
std::optional<StandaloneOptions> StandaloneOptions::parse (const juce::StringArray& arguments, juce::String& error)
{
    StandaloneOptions options;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto takesValue = argument == "--audio" || argument == "--device";

        // Checked before the branches below step past the value: with "--audio" as the sole
        // argument, i is 0 and 0 + 1 >= 1, so there is nothing to read.
        if (takesValue && i + 1 >= arguments.size())
        {
            error = argument + " needs a value (see --help)";
            return std::nullopt;
        }

        if (argument == "--help" || argument == "-h")
        {
            options.action = Action::showHelp;
        }
        else if (argument == "--list-devices")
        {
            options.action = Action::listDevices;
        }
        else if (argument == "--unmute-input")
        {
            options.inputUnmuted = true;
        }
        else if (argument == "--audio")
        {
            // The increment consumes the value, so the loop does not read it as an option of its
            // own. Whatever follows is taken, even text that starts with dashes.
            const auto& value = arguments[++i];
            const auto system = audioSystemNamed (value);

            if (! system.has_value())
            {
                error = "unknown audio system \"" + value + "\": choose alsa or jack";
                return std::nullopt;
            }

            options.audioSystem = *system;
        }
        else if (argument == "--device")
        {
            options.device = arguments[++i];

            // An empty name has to be refused here, since an empty device field means that no
            // device was asked for.
            if (options.device.isEmpty())
            {
                error = "--device needs a device's name (see --list-devices)";
                return std::nullopt;
            }
        }
        else
        {
            error = "unknown option \"" + argument + "\" (see --help)";
            return std::nullopt;
        }
    }

    return options;
}

juce::String StandaloneOptions::helpText()
{
    // The compiler joins these neighbouring literals, so JucePlugin_Name has to be a macro that
    // expands to a string literal.
    return "Usage: " JucePlugin_Name " [options]\n"
           "The " JucePlugin_Name " pedal as an application of its own, playing through an audio device.\n"
           "Without options it starts on the device chosen last (under Options > Audio/MIDI Settings);\n"
           "on its first start, on a running JACK server (or PipeWire's JACK layer), its input on the\n"
           "sound card's capture ports (no input where there are none), else on ALSA. A device\n"
           "whose sound server is not running yet is waited for, and one lost while playing is\n"
           "opened again once its server is back.\n"
           "\n"
           "Options:\n"
           "  --audio alsa|jack   play through this audio system\n"
           "  --device NAME       on this device, as --list-devices shows it (JACK: the client whose\n"
           "                      ports it connects to, \"system\" for the sound card on jackd, a\n"
           "                      sink's or source's own name, such as \"Built-in Audio Analog Stereo\",\n"
           "                      on PipeWire)\n"
           "  --unmute-input      play the input from the start (it starts muted, so that a\n"
           "                      microphone beside the speakers cannot howl)\n"
           "  --list-devices      print the audio systems' devices and exit\n"
           "  --help              print this help and exit\n"
           "\n"
           "The choice is kept for the next start, with the pedal's settings, in\n"
           "$XDG_CONFIG_HOME/" JucePlugin_Name "/" JucePlugin_Name ".settings (~/.config when unset).\n"
           "Exit status: 0 when it quits normally, 1 without a display, 2 for a bad option or a device\n"
           "that is not there, 3 when the audio system asked for has no device at all.\n";
}
