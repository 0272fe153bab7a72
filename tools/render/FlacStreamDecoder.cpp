/*
 * Decodes a FLAC stream frame by frame with libFLAC and hands it out as float blocks of whatever
 * size the caller asks for. open reads the header through the callbacks, checks it and allocates
 * the reservoir, so it has to succeed before readNext. readNext empties the reservoir and has
 * decodeNextFrame refill it. The callbacks only store data and flags in the object; whether an
 * error ends the reading is decided in decodeNextFrame. libFLAC keeps the object's address, so the
 * object must stay where it is.
 */
#include "FlacStreamDecoder.h"

#include <FLAC/stream_decoder.h>

namespace
{
constexpr int maxChannels = 2;
constexpr int bitsInAnInt = 32;

// How the tool's file reader turns left-aligned integers into samples.
constexpr float fixedToFloatScale = 1.0f / static_cast<float> (0x7fffffff);
} // namespace

struct FlacStreamDecoder::Callbacks
{
    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* context)
    {
        auto& self = *static_cast<FlacStreamDecoder*> (context);
        // Zero and negative results both end the stream, and libFLAC is told that no bytes came.
        const auto got = self.source->read (buffer, (int) *bytes);
        *bytes = (size_t) juce::jmax (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* context)
    {
        return static_cast<FlacStreamDecoder*> (context)->source->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const channels[], void* context)
    {
        auto& self = *static_cast<FlacStreamDecoder*> (context);
        const auto frames = (int) frame->header.blocksize;

        // The reservoir is sized from the header, so a longer frame would write past its end. The
        // flag is not cleared again, so reading fails from then on.
        if (frames > self.reservoirCapacity || (int) frame->header.channels != self.numChannels)
        {
            self.frameRefused = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Moves each sample to the top of 32 bits, which makes one scale fit all depths: a 16-bit
        // 16384 shifts by 16 to 0x40000000, about 0.5. The shift is done unsigned because samples
        // can be negative.
        const auto shift = bitsInAnInt - self.bitsPerSample;

        // Each channel has a fixed stretch of reservoirCapacity integers, however short the frame
        // is.
        for (int channel = 0; channel < self.numChannels; ++channel)
            for (int i = 0; i < frames; ++i)
                self.reservoir[channel * self.reservoirCapacity + i] = (int) ((juce::uint32) channels[channel][i] << shift);

        self.framesInReservoir = frames;
        self.framesTaken = 0;
        // Set only when a frame arrives after an error. An error with no frame behind it, as at
        // the end of a stream cut short, leaves this false.
        self.framesAfterAnError = self.framesAfterAnError || self.errorSeen;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* context)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& self = *static_cast<FlacStreamDecoder*> (context);
        const auto& info = block->data.stream_info;
        self.numChannels = (int) info.channels;
        self.bitsPerSample = (int) info.bits_per_sample;
        self.sampleRate = (double) info.sample_rate;
        self.reservoirCapacity = (int) info.max_blocksize;

        // A total of zero means that the length is unknown, so no promise is recorded.
        if (info.total_samples > 0)
            self.promisedLength = (juce::int64) info.total_samples;
    }

    // libFLAC goes on looking for the next frame after an error, so this only takes note of it.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* context)
    {
        static_cast<FlacStreamDecoder*> (context)->errorSeen = true;
    }
};

FlacStreamDecoder::FlacStreamDecoder (std::unique_ptr<SequentialStream> stream, juce::String streamName)
    : source (std::move (stream)),
      name (std::move (streamName)),
      decoder (FLAC__stream_decoder_new())
{
}

FlacStreamDecoder::~FlacStreamDecoder()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (decoder);
}

std::unique_ptr<FlacStreamDecoder> FlacStreamDecoder::open (std::unique_ptr<SequentialStream> stream, const juce::String& name,
                                                            juce::String& error)
{
    std::unique_ptr<FlacStreamDecoder> self (new FlacStreamDecoder (std::move (stream), name));
    const auto cannotRead = [&] (const juce::String& reason) {
        error = "cannot read " + name + ": " + reason;
        return nullptr;
    };

    // The three nulls are the seek, tell and length callbacks: the source is only read forwards.
    if (self->decoder == nullptr
        || FLAC__stream_decoder_init_stream (self->decoder, Callbacks::read, nullptr, nullptr, nullptr, Callbacks::isAtEnd,
                                             Callbacks::write, Callbacks::metadata, Callbacks::error, self.get())
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return cannotRead ("the FLAC decoder cannot start");

    // STREAMINFO cannot state zero channels, so zero means that none arrived. Any error this early
    // refuses the stream, unlike one after the last frame.
    if (! FLAC__stream_decoder_process_until_end_of_metadata (self->decoder) || self->numChannels == 0 || self->errorSeen)
        return cannotRead ("not a WAV, AIFF or FLAC stream, or damaged");

    if (self->numChannels > maxChannels)
    {
        error = name + " has " + juce::String (self->numChannels) + " channels; only mono and stereo are supported";
        return nullptr;
    }

    // Depths of 1 to 32 bits keep the shift in write between 31 and 0, and a block size of zero
    // would leave no room for a frame.
    if (self->sampleRate <= 0.0 || self->reservoirCapacity <= 0 || self->bitsPerSample <= 0 || self->bitsPerSample > bitsInAnInt)
        return cannotRead ("its FLAC header describes no audio that can be read");

    // Two channels of 4096 frames take 8192 integers. Reading the metadata decodes no audio, so
    // this is in time for the first frame.
    self->reservoir.calloc ((size_t) (self->numChannels * self->reservoirCapacity));
    return self;
}

// A stream cut short stops the decoder with an error after its last whole
// frame; frames that follow an error are not all the stream's own.
bool FlacStreamDecoder::decodeNextFrame()
{
    // Stays at zero when the stream has ended, which is how readNext recognises the end.
    framesInReservoir = framesTaken = 0;

    // One step of libFLAC may pass without delivering a frame, so it is repeated until one arrives
    // or the stream ends.
    while (framesInReservoir == 0 && ! ended)
    {
        const auto progressed = FLAC__stream_decoder_process_single (decoder);
        const auto state = FLAC__stream_decoder_get_state (decoder);
        ended = ! progressed || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED;
    }

    // True at a normal end as well; false only for damage or a refused frame.
    return ! (framesAfterAnError || frameRefused);
}

int FlacStreamDecoder::copyFromReservoir (juce::AudioBuffer<float>& block, int offset)
{
    // Limited by the room left in the block and by the frames not yet taken. The block needs at
    // least numChannels channels.
    const auto frames = juce::jmin (block.getNumSamples() - offset, framesInReservoir - framesTaken);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* destination = block.getWritePointer (channel, offset);
        const auto* integers = reservoir.get() + channel * reservoirCapacity + framesTaken;
        juce::FloatVectorOperations::convertFixedToFloat (destination, integers, fixedToFloatScale, frames);
    }

    framesTaken += frames;
    return frames;
}

// Gives fewer frames than the block holds only at the end of the stream, then 0, and nothing on
// failure. With frames of 4096 and blocks of 1000, the fifth call takes the last 96 and then 904
// from the next frame. Samples after the returned count are left as they were.
std::optional<int> FlacStreamDecoder::readNext (juce::AudioBuffer<float>& block, juce::String& error)
{
    int filled = 0;

    while (filled < block.getNumSamples())
    {
        if (framesTaken == framesInReservoir)
        {
            if (! decodeNextFrame())
            {
                error = "cannot read " + name + ": FLAC frames inside it are damaged or missing";
                return std::nullopt;
            }

            if (framesInReservoir == 0)
                break;
        }

        filled += copyFromReservoir (block, filled);
    }

    return filled;
}
