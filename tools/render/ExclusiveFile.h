#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

// A file created where no file or link of its name was, and written only
// through the handle that created it: whoever may rename files in its
// folder can move the name away or put a link in its place, but never make
// the writes land in another file. Writes are buffered; flush() puts them on
// the disk.
class ExclusiveFile
{
public:
    enum class Creation { created, nameTaken, failed };

    // The file is created with the given permission bits, whatever the
    // umask, or the usual ones without; never with more in between. On
    // failure, failure says why.
    static std::unique_ptr<ExclusiveFile> create (const juce::File& file, std::optional<int> permissions, Creation& outcome,
                                                  juce::String& failure);
    ~ExclusiveFile();

    ExclusiveFile (const ExclusiveFile&) = delete;
    ExclusiveFile& operator= (const ExclusiveFile&) = delete;

    bool write (const void* data, size_t numBytes);
    bool setPosition (juce::int64 position);
    juce::int64 getPosition() const noexcept { return position; }

    // Writes what is buffered and asks the system to put the file on the
    // disk.
    bool flush();

    // Closes the file, dropping what is still buffered; the file stays where
    // it is, and isStillAt() still knows it.
    void close();

    // The bytes the file holds, as the system counts them; -1 when it
    // cannot tell.
    juce::int64 getSizeOnDisk() const;

    // Why the first write, move or flush that failed did; empty while none
    // has.
    const juce::String& getFailure() const noexcept { return failure; }

    // Whether the name still leads to this file, and not to another file or
    // a link put in its place.
    bool isStillAt (const juce::File& file) const;

private:
   #if JUCE_WINDOWS
    using Handle = void*;
   #else
    using Handle = int;
   #endif

    struct Identity
    {
        juce::uint64 volume = 0;
        juce::uint64 index = 0;
        bool operator== (const Identity& other) const noexcept { return volume == other.volume && index == other.index; }
    };

    ExclusiveFile (Handle handle, Identity identity);

    bool writeOut (const char* data, size_t numBytes);
    bool writeBuffer();
    bool fail (const juce::String& reason);

    static std::optional<Identity> identityOf (Handle handle);
    static std::optional<Identity> identityOfName (const juce::File& file);

    Handle handle;
    bool isOpen = true;
    Identity identity;
    std::vector<char> buffer;
    size_t bytesInBuffer = 0;
    juce::int64 position = 0;
    juce::String failure;
};
