#pragma once

#include "SequentialStream.h"

#include <FLAC/stream_decoder.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

// FLAC read from a stream frame by frame as it arrives, giving the same
// samples as the tool's reader of FLAC files. Unlike that reader it tells
// where the audio really ends, and it refuses a stream whose frames go on
// after a damaged or missing one, where a decoder would put silence.
class FlacStreamDecoder
{
public:
    // Reads the stream's header; nullptr with error set when it is not FLAC
    // or is damaged there.
    static std::unique_ptr<FlacStreamDecoder> open (std::unique_ptr<SequentialStream> stream, const juce::String& name,
                                                    juce::String& error);
    ~FlacStreamDecoder();

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }

    // The frames the header promises; nothing when it leaves the length
    // open, as encoders writing to a stream do.
    std::optional<juce::int64> getPromisedLength() const noexcept { return promisedLength; }

    // Fills the block from its start; returns the frames filled, fewer than
    // the block only at the end, or nothing with error set when the stream
    // is damaged.
    std::optional<int> readNext (juce::AudioBuffer<float>& block, juce::String& error);

    struct Callbacks;

private:
    FlacStreamDecoder (std::unique_ptr<SequentialStream> stream, juce::String streamName);

    bool decodeNextFrame();
    int copyFromReservoir (juce::AudioBuffer<float>& block, int offset);

    std::unique_ptr<SequentialStream> source;
    const juce::String name;
    FLAC__StreamDecoder* decoder = nullptr;

    int numChannels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0.0;
    std::optional<juce::int64> promisedLength;

    // The last frame decoded, as left-aligned integers.
    juce::HeapBlock<int> reservoir;
    int reservoirCapacity = 0;
    int framesInReservoir = 0;
    int framesTaken = 0;

    bool errorSeen = false;
    bool framesAfterAnError = false;
    // A frame the header did not announce (larger than its largest block,
    // or of another channel count) stops the decoder: damage, not an end.
    bool frameRefused = false;
    bool ended = false;
};
