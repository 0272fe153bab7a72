#pragma once

#include <juce_core/juce_core.h>

// Undoes what a run has done to the user's files when the user stops it
// (Ctrl+C, SIGTERM, a closed terminal) or the program crashes (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT), then ends the program as the signal
// would have, so a stopped or crashed render leaves every output as it was
// and its exit status says it failed: temporary files are removed, an
// earlier output kept aside while its replacement is put in place goes back
// to its place, and an output that replaced nothing is removed again, until
// the run has put every output in place and keeps them.
//
// The signal handler may only use what is safe there, so each path is kept
// in a fixed slot in the system's own encoding, ready for the system calls
// that remove or rename it.
class InterruptCleanup
{
public:
    static constexpr int noSlot = -1;

    // Installs the handlers; once per program, before the first file.
    static void install();

    // Each returns the slot that holds the path, or noSlot when every slot is
    // taken or a path is too long to hold; such a file is then left to its
    // owner.
    //
    // A temporary file, removed.
    static int remember (const juce::File& file);
    // An earlier output under the name it is kept by: renamed back over its
    // destination, and removed if that leaves it a second name of the file
    // there (a hard link); only removed once the outputs are kept.
    static int rememberReplaced (const juce::File& kept, const juce::File& destination);
    // An output put where there was none, removed until the outputs are kept.
    static int rememberCreated (const juce::File& output);

    // From here on a stop leaves every output in place.
    static void keepOutputs();

    static void forget (int slot);
};
