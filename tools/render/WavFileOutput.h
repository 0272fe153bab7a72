#pragma once

#include "StagedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A WAV file written block by block into a staged file, so that it reaches
// its destination only whole (see StagedFile).
class WavFileOutput
{
public:
    // 32 bits per sample are written as floating point, 24 as integers.
    static std::unique_ptr<WavFileOutput> create (const juce::File& destination, double sampleRate, int numChannels,
                                                  int bitsPerSample, juce::String& error);

    bool write (const juce::AudioBuffer<float>& block, juce::String& error);

    // Completes the header with the final length and checks that the whole
    // file reached the disk.
    bool finish (juce::String& error);

    // Where the finished file waits to be put in place.
    StagedFile& stagedFile() noexcept { return *file; }

private:
    WavFileOutput (std::unique_ptr<StagedFile> stagedFile, std::unique_ptr<juce::AudioFormatWriter> wavWriter);

    std::unique_ptr<StagedFile> file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
