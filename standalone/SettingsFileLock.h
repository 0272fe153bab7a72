#pragma once

#include <juce_core/juce_core.h>

// Holds an exclusive lock, shared with every other running copy of the
// application, on a lock file kept beside the settings file: two copies
// that save at once take turns. The lock file lies in the user's own
// folder, never in a folder others can write to, and is opened without
// following a link.
class SettingsFileLock
{
public:
    // Waits for the lock; holds none when the lock file cannot be opened
    // (a read-only folder), as a lone copy needs none.
    explicit SettingsFileLock (const juce::File& settingsFile);
    ~SettingsFileLock();

    SettingsFileLock (const SettingsFileLock&) = delete;
    SettingsFileLock& operator= (const SettingsFileLock&) = delete;

    bool isHeld() const { return descriptor >= 0; }

private:
    static constexpr int privateFileMode = 0600;

    int descriptor = -1;
};
