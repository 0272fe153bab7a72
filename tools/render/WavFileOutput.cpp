#include "WavFileOutput.h"

namespace
{
juce::File partialFileFor (const juce::File& destination)
{
    return destination.getSiblingFile ("." + destination.getFileName() + ".partial");
}
} // namespace

WavFileOutput::WavFileOutput (juce::File destinationFile, juce::File partialFile, std::unique_ptr<juce::AudioFormatWriter> wavWriter)
    : destination (std::move (destinationFile)),
      partial (std::move (partialFile)),
      writer (std::move (wavWriter))
{
}

std::unique_ptr<WavFileOutput> WavFileOutput::create (const juce::File& destination, double sampleRate, int numChannels,
                                                      int bitsPerSample, juce::String& error)
{
    const auto partial = partialFileFor (destination);
    partial.deleteFile();

    std::unique_ptr<juce::OutputStream> stream (partial.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (stream != nullptr)
    {
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

        // The writer owns the stream from here on.
        if (writer != nullptr)
            stream.release();
    }

    if (writer == nullptr)
    {
        stream.reset();
        partial.deleteFile();
        error = "cannot write " + destination.getFullPathName();
        return nullptr;
    }

    return std::unique_ptr<WavFileOutput> (new WavFileOutput (destination, partial, std::move (writer)));
}

WavFileOutput::~WavFileOutput()
{
    if (writer != nullptr)
    {
        writer.reset();
        partial.deleteFile();
    }
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& block, juce::String& error)
{
    if (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
        return true;

    error = cannotWrite();
    return false;
}

bool WavFileOutput::commit (juce::String& error)
{
    // Destroying the writer completes the header with the final length.
    writer.reset();

    if (partial.moveFileTo (destination))
        return true;

    partial.deleteFile();
    error = cannotWrite();
    return false;
}

juce::String WavFileOutput::cannotWrite() const
{
    return "cannot write " + destination.getFullPathName();
}
