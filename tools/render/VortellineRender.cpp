// vortelline-render: runs audio through the Vortelline VST3 from the command
// line, loading the bundle the way a host does.

#include "HostedPlugin.h"
#include "InstallLocations.h"
#include "InputAudio.h"
#include "InterruptCleanup.h"
#include "LevelMeter.h"
#include "RenderOutputs.h"
#include "RenderSettings.h"

#include "presets/FactoryPresets.h"
#include "processor/SupportedSetup.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
// The length must exceed this: at 48000 Hz, 240000 frames are exactly 5 s and show no bar, while
// 240001 frames do.
constexpr double progressBarAfterSeconds = 5.0;
constexpr int progressBarWidth = 40;
// Listing has no input to take a rate from, but loading the plug-in needs one.
constexpr double listingSampleRate = 48000.0;

// Returns the exit status 1, so that callers can report and leave in one statement; main keeps 2
// for wrong usage.
int fail (const juce::String& message)
{
    std::cerr << "vortelline-render: " << message << std::endl;
    return 1;
}

juce::File defaultBundle()
{
    return juce::File (InstallLocations::forThisProgram().bundle().string());
}

juce::File factoryPresetFile (const FactoryPreset& preset)
{
    return juce::File (InstallLocations::forThisProgram().presetFile (FactoryPresets::fileNameOf (preset)).string());
}

int listPresets()
{
    for (const auto& preset : FactoryPresets::all())
        std::cout << preset.name << ": " << preset.description << "\n    rate " << preset.rateHz << " Hz, phaser depth "
                  << preset.phaserDepthHz << " Hz, chorus depth " << preset.chorusDepthSeconds << " s, Color "
                  << (preset.color ? "on" : "off") << '\n';

    return 0;
}

// Compares what the paths lead to, so that another spelling of the path, a
// symbolic link or a hard link to the input is caught too.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    // With an error code passed in, equivalent does not throw. It returns false when a path cannot
    // be examined, so an output that does not exist yet counts as a different file from the input.
    std::error_code error;
    return std::filesystem::equivalent (std::filesystem::u8path (a.getFullPathName().toRawUTF8()),
                                        std::filesystem::u8path (b.getFullPathName().toRawUTF8()), error);
}

juce::Array<juce::File> destinationsOf (const RenderSettings& settings)
{
    juce::Array<juce::File> destinations;

    // An empty File stands for an output that was not asked for. Leaving those out matters to
    // namesOneOutputFileTwice, which would otherwise find two unset outputs equal.
    for (const auto& destination : { settings.output, settings.inputCopy, settings.spectrogram, settings.stateToSave })
        if (destination != juce::File())
            destinations.add (destination);

    return destinations;
}

bool wouldOverwriteTheInput (const RenderSettings& settings, juce::String& error)
{
    for (const auto& destination : destinationsOf (settings))
    {
        if (isSameFile (destination, settings.input))
        {
            error = destination.getFullPathName() + " is the input file; write to another file";
            return true;
        }
    }

    return false;
}

// Two outputs written to one file would leave only one of them, whichever
// is finished last.
bool namesOneOutputFileTwice (const RenderSettings& settings, juce::String& error)
{
    const auto destinations = destinationsOf (settings);

    for (int i = 0; i < destinations.size(); ++i)
    {
        // Starting after i compares each pair once and no entry with itself: three outputs give
        // 0-1, 0-2 and 1-2.
        for (int j = i + 1; j < destinations.size(); ++j)
        {
            // The two tests cover different cases. Comparing the paths catches one name given
            // twice before the file exists, when isSameFile can only say false; isSameFile catches
            // an existing file reached by two different paths.
            if (destinations[i] == destinations[j] || isSameFile (destinations[i], destinations[j]))
            {
                error = destinations[j].getFullPathName() + " is given for two outputs; give each its own file";
                return true;
            }
        }
    }

    return false;
}

bool stderrIsATerminal()
{
   #if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
   #else
    return isatty (fileno (stderr)) != 0;
   #endif
}

class ProgressBar
{
public:
    // An input of unknown length counts as 0 frames, which keeps the bar hidden. A bar that is
    // shown therefore has a length above zero, and show relies on that when it divides by it.
    explicit ProgressBar (const InputAudio& input)
        : length (input.length.value_or (0)),
          shown ((double) length / input.sampleRate > progressBarAfterSeconds && stderrIsATerminal())
    {
    }

    ~ProgressBar()
    {
        // show leaves the cursor on the bar's own line. Ending that line here also covers a render
        // that stops early, so the error message that follows starts on a fresh line.
        if (shown)
            std::cerr << "\n";
    }

    void show (juce::int64 framesDone)
    {
        if (! shown)
            return;

        const auto fraction = (double) framesDone / (double) length;
        const auto percent = (int) (100.0 * fraction);

        // Blocks are far more frequent than percentage steps in a long input, so the bar is
        // redrawn only when the number changes.
        if (percent == shownPercent)
            return;

        // Both figures round down: a fraction of 0.256 shows 25% and fills 10 of the 40 places.
        // The carriage return below makes each bar overwrite the one before.
        const auto filled = (int) (fraction * progressBarWidth);
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (progressBarWidth - filled), '.')
                  << "] " << percent << "%" << std::flush;
        shownPercent = percent;
    }

private:
    // Must stay declared before shown, because members are initialised in this order and shown is
    // computed from length.
    const juce::int64 length;
    const bool shown;
    // No percentage equals -1, so the first call draws the bar even at 0%.
    int shownPercent = -1;
};

struct RenderStatistics
{
    LevelMeter inputLevels;
    LevelMeter outputLevels;
    double processingSeconds = 0.0;
    juce::int64 framesRendered = 0;
};

// Reads, processes and writes one block at a time, so memory stays the same
// whatever the length of the input.
bool renderThrough (HostedPlugin& plugin, const InputAudio& input, int blockSize, RenderOutputs& outputs,
                    RenderStatistics& statistics, juce::String& error)
{
    juce::AudioBuffer<float> buffer (input.numChannels, blockSize);
    ProgressBar progress (input);

    for (;;)
    {
        // Three outcomes: no value means reading failed and error says why, 0 means the input has
        // ended, and anything else is the number of frames now in buffer.
        const auto length = input.readNext (buffer, error);

        if (! length)
            return false;

        if (*length == 0)
            return true;

        // Refers to buffer's samples without copying them and covers only the frames just read, so
        // a short block brings no stale samples from the one before.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), input.numChannels, *length);
        // The input has to be measured and handed to its output before process runs, because the
        // plug-in works in place and block holds the processed audio afterwards.
        statistics.inputLevels.add (block);

        if (! outputs.addInput (block, error))
            return false;

        // Only the plug-in's own work is timed; reading, metering and writing stay out of the
        // real-time figure that summarise prints.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        plugin.process (block);
        statistics.processingSeconds += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        statistics.outputLevels.add (block);

        if (! outputs.addOutput (block, error))
            return false;

        statistics.framesRendered += *length;
        progress.show (statistics.framesRendered);
    }
}

juce::String summarise (const InputAudio& input, const RenderStatistics& statistics, const HostedPlugin& plugin)
{
    const auto duration = (double) statistics.framesRendered / input.sampleRate;
    // The speed is audio time over processing time: 10 s processed in 0.25 s gives 40.0x. The
    // floor of one microsecond avoids dividing by zero when nothing measurable elapsed.
    return "rendered " + juce::String (duration, 2) + " s, " + juce::String (input.numChannels) + " ch at "
         + juce::String (input.sampleRate, 0) + " Hz; input " + statistics.inputLevels.describe() + "; output "
         + statistics.outputLevels.describe() + "; "
         + juce::String (duration / juce::jmax (statistics.processingSeconds, 1.0e-6), 1) + "x real time; plug-in "
         + plugin.getBundle().getFullPathName() + " version " + plugin.getVersion();
}

std::unique_ptr<HostedPlugin> loadPlugin (const RenderSettings& settings, double sampleRate, juce::String& error)
{
    const auto bundle = settings.plugin == juce::File() ? defaultBundle() : settings.plugin;
    return HostedPlugin::load (bundle, sampleRate, settings.announcedBlockSize(), error);
}

int list (const RenderSettings& settings)
{
    juce::String error;
    const auto plugin = loadPlugin (settings, listingSampleRate, error);

    if (plugin == nullptr)
        return fail (error);

    std::cout << plugin->describe();
    return 0;
}

bool setUp (HostedPlugin& plugin, const RenderSettings& settings, const InputAudio& input, juce::String& error)
{
    // A factory preset takes precedence over a state file, and both are loaded the same way. With
    // neither, the path is empty and no state is loaded.
    const auto state = settings.factoryPreset != nullptr ? factoryPresetFile (*settings.factoryPreset) : settings.stateToLoad;

    // The state goes in before the single parameters, so that a value given on the command line
    // replaces the one the state holds.
    if (state != juce::File() && ! plugin.loadState (state, error))
        return false;

    // Set before the plug-in is prepared, the options hold from the first
    // sample, as a loaded state does.
    for (const auto& [name, value] : settings.parameterValues)
        if (! plugin.setParameter (name, value, error))
            return false;

    plugin.setBypass (settings.bypass);
    return plugin.prepare (input.numChannels, input.sampleRate, settings.announcedBlockSize(), error);
}

std::optional<InputAudio> openInput (const RenderSettings& settings, juce::String& error)
{
    if (settings.demo)
        return InputAudio::fromDemo();

    return settings.inputIsStandardInput ? InputAudio::fromStandardInput (error) : InputAudio::fromFile (settings.input, error);
}

juce::String nameOfInput (const RenderSettings& settings)
{
    return settings.inputIsStandardInput ? juce::String ("standard input") : settings.input.getFullPathName();
}

// Whole numbers of hertz as they are written, without an exponent.
juce::String hertz (double rate)
{
    // For example, 44100.0 becomes "44100", while 22050.5 keeps its fraction.
    return juce::exactlyEqual (std::floor (rate), rate) ? juce::String ((juce::int64) rate) : juce::String (rate);
}

bool runsAtTheInputsRate (const InputAudio& input, const RenderSettings& settings, juce::String& error)
{
    if (SupportedSetup::includesSampleRate (input.sampleRate))
        return true;

    error = nameOfInput (settings) + " is at " + hertz (input.sampleRate) + " Hz; the plug-in runs at "
          + hertz (SupportedSetup::lowestSampleRate) + " to " + hertz (SupportedSetup::highestSampleRate) + " Hz";
    return false;
}

// Each step needs the one before: the input gives the rate and channel count that the plug-in and
// the outputs are set up with, and the outputs are completed only after the whole input has been
// rendered. Any failure ends the run with status 1.
int render (const RenderSettings& settings)
{
    juce::String error;
    InterruptCleanup::install();

    // The demo and standard input have no input file that an output could overwrite.
    const auto readsAFile = ! settings.demo && ! settings.inputIsStandardInput;

    // Checked before any output is opened, while a file named by mistake is still untouched.
    if ((readsAFile && wouldOverwriteTheInput (settings, error)) || namesOneOutputFileTwice (settings, error))
        return fail (error);

    const auto input = openInput (settings, error);

    if (! input || ! runsAtTheInputsRate (*input, settings, error))
        return fail (error);

    const auto plugin = loadPlugin (settings, input->sampleRate, error);

    if (plugin == nullptr || ! setUp (*plugin, settings, *input, error))
        return fail (error);

    auto outputs = RenderOutputs::open (settings, input->sampleRate, input->numChannels, input->length, error);

    if (! outputs)
        return fail (error);

    RenderStatistics statistics { LevelMeter (input->numChannels), LevelMeter (input->numChannels) };

    if (! renderThrough (*plugin, *input, settings.blockSize, *outputs, statistics, error))
        return fail (error);

    // A shortfall is only a warning: the audio that was read is still completed and the exit
    // status stays 0.
    if (const auto shortfall = input->describeShortfall(); shortfall.isNotEmpty())
        std::cerr << "vortelline-render: " << shortfall << std::endl;

    // Returns before complete, so an input without frames counts as a failure.
    if (statistics.framesRendered == 0)
        return fail (nameOfInput (settings) + " held no audio");

    if (! outputs->complete (*plugin, error))
        return fail (error);

    std::cout << summarise (*input, statistics, *plugin) << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Lives until main returns, so JUCE stays initialised for as long as the plug-in, input and
    // outputs that render creates.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Looked for before parsing, so --help works even beside arguments that parse would reject.
    // Running without arguments prints the same text but returns 2, as wrong usage does.
    if (arguments.isEmpty() || arguments.contains ("--help"))
    {
        std::cout << RenderSettings::usage();
        return arguments.isEmpty() ? 2 : 0;
    }

    juce::String error;
    const auto settings = RenderSettings::parse (arguments, error);

    if (! settings)
    {
        std::cerr << "vortelline-render: " << error << " (see --help)" << std::endl;
        return 2;
    }

    // The preset table is tried first, as printing it needs neither plug-in nor input.
    return settings->listPresets ? listPresets() : settings->list ? list (*settings) : render (*settings);
}
