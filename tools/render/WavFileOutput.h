#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A WAV file written block by block next to its destination and moved into
// place only by commit(), so a failed run never leaves a half-written file
// under the destination's name. Dropped without commit(), it removes what it
// wrote.
class WavFileOutput
{
public:
    // 32 bits per sample are written as floating point, 24 as integers.
    static std::unique_ptr<WavFileOutput> create (const juce::File& destination, double sampleRate, int numChannels,
                                                  int bitsPerSample, juce::String& error);
    ~WavFileOutput();

    bool write (const juce::AudioBuffer<float>& block, juce::String& error);
    bool commit (juce::String& error);

private:
    WavFileOutput (juce::File destinationFile, juce::File partialFile, std::unique_ptr<juce::AudioFormatWriter> wavWriter);

    juce::String cannotWrite() const;

    juce::File destination;
    juce::File partial;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
