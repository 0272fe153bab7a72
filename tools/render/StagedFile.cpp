#include "StagedFile.h"

#include "InterruptCleanup.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#if JUCE_WINDOWS
 #define NOMINMAX
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
constexpr size_t streamBufferBytes = 16384;
// What every way of finding the disk full says.
const char* const diskFullText = "disk full";
constexpr int attemptsAtAFreshName = 16;
constexpr int randomNameDigits = 16;
constexpr int newFileMode = 0644;
constexpr int permissionBits = 07777;

// A random name of fixed length beside the destination, whatever the
// destination's own name: the longest legal name still leaves room for it.
// Runs writing the same output never meet in one such file.
juce::File freshSiblingOf (const juce::File& destination, const char* kind)
{
    const auto random = (juce::uint64) juce::Random::getSystemRandom().nextInt64();
    return destination.getSiblingFile (".vortelline-" + juce::String::toHexString ((juce::int64) random).paddedLeft ('0', randomNameDigits)
                                       + "." + kind);
}

enum class Creation { created, nameTaken, failed };

#if ! JUCE_WINDOWS
juce::String describeSystemError (int number)
{
    return juce::String (number == ENOSPC ? diskFullText : std::strerror (number));
}
#endif

// Creates the file only where no file or link of its name is: whatever
// someone put there before is never written through. The permissions are
// those given, whatever the umask, when the file replaces one that had them;
// it is created with no more than those, so it is never readable by others
// in between.
Creation createExclusively (const juce::File& file, std::optional<int> permissions, juce::String& failure)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (permissions);
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        const auto code = GetLastError();
        failure = "the file cannot be created (Windows error " + juce::String ((int) code) + ")";
        return code == ERROR_FILE_EXISTS ? Creation::nameTaken : Creation::failed;
    }

    CloseHandle (handle);
    return Creation::created;
   #else
    const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  (mode_t) permissions.value_or (newFileMode));

    if (descriptor < 0)
    {
        failure = describeSystemError (errno);
        return errno == EEXIST ? Creation::nameTaken : Creation::failed;
    }

    const auto modeSet = ! permissions || fchmod (descriptor, (mode_t) *permissions) == 0;
    failure = modeSet ? juce::String() : describeSystemError (errno);
    close (descriptor);

    if (! modeSet)
    {
        file.deleteFile();
        return Creation::failed;
    }

    return Creation::created;
   #endif
}

// The permission bits of the file a new one replaces, if there is one.
std::optional<int> permissionsOf (const juce::File& destination)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (destination);
    return std::nullopt;
   #else
    struct stat info {};

    if (stat (destination.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    return (int) (info.st_mode & permissionBits);
   #endif
}

std::optional<juce::File> createTemporaryFileFor (const juce::File& destination, juce::String& failure)
{
    const auto permissions = permissionsOf (destination);

    for (int attempt = 0; attempt < attemptsAtAFreshName; ++attempt)
    {
        const auto candidate = freshSiblingOf (destination, "partial");

        switch (createExclusively (candidate, permissions, failure))
        {
            case Creation::created: return candidate;
            case Creation::nameTaken: continue;
            case Creation::failed: return std::nullopt;
        }
    }

    failure = "no free temporary name beside it";
    return std::nullopt;
}

std::filesystem::path nativePathOf (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toRawUTF8());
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
        return diskFullText;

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
    if (destination.isDirectory())
    {
        error = "cannot write " + destination.getFullPathName() + ": it is a folder";
        return nullptr;
    }

    juce::String failure;
    const auto created = createTemporaryFileFor (destination, failure);

    if (! created)
    {
        error = "cannot write " + destination.getFullPathName() + ": " + failure;
        return nullptr;
    }

    const auto temporary = *created;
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
    forgetReplacedFile (true);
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
        return diskFullText;

    if (writeFailed)
        return "the file could not be written to the end";

    return "only " + juce::String (sizeOnDisk) + " of " + juce::String (furthestWritten) + " bytes reached the disk";
}

bool StagedFile::checkDestination (juce::String& error) const
{
    if (! destination.isDirectory())
        return true;

    error = cannotWrite ("it is a folder");
    return false;
}

bool StagedFile::commit (juce::String& error)
{
    if (! checkDestination (error) || ! keepReplacedFile (error))
        return false;

    if (! renameOver (temporary, destination))
    {
        error = cannotWrite ("cannot put it in place of " + destination.getFileName());
        restoreReplacedFile();
        return false;
    }

    temporary = juce::File();
    committed = true;
    return true;
}

// A second name for the file about to be replaced, so that revert() can put
// it back: a hard link where the file system has them, which leaves the
// destination in place until the rename; else the file moved aside.
bool StagedFile::keepReplacedFile (juce::String& error)
{
    if (! destination.existsAsFile())
        return true;

    const auto kept = freshSiblingOf (destination, "previous");
    std::error_code linkError;
    std::filesystem::create_hard_link (nativePathOf (destination), nativePathOf (kept), linkError);

    if (linkError && ! renameOver (destination, kept))
    {
        error = cannotWrite ("cannot keep the earlier " + destination.getFileName() + " until the run is complete");
        return false;
    }

    replaced = kept;
    replacedSlot = InterruptCleanup::remember (replaced);
    return true;
}

void StagedFile::restoreReplacedFile()
{
    if (replaced != juce::File() && renameOver (replaced, destination))
        forgetReplacedFile (false);
}

void StagedFile::revert()
{
    if (! committed)
        return;

    if (replaced != juce::File())
        restoreReplacedFile();
    else
        destination.deleteFile();

    committed = false;
}

void StagedFile::forgetReplacedFile (bool removeIt)
{
    if (replaced == juce::File())
        return;

    if (removeIt)
        replaced.deleteFile();

    InterruptCleanup::forget (replacedSlot);
    replacedSlot = InterruptCleanup::noSlot;
    replaced = juce::File();
}

void StagedFile::keepReplacement()
{
    forgetReplacedFile (true);
}

juce::String StagedFile::cannotWrite (const juce::String& reason) const
{
    return "cannot write " + destination.getFullPathName() + ": " + reason;
}
