#include "StagedFile.h"

#include "InterruptCleanup.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

namespace
{
constexpr int attemptsAtAFreshName = 16;
constexpr int randomNameDigits = 16;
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

// The permission bits of the file a new one replaces, if a file (not a link
// to one) is there.
std::optional<int> permissionsOf (const juce::File& destination)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (destination);
    return std::nullopt;
   #else
    struct stat info {};

    if (lstat (destination.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    return (int) (info.st_mode & permissionBits);
   #endif
}

struct Temporary
{
    juce::File name;
    std::unique_ptr<ExclusiveFile> file;
};

std::optional<Temporary> createTemporaryFileFor (const juce::File& destination, juce::String& failure)
{
    const auto permissions = permissionsOf (destination);

    for (int attempt = 0; attempt < attemptsAtAFreshName; ++attempt)
    {
        const auto candidate = freshSiblingOf (destination, "partial");
        auto outcome = ExclusiveFile::Creation::failed;
        auto file = ExclusiveFile::create (candidate, permissions, outcome, failure);

        switch (outcome)
        {
            case ExclusiveFile::Creation::created: return Temporary { candidate, std::move (file) };
            case ExclusiveFile::Creation::nameTaken: continue;
            case ExclusiveFile::Creation::failed: return std::nullopt;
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
} // namespace

// Forwards to the staged file, which keeps count of what reached it.
class StagedFile::Stream final : public juce::OutputStream
{
public:
    explicit Stream (StagedFile& stagedFile) : owner (stagedFile) {}

    void flush() override { owner.file->flush(); }
    bool setPosition (juce::int64 position) override { return owner.file->setPosition (position); }
    juce::int64 getPosition() override { return owner.file->getPosition(); }
    bool write (const void* data, size_t numBytes) override { return owner.write (data, numBytes); }

private:
    StagedFile& owner;
};

StagedFile::StagedFile (juce::File destinationFile, juce::File temporaryFile, std::unique_ptr<ExclusiveFile> openFile)
    : destination (std::move (destinationFile)),
      temporary (std::move (temporaryFile)),
      file (std::move (openFile)),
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
    auto created = createTemporaryFileFor (destination, failure);

    if (! created)
    {
        error = "cannot write " + destination.getFullPathName() + ": " + failure;
        return nullptr;
    }

    return std::unique_ptr<StagedFile> (new StagedFile (destination, created->name, std::move (created->file)));
}

StagedFile::~StagedFile()
{
    file.reset();

    if (temporary != juce::File())
        temporary.deleteFile();

    InterruptCleanup::forget (cleanupSlot);
    InterruptCleanup::forget (createdSlot);
    forgetReplacedFile (true);
}

std::unique_ptr<juce::OutputStream> StagedFile::openStream()
{
    return std::make_unique<Stream> (*this);
}

bool StagedFile::write (const void* data, size_t numBytes)
{
    if (! file->write (data, numBytes))
        return false;

    furthestWritten = juce::jmax (furthestWritten, file->getPosition());
    return true;
}

bool StagedFile::writeAll (const juce::MemoryBlock& data, juce::String& error)
{
    if (write (data.getData(), data.getSize()))
        return true;

    error = cannotWrite (file->getFailure());
    return false;
}

bool StagedFile::finish (juce::String& error)
{
    // Flushing writes what is buffered and asks the system to put it on the
    // disk; a full disk shows here at the latest.
    file->flush();
    const auto sizeOnDisk = file->getSizeOnDisk();
    const auto failure = file->getFailure();
    file->close();

    if (failure.isEmpty() && sizeOnDisk == furthestWritten)
        return true;

    error = cannotWrite (failure.isNotEmpty() ? failure
                                              : "only " + juce::String (sizeOnDisk) + " of " + juce::String (furthestWritten)
                                                    + " bytes reached the disk");
    return false;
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
    if (! checkDestination (error))
        return false;

    // Whoever may rename files in the folder may have put another file or a
    // link in the temporary file's place; that is never put in place of the
    // output.
    if (! file->isStillAt (temporary))
    {
        error = cannotWrite ("its temporary file " + temporary.getFileName() + " was replaced by another program during the run");
        return false;
    }

    if (! keepReplacedFile (error))
        return false;

    rememberAsPlaced();

    if (! renameOver (temporary, destination))
    {
        error = cannotWrite ("cannot put it in place of " + destination.getFileName());
        undoKeepingReplacedFile();
        return false;
    }

    InterruptCleanup::forget (std::exchange (cleanupSlot, InterruptCleanup::noSlot));
    temporary = juce::File();
    committed = true;
    return true;
}

// A second name for the file about to be replaced, so that revert() can put
// it back: a hard link where the file system has them, which leaves the
// destination in place until the rename; else the file moved aside. Each
// step is remembered before it is taken, so that a stop at any moment finds
// it: a second name is removed, a file moved aside is put back.
bool StagedFile::keepReplacedFile (juce::String& error)
{
    if (! destination.existsAsFile())
        return true;

    replaced = freshSiblingOf (destination, "previous");
    replacedSlot = InterruptCleanup::remember (replaced);
    std::error_code linkError;
    std::filesystem::create_hard_link (nativePathOf (destination), nativePathOf (replaced), linkError);
    keptByLink = ! linkError;

    if (keptByLink)
        return true;

    rememberToPutBack();

    if (! renameOver (destination, replaced))
    {
        forgetReplacedFile (false);
        error = cannotWrite ("cannot keep the earlier " + destination.getFileName() + " until the run is complete");
        return false;
    }

    return true;
}

// From the rename on, a stop before the run keeps its outputs undoes it: the
// replaced file goes back, and an output that replaced nothing goes.
void StagedFile::rememberAsPlaced()
{
    if (replaced == juce::File())
        createdSlot = InterruptCleanup::rememberCreated (destination);
    else if (keptByLink)
        rememberToPutBack();
}

// Remembered anew before the old slot goes, so that a stop in between finds
// one of them.
void StagedFile::rememberToPutBack()
{
    const auto putBack = InterruptCleanup::rememberReplaced (replaced, destination);
    InterruptCleanup::forget (replacedSlot);
    replacedSlot = putBack;
}

// The new file did not go in place: a second name of the earlier file goes,
// and a file moved aside comes back.
void StagedFile::undoKeepingReplacedFile()
{
    InterruptCleanup::forget (std::exchange (createdSlot, InterruptCleanup::noSlot));

    if (replaced == juce::File())
        return;

    if (keptByLink)
        forgetReplacedFile (true);
    else
        putBackReplacedFile();
}

// A file that cannot be put back stays under the name it is kept by: it is
// never removed.
void StagedFile::putBackReplacedFile()
{
    renameOver (replaced, destination);
    forgetReplacedFile (false);
}

void StagedFile::revert()
{
    if (! committed)
        return;

    if (replaced != juce::File())
        putBackReplacedFile();
    else
        destination.deleteFile();

    InterruptCleanup::forget (std::exchange (createdSlot, InterruptCleanup::noSlot));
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
    InterruptCleanup::forget (std::exchange (createdSlot, InterruptCleanup::noSlot));
    forgetReplacedFile (true);
}

juce::String StagedFile::cannotWrite (const juce::String& reason) const
{
    return "cannot write " + destination.getFullPathName() + ": " + reason;
}
