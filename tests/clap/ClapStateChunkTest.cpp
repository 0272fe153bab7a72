#include "clap/ClapStateChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const std::string processorPart { "VC2!processor state" };
const std::string identifier { "JUCEPrivateData" };

juce::MemoryBlock blockOf (const std::string& bytes)
{
    return { bytes.data(), bytes.size() };
}

std::string stringOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// The processor's part, then a trailer as the framework lays it out, with
// whatever private data and size field a test gives it.
std::string chunkWithTrailer (const std::string& privateData, juce::uint64 declaredPrivateSize)
{
    juce::MemoryOutputStream out;
    out.write (processorPart.data(), processorPart.size());
    out.writeInt64 (0);
    out.write (privateData.data(), privateData.size());
    out.writeInt64 ((juce::int64) declaredPrivateSize);
    out.write (identifier.data(), identifier.size());
    return stringOf (out.getMemoryBlock());
}
} // namespace

TEST (ClapStateChunk, WhatItWritesReadsBackAsTheProcessorsPartAndTheBypass)
{
    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "engaged");
        const auto chunk = ClapStateChunk::write (blockOf (processorPart), bypassed);
        const auto contents = ClapStateChunk::read (chunk.getData(), chunk.getSize());

        ASSERT_TRUE (contents.has_value());
        EXPECT_EQ (stringOf (contents->processorState), processorPart);
        EXPECT_EQ (contents->bypassed, std::optional<bool> (bypassed));
    }
}

// A chunk saved before the bypass was kept has no trailer: all of it is the
// processor's.
TEST (ClapStateChunk, AChunkWithoutTrailerIsTheProcessorsPartAlone)
{
    const auto contents = ClapStateChunk::read (processorPart.data(), processorPart.size());

    ASSERT_TRUE (contents.has_value());
    EXPECT_EQ (stringOf (contents->processorState), processorPart);
    EXPECT_FALSE (contents->bypassed.has_value());
}

// Sizes from a damaged or hostile file never reach past the data: the
// chunk is refused whole.
TEST (ClapStateChunk, TrailerSizesThatDoNotFitTheDataAreRefused)
{
    const std::string privateData (8, 'x');
    const struct
    {
        const char* name;
        std::string chunk;
    } rows[] {
        { "longer than the data", chunkWithTrailer (privateData, 4096) },
        { "the largest size", chunkWithTrailer (privateData, ~juce::uint64 {}) },
        { "reaching into the processor's part", chunkWithTrailer (privateData, privateData.size() + processorPart.size() + 8) },
        { "one byte too many", chunkWithTrailer (privateData, privateData.size() + processorPart.size() + 1) },
        { "no room for the leading size field", std::string (8, '\0') + identifier },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_FALSE (ClapStateChunk::read (row.chunk.data(), row.chunk.size()).has_value());
    }
}

// Private data that is no tree of the framework's leaves the bypass as it is.
TEST (ClapStateChunk, UnreadablePrivateDataGivesNoBypass)
{
    const std::string privateData { "\x01\x02garbage" };
    const auto chunk = chunkWithTrailer (privateData, privateData.size());
    const auto contents = ClapStateChunk::read (chunk.data(), chunk.size());

    ASSERT_TRUE (contents.has_value());
    EXPECT_EQ (stringOf (contents->processorState), processorPart);
    EXPECT_FALSE (contents->bypassed.has_value());
}
