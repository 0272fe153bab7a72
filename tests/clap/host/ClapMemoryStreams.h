#pragma once

#include <clap/stream.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// A plug-in's state in memory, read through a clap_istream and written
// through a clap_ostream. Either may move fewer bytes per call than asked,
// as streams over files and sockets do: a plug-in must carry on until it
// has all it needs.
class ClapMemoryStreams
{
public:
    static constexpr size_t anyLength = std::numeric_limits<size_t>::max();

    // bytes are what input() reads; pieceLength the most bytes that one read
    // or write moves.
    explicit ClapMemoryStreams (std::vector<uint8_t> bytes = {}, size_t pieceLength = anyLength);

    ClapMemoryStreams (const ClapMemoryStreams&) = delete;
    ClapMemoryStreams& operator= (const ClapMemoryStreams&) = delete;

    const clap_istream_t* input() const noexcept { return &inputStream; }
    const clap_ostream_t* output() const noexcept { return &outputStream; }

    // What output() received.
    const std::vector<uint8_t>& written() const noexcept { return writtenBytes; }

private:
    static int64_t CLAP_ABI read (const clap_istream_t* stream, void* buffer, uint64_t size);
    static int64_t CLAP_ABI write (const clap_ostream_t* stream, const void* buffer, uint64_t size);

    std::vector<uint8_t> readable;
    size_t readPosition = 0;
    std::vector<uint8_t> writtenBytes;
    size_t piece;
    clap_istream_t inputStream {};
    clap_ostream_t outputStream {};
};
