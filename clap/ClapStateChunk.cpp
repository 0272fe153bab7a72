/*
 * Joins the processor's state and the bypass into one chunk and takes it apart again from the end.
 * Both functions depend on the same layout: processor bytes, a zero size field, the private value
 * tree, the tree's size, the identifier.
 */
#include "ClapStateChunk.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace
{
constexpr size_t sizeFieldBytes = sizeof (juce::int64);
}

juce::MemoryBlock ClapStateChunk::write (const juce::MemoryBlock& processorState, bool bypassed)
{
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);

    juce::ValueTree privateData (trailerIdentifier);
    privateData.setProperty (bypassProperty, juce::var (bypassed), nullptr);
    privateData.writeToStream (trailer);

    // Leaves out the leading zero field: with a 40-byte tree the stream holds 48 bytes, and 40 is
    // written.
    trailer.writeInt64 ((juce::int64) (trailer.getDataSize() - sizeFieldBytes));
    trailer.write (trailerIdentifier, std::strlen (trailerIdentifier));

    juce::MemoryBlock chunk (processorState);
    chunk.append (trailer.getData(), trailer.getDataSize());
    return chunk;
}

std::optional<ClapStateChunk::Contents> ClapStateChunk::read (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    const auto identifierBytes = std::strlen (trailerIdentifier);
    Contents contents;

    const auto endsInTrailer = size >= identifierBytes + sizeFieldBytes
                            && std::memcmp (bytes + size - identifierBytes, trailerIdentifier, identifierBytes) == 0;

    if (! endsInTrailer)
    {
        contents.processorState.append (bytes, size);
        return contents;
    }

    const auto privateSizeAt = size - identifierBytes - sizeFieldBytes;
    // As an unsigned number, a negative size becomes huge and fails the check below.
    const auto privateSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + privateSizeAt);

    // The trailer starts with a size field of its own, before the private data.
    if (privateSizeAt < sizeFieldBytes || privateSize > privateSizeAt - sizeFieldBytes)
        return std::nullopt;

    const auto privateAt = privateSizeAt - (size_t) privateSize;

    if (privateSize > 0)
    {
        const auto privateData = juce::ValueTree::readFromData (bytes + privateAt, (size_t) privateSize);

        if (privateData.hasType (trailerIdentifier) && privateData.hasProperty (bypassProperty))
            contents.bypassed = (bool) privateData.getProperty (bypassProperty);
    }

    // For 100 processor bytes and a 40-byte tree the chunk has 171 bytes: the size sits at 148,
    // the tree at 108, and dropping the 8-byte field before it leaves 100.
    contents.processorState.append (bytes, privateAt - sizeFieldBytes);
    return contents;
}
