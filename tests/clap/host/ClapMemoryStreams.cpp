/*
 * Serves CLAP's C stream callbacks from byte vectors, finding the object again through the ctx
 * pointer set in the constructor. Reading and writing are independent: what is written never
 * becomes readable here.
 */
#include "ClapMemoryStreams.h"

#include <algorithm>
#include <cstring>

ClapMemoryStreams::ClapMemoryStreams (std::vector<uint8_t> bytes, size_t pieceLength)
    : readable (std::move (bytes)), piece (pieceLength)
{
    inputStream.ctx = this;
    inputStream.read = read;
    outputStream.ctx = this;
    outputStream.write = write;
}

int64_t ClapMemoryStreams::read (const clap_istream_t* stream, void* buffer, uint64_t size)
{
    auto& self = *static_cast<ClapMemoryStreams*> (stream->ctx);
    // With 10 bytes held and a piece of 4, reads of 16 return 4, 4, 2 and then 0, which marks the
    // end.
    const auto length = (size_t) std::min<uint64_t> ({ size, self.piece, self.readable.size() - self.readPosition });

    if (length > 0)
        std::memcpy (buffer, self.readable.data() + self.readPosition, length);

    self.readPosition += length;
    return (int64_t) length;
}

int64_t ClapMemoryStreams::write (const clap_ostream_t* stream, const void* buffer, uint64_t size)
{
    auto& self = *static_cast<ClapMemoryStreams*> (stream->ctx);
    const auto length = (size_t) std::min<uint64_t> (size, self.piece);
    const auto* bytes = static_cast<const uint8_t*> (buffer);
    self.writtenBytes.insert (self.writtenBytes.end(), bytes, bytes + length);
    // The plug-in must offer the bytes beyond this count again.
    return (int64_t) length;
}
