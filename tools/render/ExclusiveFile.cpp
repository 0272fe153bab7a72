/*
 * Creates a file under a name that was free and writes to it through one handle, with separate
 * system calls for Windows and POSIX. Data goes from write() into a buffer, then through
 * writeBuffer() to writeOut(), which loops until the system has taken all of it. The first failure
 * is kept and stops later writes, moves and flushes. The identity read at creation lets
 * isStillAt() tell this file from another one under the same name. Call flush() before close(),
 * because close() drops what is still buffered.
 */
#include "ExclusiveFile.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
constexpr size_t bufferBytes = 16384;
// What every way of finding the disk full says.
const char* const diskFullText = "disk full";
const char* const writtenOnlyInPart = "the file could not be written to the end";

#if JUCE_WINDOWS
juce::String describeSystemError (DWORD code)
{
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
        return diskFullText;

    return "Windows error " + juce::String ((int) code);
}

// Call this straight after the call that failed, since a later system call can replace the code.
juce::String describeLastError()
{
    return describeSystemError (GetLastError());
}
#else
constexpr int newFileMode = 0644;

// Reads errno, so nothing that may change it can come between the failed call and this one.
juce::String describeLastError()
{
    return juce::String (errno == ENOSPC ? diskFullText : std::strerror (errno));
}
#endif
} // namespace

ExclusiveFile::ExclusiveFile (Handle fileHandle, Identity fileIdentity)
    : handle (fileHandle), identity (fileIdentity), buffer (bufferBytes)
{
}

#if JUCE_WINDOWS
std::unique_ptr<ExclusiveFile> ExclusiveFile::create (const juce::File& file, std::optional<int> permissions, Creation& outcome,
                                                      juce::String& failure)
{
    // Windows gives a new file the folder's permissions. Opened unshared, the
    // file can be neither opened, renamed nor deleted by others while it is
    // written.
    juce::ignoreUnused (permissions);
    // CREATE_NEW checks the name and creates the file in one step, so an existing file is never
    // opened or emptied.
    const auto created = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);

    if (created == INVALID_HANDLE_VALUE)
    {
        // Kept in a variable because both the text and the outcome need it, and building the text
        // could change the last error.
        const auto code = GetLastError();
        failure = "the file cannot be created (" + describeSystemError (code) + ")";
        outcome = code == ERROR_FILE_EXISTS ? Creation::nameTaken : Creation::failed;
        return nullptr;
    }

    const auto identity = identityOf (created);

    if (! identity)
    {
        // Taken before the cleanup below, whose calls can set an error of their own.
        failure = describeLastError();
        CloseHandle (created);
        DeleteFileW (file.getFullPathName().toWideCharPointer());
        outcome = Creation::failed;
        return nullptr;
    }

    outcome = Creation::created;
    return std::unique_ptr<ExclusiveFile> (new ExclusiveFile (created, *identity));
}

void ExclusiveFile::close()
{
    // The destructor calls close() too; the flag keeps a handle from being closed twice, when its
    // value may already belong to something else.
    if (std::exchange (isOpen, false))
        CloseHandle (handle);
}

bool ExclusiveFile::writeOut (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        // WriteFile counts in 32 bits, so larger blocks go in pieces: 5368709120 bytes are written
        // as 4294967295 and then 1073741825.
        const auto chunk = (DWORD) juce::jmin (numBytes, (size_t) std::numeric_limits<DWORD>::max());
        DWORD written = 0;

        if (! WriteFile (handle, data, chunk, &written, nullptr))
            return fail (describeLastError());

        // A success that takes no bytes would otherwise keep this loop running forever.
        if (written == 0)
            return fail (writtenOnlyInPart);

        data += written;
        numBytes -= written;
    }

    return true;
}

bool ExclusiveFile::setPosition (juce::int64 newPosition)
{
    LARGE_INTEGER distance {};
    distance.QuadPart = newPosition;

    // The buffered bytes belong at the old position, so they must go out before the handle moves.
    if (! writeBuffer())
        return false;

    if (! SetFilePointerEx (handle, distance, nullptr, FILE_BEGIN))
        return fail (describeLastError());

    position = newPosition;
    return true;
}

bool ExclusiveFile::flush()
{
    return writeBuffer() && (FlushFileBuffers (handle) || fail (describeLastError()));
}

juce::int64 ExclusiveFile::getSizeOnDisk() const
{
    LARGE_INTEGER size {};
    return GetFileSizeEx (handle, &size) ? (juce::int64) size.QuadPart : -1;
}

std::optional<ExclusiveFile::Identity> ExclusiveFile::identityOf (Handle fileHandle)
{
    BY_HANDLE_FILE_INFORMATION information {};

    if (! GetFileInformationByHandle (fileHandle, &information))
        return std::nullopt;

    // The index comes in two 32-bit halves: high 1 and low 2 give 4294967298.
    return Identity { information.dwVolumeSerialNumber,
                      ((juce::uint64) information.nFileIndexHigh << 32) | information.nFileIndexLow };
}

std::optional<ExclusiveFile::Identity> ExclusiveFile::identityOfName (const juce::File& file)
{
    // A link or junction in the file's place is opened as itself, not
    // followed.
    const auto opened = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (opened == INVALID_HANDLE_VALUE)
        return std::nullopt;

    const auto found = identityOf (opened);
    CloseHandle (opened);
    return found;
}
#else
std::unique_ptr<ExclusiveFile> ExclusiveFile::create (const juce::File& file, std::optional<int> permissions, Creation& outcome,
                                                      juce::String& failure)
{
    const auto path = file.getFullPathName();
    // With O_EXCL an existing name fails, even when it is a link. The umask can only take bits
    // away here, so the file never starts with more than was asked for.
    const auto descriptor = open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  (mode_t) permissions.value_or (newFileMode));

    if (descriptor < 0)
    {
        outcome = errno == EEXIST ? Creation::nameTaken : Creation::failed;
        failure = describeLastError();
        return nullptr;
    }

    const auto identity = identityOf (descriptor);

    // Gives back the bits the umask removed: 0664 under a umask of 022 is opened as 0644 and
    // becomes 0664 here. Without requested permissions the umask's result stands.
    if (! identity || (permissions && fchmod (descriptor, (mode_t) *permissions) != 0))
    {
        // Read before close and unlink, which may overwrite errno.
        failure = describeLastError();
        ::close (descriptor);
        unlink (path.toRawUTF8());
        outcome = Creation::failed;
        return nullptr;
    }

    outcome = Creation::created;
    return std::unique_ptr<ExclusiveFile> (new ExclusiveFile (descriptor, *identity));
}

void ExclusiveFile::close()
{
    if (std::exchange (isOpen, false))
        ::close (handle);
}

bool ExclusiveFile::writeOut (const char* data, size_t numBytes)
{
    // A write the disk takes only part of says nothing; the next one says
    // why.
    while (numBytes > 0)
    {
        const auto written = ::write (handle, data, numBytes);

        // A signal interrupted the call before any byte was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;

        if (written < 0)
            return fail (describeLastError());

        if (written == 0)
            return fail (writtenOnlyInPart);

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool ExclusiveFile::setPosition (juce::int64 newPosition)
{
    if (! writeBuffer())
        return false;

    if (lseek (handle, (off_t) newPosition, SEEK_SET) < 0)
        return fail (describeLastError());

    position = newPosition;
    return true;
}

bool ExclusiveFile::flush()
{
    // fsync knows nothing of bytes still in the buffer, so they are handed to the system first.
    return writeBuffer() && (fsync (handle) == 0 || fail (describeLastError()));
}

juce::int64 ExclusiveFile::getSizeOnDisk() const
{
    // Bytes still in the buffer are not counted until they are written out.
    struct stat information {};
    return fstat (handle, &information) == 0 ? (juce::int64) information.st_size : -1;
}

std::optional<ExclusiveFile::Identity> ExclusiveFile::identityOf (Handle descriptor)
{
    struct stat information {};

    if (fstat (descriptor, &information) != 0)
        return std::nullopt;

    return Identity { (juce::uint64) information.st_dev, (juce::uint64) information.st_ino };
}

std::optional<ExclusiveFile::Identity> ExclusiveFile::identityOfName (const juce::File& file)
{
    struct stat information {};

    // lstat looks at a link itself, and anything but a regular file has no identity here, so a
    // link put in place never matches.
    if (lstat (file.getFullPathName().toRawUTF8(), &information) != 0 || ! S_ISREG (information.st_mode))
        return std::nullopt;

    return Identity { (juce::uint64) information.st_dev, (juce::uint64) information.st_ino };
}
#endif

ExclusiveFile::~ExclusiveFile()
{
    close();
}

bool ExclusiveFile::write (const void* data, size_t numBytes)
{
    if (failure.isNotEmpty() || ! isOpen)
        return false;

    // Makes room first: with 16000 bytes held, 1000 more would make 17000, over 16384, so the
    // 16000 go out and the 1000 start a new buffer.
    if (bytesInBuffer + numBytes > buffer.size() && ! writeBuffer())
        return false;

    // A block as large as the buffer goes straight to the file. The check above has already
    // emptied the buffer, so the bytes keep their order.
    if (numBytes >= buffer.size())
    {
        if (! writeOut (static_cast<const char*> (data), numBytes))
            return false;
    }
    else
    {
        std::memcpy (buffer.data() + bytesInBuffer, data, numBytes);
        bytesInBuffer += numBytes;
    }

    // Counts bytes accepted, including those only buffered, so it can be ahead of the system's own
    // file position.
    position += (juce::int64) numBytes;
    return true;
}

bool ExclusiveFile::writeBuffer()
{
    if (failure.isNotEmpty() || ! isOpen)
        return false;

    // Emptied before the write, so a failed block is not sent twice; after a failure nothing more
    // is written anyway. With nothing pending, writeOut() returns true at once.
    const auto pending = bytesInBuffer;
    bytesInBuffer = 0;
    return writeOut (buffer.data(), pending);
}

bool ExclusiveFile::fail (const juce::String& reason)
{
    // Later errors often follow from the first, so only the first is kept. The result is always
    // false, which lets callers return this call directly.
    if (failure.isEmpty())
        failure = reason;

    return false;
}

bool ExclusiveFile::isStillAt (const juce::File& file) const
{
    const auto found = identityOfName (file);
    return found && *found == identity;
}
