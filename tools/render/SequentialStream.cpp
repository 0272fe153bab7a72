/*
 * Reads a C stream forward while keeping its first bytes, so that a reader can go back to the
 * start for as long as nothing read has been dropped. read serves kept bytes first and then the
 * source. position is where the reader stands and sourceOffset how much has left the source; the
 * two differ after a step back.
 */
#include "SequentialStream.h"

#include <algorithm>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
#endif

namespace
{
constexpr int skipChunkBytes = 1 << 16;
}

SequentialStream::SequentialStream (std::FILE* stream, bool closeAtEnd)
    : source (stream),
      ownsSource (closeAtEnd)
{
}

SequentialStream::SequentialStream() : SequentialStream (stdin, false)
{
   #if JUCE_WINDOWS
    // Standard input is opened in text mode, which would turn audio bytes
    // that look like line ends into other bytes.
    _setmode (_fileno (stdin), _O_BINARY);
   #endif
}

std::unique_ptr<SequentialStream> SequentialStream::open (const juce::File& file)
{
   #if JUCE_WINDOWS
    auto* stream = _wfopen (file.getFullPathName().toWideCharPointer(), L"rb");
   #else
    auto* stream = std::fopen (file.getFullPathName().toRawUTF8(), "rb");
   #endif

    if (stream == nullptr)
        return nullptr;

    return std::unique_ptr<SequentialStream> (new SequentialStream (stream, true));
}

SequentialStream::~SequentialStream()
{
    if (ownsSource)
        std::fclose (source);
}

bool SequentialStream::isExhausted()
{
    if (position < (juce::int64) kept.getSize())
        return false;

    if (! sourceEnded)
    {
        // Only trying to read shows whether the stream has ended, so one byte is taken and pushed
        // back. This waits if the other end is slow.
        const auto next = std::fgetc (source);

        if (next == EOF)
            sourceEnded = true;
        else
            std::ungetc (next, source);
    }

    return sourceEnded;
}

size_t SequentialStream::readFromSource (char* destination, size_t maxBytes)
{
    const auto got = sourceEnded ? 0 : std::fread (destination, 1, maxBytes, source);

    // fread comes back short only at the end or on an error, and both end the stream for good.
    if (got < maxBytes)
        sourceEnded = true;

    sourceOffset += (juce::int64) got;
    return got;
}

bool SequentialStream::keepsEverythingRead() const noexcept
{
    // Relies on kept holding its size when its bytes are corrected through keptBytes().
    return sourceOffset == (juce::int64) kept.getSize();
}

int SequentialStream::read (void* destination, int maxBytes)
{
    auto* out = static_cast<char*> (destination);
    const auto wanted = (size_t) juce::jmax (0, maxBytes);
    size_t done = 0;

    if (position < (juce::int64) kept.getSize())
    {
        done = std::min (wanted, kept.getSize() - (size_t) position);
        std::memcpy (out, static_cast<const char*> (kept.getData()) + position, done);
    }

    if (done < wanted)
    {
        const auto keeping = keepsEverythingRead();
        const auto fresh = readFromSource (out + done, wanted - done);

        // A read that would pass the limit is not kept even in part. From then on sourceOffset is
        // ahead of kept, so nothing more is appended and kept never has a gap.
        if (keeping && kept.getSize() + fresh <= keptBytesLimit)
            kept.append (out + done, fresh);

        done += fresh;
    }

    position += (juce::int64) done;
    return (int) done;
}

bool SequentialStream::setPosition (juce::int64 newPosition)
{
    if (newPosition >= 0 && newPosition <= (juce::int64) kept.getSize() && keepsEverythingRead())
    {
        position = newPosition;
        return true;
    }

    if (newPosition < position)
        return false;

    char dropped[skipChunkBytes];

    // If the source ends first, position stays where the data ran out.
    while (position < newPosition)
        if (read (dropped, (int) std::min<juce::int64> (skipChunkBytes, newPosition - position)) <= 0)
            return false;

    return true;
}
