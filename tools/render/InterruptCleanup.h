#pragma once

#include <juce_core/juce_core.h>

// Removes the run's temporary files when the user stops it (Ctrl+C, SIGTERM,
// a closed terminal) or the program crashes (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), then ends the program as the signal would have, so a
// stopped or crashed render leaves nothing behind and its exit status says
// it failed.
//
// The signal handler may only use what is safe there, so each path is kept
// in a fixed slot in the system's own encoding, ready for the system call
// that removes it.
class InterruptCleanup
{
public:
    static constexpr int noSlot = -1;

    // Installs the handlers; once per program, before the first file.
    static void install();

    // Returns the slot that holds the path, or noSlot when every slot is
    // taken or the path is too long to hold; such a file is then only removed
    // by its owner.
    static int remember (const juce::File& file);
    static void forget (int slot);
};
