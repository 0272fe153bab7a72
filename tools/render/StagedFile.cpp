#include "StagedFile.h"

#include "InterruptCleanup.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if JUCE_WINDOWS
 #include <process.h>
 #define NOMINMAX
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace
{
constexpr size_t streamBufferBytes = 16384;

// Names the process and a random number, so that runs writing the same
// output, at once or one after another, never meet in one temporary file.
juce::File uniqueTemporaryFileFor (const juce::File& destination)
{
   #if JUCE_WINDOWS
    const auto processId = (juce::int64) _getpid();
   #else
    const auto processId = (juce::int64) getpid();
   #endif
    const auto runId = juce::String::toHexString (processId) + "-"
                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return destination.getSiblingFile ("." + destination.getFileName() + "." + runId + ".partial");
}

bool renameOver (const juce::File& from, const juce::File& to)
{
   #if JUCE_WINDOWS
    return MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING) != 0;
   #else
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
   #endif
}

juce::String describe (const juce::Result& status)
{
    if (status.getErrorMessage() == juce::String (std::strerror (ENOSPC)))
        return "disk full";

    return status.getErrorMessage();
}
} // namespace

// Forwards to the staged file, which keeps count of what reached it.
class StagedFile::Stream final : public juce::OutputStream
{
public:
    explicit Stream (StagedFile& stagedFile) : owner (stagedFile) {}

    void flush() override { owner.file->flush(); }
    bool setPosition (juce::int64 position) override { return owner.setPosition (position); }
    juce::int64 getPosition() override { return owner.file->getPosition(); }
    bool write (const void* data, size_t numBytes) override { return owner.write (data, numBytes); }

private:
    StagedFile& owner;
};

StagedFile::StagedFile (juce::File destinationFile, juce::File temporaryFile, std::unique_ptr<juce::FileOutputStream> stream)
    : destination (std::move (destinationFile)),
      temporary (std::move (temporaryFile)),
      file (std::move (stream)),
      cleanupSlot (InterruptCleanup::remember (temporary))
{
}

std::unique_ptr<StagedFile> StagedFile::create (const juce::File& destination, juce::String& error)
{
    const auto temporary = uniqueTemporaryFileFor (destination);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary, streamBufferBytes);

    if (! stream->openedOk())
    {
        const auto status = stream->getStatus();
        stream.reset();
        temporary.deleteFile();
        error = "cannot write " + destination.getFullPathName() + ": " + describe (status);
        return nullptr;
    }

    return std::unique_ptr<StagedFile> (new StagedFile (destination, temporary, std::move (stream)));
}

StagedFile::~StagedFile()
{
    file.reset();

    if (temporary != juce::File())
        temporary.deleteFile();

    InterruptCleanup::forget (cleanupSlot);
}

std::unique_ptr<juce::OutputStream> StagedFile::openStream()
{
    return std::make_unique<Stream> (*this);
}

bool StagedFile::write (const void* data, size_t numBytes)
{
    if (! file->write (data, numBytes))
    {
        writeFailed = true;
        diskFull = temporary.getBytesFreeOnVolume() < (juce::int64) (numBytes + streamBufferBytes);
        return false;
    }

    furthestWritten = juce::jmax (furthestWritten, file->getPosition());
    return true;
}

bool StagedFile::writeAll (const juce::MemoryBlock& data, juce::String& error)
{
    if (write (data.getData(), data.getSize()))
        return true;

    error = cannotWrite (describeFailure (file->getStatus(), temporary.getSize()));
    return false;
}

bool StagedFile::setPosition (juce::int64 position)
{
    if (file->setPosition (position))
        return true;

    writeFailed = true;
    return false;
}

bool StagedFile::finish (juce::String& error)
{
    // Flushing writes what is buffered and asks the system to put it on the
    // disk; a full disk shows here at the latest.
    file->flush();
    const auto status = file->getStatus();
    file.reset();
    const auto sizeOnDisk = temporary.getSize();

    if (! status.failed() && ! writeFailed && sizeOnDisk == furthestWritten)
        return true;

    error = cannotWrite (describeFailure (status, sizeOnDisk));
    return false;
}

juce::String StagedFile::describeFailure (const juce::Result& status, juce::int64 sizeOnDisk) const
{
    if (status.failed())
        return describe (status);

    // A write the disk takes only part of reports no error of its own.
    if (diskFull || temporary.getBytesFreeOnVolume() < (juce::int64) streamBufferBytes)
        return "disk full";

    if (writeFailed)
        return "the file could not be written to the end";

    return "only " + juce::String (sizeOnDisk) + " of " + juce::String (furthestWritten) + " bytes reached the disk";
}

bool StagedFile::commit (juce::String& error)
{
    if (! renameOver (temporary, destination))
    {
        error = cannotWrite ("cannot put it in place of " + destination.getFileName());
        return false;
    }

    temporary = juce::File();
    return true;
}

juce::String StagedFile::cannotWrite (const juce::String& reason) const
{
    return "cannot write " + destination.getFullPathName() + ": " + reason;
}
