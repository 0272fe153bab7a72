// vortelline-render: runs audio through the Vortelline VST3 from the command
// line, loading the bundle the way a host does.

#include "DemoSignal.h"
#include "HostedPlugin.h"
#include "RenderSettings.h"
#include "Spectrogram.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
constexpr double progressBarAfterSeconds = 5.0;
constexpr int progressBarWidth = 40;
constexpr int maxChannels = 2;

int fail (const juce::String& message)
{
    std::cerr << "vortelline-render: " << message << std::endl;
    return 1;
}

juce::File defaultBundle()
{
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Vortelline.vst3");
    return installed.exists() ? installed : juce::File (VORTELLINE_BUILT_BUNDLE);
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

std::optional<Audio> readInput (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read " + file.getFullPathName() + ": no such file";
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file, or damaged";
        return std::nullopt;
    }

    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) maxChannels)
    {
        error = file.getFileName() + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported";
        return std::nullopt;
    }

    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max() || reader->sampleRate <= 0.0)
    {
        error = file.getFileName() + " holds no audio that can be read";
        return std::nullopt;
    }

    Audio audio { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate };

    if (! reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
    {
        error = "cannot read " + file.getFullPathName() + ": the audio data is damaged";
        return std::nullopt;
    }

    return audio;
}

bool writeOutput (const Audio& audio, const juce::File& file, int bitsPerSample, juce::String& error)
{
    // Written next to the destination and renamed only once complete, so a
    // failed run never leaves a half-written file under the output's name.
    const auto partial = file.getSiblingFile ("." + file.getFileName() + ".partial");
    partial.deleteFile();

    {
        // JUCE's WAV writer stores 32-bit samples as floating point.
        std::unique_ptr<juce::OutputStream> stream (partial.createOutputStream());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (stream != nullptr)
        {
            writer.reset (wav.createWriterFor (stream.get(), audio.sampleRate, (unsigned int) audio.samples.getNumChannels(),
                                               bitsPerSample, {}, 0));
            if (writer != nullptr)
                stream.release();
        }

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
        {
            partial.deleteFile();
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }

    if (! partial.moveFileTo (file))
    {
        partial.deleteFile();
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}

void showProgress (double fraction)
{
    const auto filled = (int) (fraction * progressBarWidth);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (progressBarWidth - filled), '.')
              << "] " << (int) (fraction * 100.0) << "%" << std::flush;
}

bool stderrIsATerminal()
{
   #if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
   #else
    return isatty (fileno (stderr)) != 0;
   #endif
}

void renderThrough (HostedPlugin& plugin, Audio& audio, int blockSize)
{
    const auto total = audio.samples.getNumSamples();
    const auto showBar = total / audio.sampleRate > progressBarAfterSeconds && stderrIsATerminal();
    int shownPercent = -1;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, total - start);
        juce::AudioBuffer<float> block (audio.samples.getArrayOfWritePointers(), audio.samples.getNumChannels(), start, length);
        plugin.process (block);

        const auto percent = (int) (100.0 * (start + length) / total);

        if (showBar && percent != shownPercent)
        {
            showProgress ((double) (start + length) / total);
            shownPercent = percent;
        }
    }

    if (showBar)
        std::cerr << "\n";
}

juce::String levels (const juce::AudioBuffer<float>& samples)
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
    {
        peak = juce::jmax (peak, samples.getMagnitude (channel, 0, samples.getNumSamples()));
        const auto rms = samples.getRMSLevel (channel, 0, samples.getNumSamples());
        sumOfSquares += (double) rms * rms;
    }

    const auto rms = (float) std::sqrt (sumOfSquares / juce::jmax (1, samples.getNumChannels()));
    return "peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS, RMS "
         + juce::String (juce::Decibels::gainToDecibels (rms), 1) + " dBFS";
}

int run (const RenderSettings& settings)
{
    juce::String error;
    const auto bundle = settings.plugin == juce::File() ? defaultBundle() : settings.plugin;
    std::optional<Audio> audio;

    if (! settings.list)
    {
        audio = settings.demo ? std::optional<Audio> (Audio { DemoSignal::render(), DemoSignal::sampleRate })
                              : readInput (settings.input, error);
        if (! audio)
            return fail (error);
    }

    const auto sampleRate = audio ? audio->sampleRate : 48000.0;
    auto plugin = HostedPlugin::load (bundle, sampleRate, settings.blockSize, error);

    if (plugin == nullptr)
        return fail (error);

    if (settings.list)
    {
        std::cout << plugin->describe();
        return 0;
    }

    if (settings.stateToLoad != juce::File() && ! plugin->loadState (settings.stateToLoad, error))
        return fail (error);

    if (! plugin->prepare (audio->samples.getNumChannels(), sampleRate, settings.blockSize, error))
        return fail (error);

    for (const auto& [name, value] : settings.parameterValues)
        if (! plugin->setParameter (name, value, error))
            return fail (error);

    plugin->setBypass (settings.bypass);

    if (settings.inputCopy != juce::File() && ! writeOutput (*audio, settings.inputCopy, settings.bitsPerSample, error))
        return fail (error);

    const auto inputLevels = levels (audio->samples);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    renderThrough (*plugin, *audio, settings.blockSize);
    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    plugin->release();

    if (settings.stateToSave != juce::File() && ! plugin->saveState (settings.stateToSave, error))
        return fail (error);

    if (! writeOutput (*audio, settings.output, settings.bitsPerSample, error))
        return fail (error);

    if (settings.spectrogram != juce::File() && ! Spectrogram::write (audio->samples, sampleRate, settings.spectrogram, error))
        return fail (error);

    const auto duration = audio->samples.getNumSamples() / sampleRate;
    std::cout << "rendered " << juce::String (duration, 2) << " s, " << audio->samples.getNumChannels() << " ch at "
              << juce::String (sampleRate, 0) << " Hz; input " << inputLevels << "; output " << levels (audio->samples)
              << "; " << juce::String (duration / juce::jmax (elapsedSeconds, 1.0e-6), 1) << "x real time" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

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

    return run (*settings);
}
