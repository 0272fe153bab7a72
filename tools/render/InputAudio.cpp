#include "InputAudio.h"

#include "DemoSignal.h"
#include "HeldFrames.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace
{
constexpr int maxChannels = 2;

void registerReadableFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

juce::AudioFormat* formatThatMade (const juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName())
            return format;

    return nullptr;
}

juce::String describeShortfall (const juce::File& file, juce::int64 promised, juce::int64 held)
{
    return file.getFileName() + ": the header promises " + juce::String (promised) + " frames but the file holds only "
         + juce::String (held) + "; rendering those " + juce::String (held);
}
} // namespace

std::optional<InputAudio> InputAudio::fromFile (const juce::File& file, juce::String& error, juce::String& shortfall)
{
    if (! file.existsAsFile())
    {
        error = "cannot read " + file.getFullPathName() + ": no such file";
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    registerReadableFormats (formats);
    std::shared_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    auto* format = reader != nullptr ? formatThatMade (formats, *reader) : nullptr;

    if (format == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file, or damaged";
        return std::nullopt;
    }

    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) maxChannels)
    {
        error = file.getFileName() + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported";
        return std::nullopt;
    }

    const auto promised = reader->lengthInSamples;

    if (promised <= 0 || reader->sampleRate <= 0.0)
    {
        error = file.getFileName() + " holds no audio that can be read";
        return std::nullopt;
    }

    const auto held = HeldFrames::count (file, *format, promised, error);

    if (! held)
        return std::nullopt;

    if (*held == 0)
    {
        error = file.getFileName() + ": the header promises " + juce::String (promised) + " frames but the file holds none";
        return std::nullopt;
    }

    if (*held < promised)
        shortfall = describeShortfall (file, promised, *held);

    return InputAudio { (int) reader->numChannels, reader->sampleRate, *held,
                        [reader] (juce::AudioBuffer<float>& block, juce::int64 firstFrame) {
                            return reader->read (&block, 0, block.getNumSamples(), firstFrame, true, true);
                        } };
}

InputAudio InputAudio::fromDemo()
{
    const auto samples = std::make_shared<const juce::AudioBuffer<float>> (DemoSignal::render());

    return InputAudio { samples->getNumChannels(), DemoSignal::sampleRate, samples->getNumSamples(),
                        [samples] (juce::AudioBuffer<float>& block, juce::int64 firstFrame) {
                            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                                block.copyFrom (channel, 0, *samples, channel, (int) firstFrame, block.getNumSamples());
                            return true;
                        } };
}
