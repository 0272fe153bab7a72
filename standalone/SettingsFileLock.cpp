/*
 * Takes an exclusive flock on a file beside the settings file when constructed and gives it up
 * when destroyed; any failure on the way leaves the descriptor at -1.
 */
#include "SettingsFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SettingsFileLock::SettingsFileLock (const juce::File& settingsFile)
{
    const auto lockFile = settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");

    if (! lockFile.getParentDirectory().createDirectory())
        return;

    descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, privateFileMode);

    if (descriptor < 0)
        return;

    // A signal that interrupts the wait gives EINTR and the wait starts over; other errors end it
    // without a lock.
    while (::flock (descriptor, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            ::close (descriptor);
            descriptor = -1;
            return;
        }
    }
}

SettingsFileLock::~SettingsFileLock()
{
    // Closing the file lets go of the lock.
    if (descriptor >= 0)
        ::close (descriptor);
}
