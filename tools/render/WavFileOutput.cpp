/*
 * Streams audio through JUCE's WAV writer into a staged file. A successful create leaves both
 * open, write appends one block after another, and finish closes the writer before the file. Once
 * finish has run, or write has returned false, the writer is gone and write must not be called
 * again.
 */
#include "WavFileOutput.h"

WavFileOutput::WavFileOutput (std::unique_ptr<StagedFile> stagedFile, std::unique_ptr<juce::AudioFormatWriter> wavWriter)
    : file (std::move (stagedFile)),
      writer (std::move (wavWriter))
{
}

std::unique_ptr<WavFileOutput> WavFileOutput::create (const juce::File& destination, double sampleRate, int numChannels,
                                                      int bitsPerSample, juce::String& error)
{
    auto file = StagedFile::create (destination, error);

    if (file == nullptr)
        return nullptr;

    auto stream = file->openStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    // On refusal the local pointer still owns the stream and closes it on return. It may let go
    // only once a writer exists, or the stream would be deleted twice.
    if (writer == nullptr)
    {
        error = file->cannotWrite ("the WAV writer refuses this format");
        return nullptr;
    }

    // The writer owns the stream from here on.
    stream.release();
    return std::unique_ptr<WavFileOutput> (new WavFileOutput (std::move (file), std::move (writer)));
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& block, juce::String& error)
{
    if (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
        return true;

    // The staged file knows why the write failed.
    writer.reset();
    file->finish (error);
    return false;
}

bool WavFileOutput::finish (juce::String& error)
{
    // Destroying the writer writes the header with the final length.
    writer.reset();
    return file->finish (error);
}
