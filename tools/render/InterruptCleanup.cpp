/*
 * Keeps the paths of temporary files in fixed static slots that a signal handler can walk without
 * allocating. install sets the handler; remember fills a slot and forget frees it, with the atomic
 * flag telling the handler which paths count.
 */
#include "InterruptCleanup.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>

#if JUCE_WINDOWS
 #include <cwchar>
 #include <stdio.h>
#else
 #include <unistd.h>
#endif

namespace
{
// A run writes at most four outputs.
constexpr int numSlots = 8;
// Counts the closing zero, so a path may have at most 4095 characters.
constexpr size_t longestPath = 4096;

using NativeChar = std::filesystem::path::value_type;

struct Slot
{
    std::atomic<bool> inUse { false };
    NativeChar path[longestPath] {};
};

std::array<Slot, numSlots> slots;

void removeRemembered() noexcept
{
    for (auto& slot : slots)
    {
        if (! slot.inUse.load())
            continue;

       #if JUCE_WINDOWS
        _wunlink (slot.path);
       #else
        unlink (slot.path);
       #endif
    }
}

extern "C" void removeTemporaryFilesAndStop (int signalNumber)
{
    removeRemembered();
    // The default action must be back before raising, or the signal would return to this handler
    // instead of ending the program.
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

std::filesystem::path::string_type nativePathOf (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toRawUTF8()).native();
}
} // namespace

void InterruptCleanup::install()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGFPE, SIGSEGV, SIGABRT, SIGILL })
        std::signal (signalNumber, removeTemporaryFilesAndStop);

   #if ! JUCE_WINDOWS
    for (const auto signalNumber : { SIGHUP, SIGBUS })
        std::signal (signalNumber, removeTemporaryFilesAndStop);
   #endif
}

int InterruptCleanup::remember (const juce::File& file)
{
    const auto path = nativePathOf (file);

    if (path.size() >= longestPath)
        return noSlot;

    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[(size_t) i];

        if (slot.inUse.load())
            continue;

        std::memcpy (slot.path, path.c_str(), (path.size() + 1) * sizeof (NativeChar));
        // Set after the copy, so a signal arriving in between skips the slot rather than unlinking
        // a half-written path.
        slot.inUse.store (true);
        return i;
    }

    return noSlot;
}

void InterruptCleanup::forget (int slot)
{
    if (slot != noSlot)
        slots[(size_t) slot].inUse.store (false);
}
