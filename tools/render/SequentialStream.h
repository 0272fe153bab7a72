#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <memory>

// Audio arriving through a pipe, a FIFO or standard input: read as it comes,
// never seekable. The first bytes are kept, up to a limit, so that the
// format can be recognised and the header read again from the start, and so
// that the header can be corrected before a reader sees it; past them the
// stream only goes forward.
class SequentialStream final : public juce::InputStream
{
public:
    static constexpr size_t keptBytesLimit = 1 << 20;

    // Standard input.
    SequentialStream();
    // A FIFO or another file that cannot be mapped; nullptr when it cannot
    // be opened.
    static std::unique_ptr<SequentialStream> open (const juce::File& file);
    ~SequentialStream() override;

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override;
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    // Anywhere within the kept bytes, or forward by reading and dropping.
    bool setPosition (juce::int64 newPosition) override;

    // The bytes kept from the start, there to be corrected in place.
    juce::MemoryBlock& keptBytes() noexcept { return kept; }

private:
    SequentialStream (std::FILE* stream, bool closeAtEnd);

    size_t readFromSource (char* destination, size_t maxBytes);
    bool keepsEverythingRead() const noexcept;

    std::FILE* source;
    const bool ownsSource;
    juce::MemoryBlock kept;
    juce::int64 position = 0;
    juce::int64 sourceOffset = 0;
    bool sourceEnded = false;
};
