#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The settings a CLAP host saves with a project: the very bytes the VST3
// saves for its component (the processor's chunk, then the framework's
// trailer with the bypass), so that a project's settings move between the
// two formats in hosts that let them.
class ClapStateChunk
{
public:
    struct Contents
    {
        juce::MemoryBlock processorState;
        std::optional<bool> bypassed;
    };

    static juce::MemoryBlock write (const juce::MemoryBlock& processorState, bool bypassed);

    // Splits a saved chunk into the processor's part and the bypass, or
    // gives nothing when the trailer's sizes do not fit the data. A chunk
    // without a trailer, as older versions saved it, is the processor's part
    // alone.
    static std::optional<Contents> read (const void* data, size_t size);

private:
    static constexpr const char* trailerIdentifier = "JUCEPrivateData";
    static constexpr const char* bypassProperty = "Bypass";
};
