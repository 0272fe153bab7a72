/*
 * Keeps a fixed table of files to undo and walks it from a signal handler. Callers claim a slot
 * through one of the remember functions and release it with forget; the slot's action says what
 * the handler does with its path. Table and flag are global because a handler receives nothing but
 * the signal number.
 */
#include "InterruptCleanup.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <cwchar>
 #include <stdio.h>
#else
 #include <cstdio>
 #include <unistd.h>
#endif

namespace
{
// A run writes at most four outputs, each with a temporary file and at most
// two names for its earlier file at once.
constexpr int numSlots = 12;
// Counted in native characters with the terminator, so a path of 4095 fits and one of 4096 is
// refused.
constexpr size_t longestPath = 4096;

using NativeChar = std::filesystem::path::value_type;

// A slot marked filling is claimed but its paths are incomplete, so undo passes over it as it does
// over none.
enum Action : int { none, filling, removeFile, putBack, removeUntilKept };

struct Slot
{
    std::atomic<int> action { none };
    NativeChar path[longestPath] {};
    NativeChar destination[longestPath] {};
};

std::array<Slot, numSlots> slots;
std::atomic<bool> outputsKept { false };

void removePath (const NativeChar* path) noexcept
{
   #if JUCE_WINDOWS
    _wunlink (path);
   #else
    unlink (path);
   #endif
}

bool renamePath (const NativeChar* from, const NativeChar* to) noexcept
{
   #if JUCE_WINDOWS
    return MoveFileExW (from, to, MOVEFILE_REPLACE_EXISTING) != 0;
   #else
    return std::rename (from, to) == 0;
   #endif
}

void undo (const Slot& slot) noexcept
{
    switch (slot.action.load())
    {
        case removeFile:
            removePath (slot.path);
            break;

        // If the rename fails, the kept name stays, as it may be the last one the earlier file
        // has. Once outputs are kept, the rename is skipped.
        case putBack:
            // Renaming one name of a file over another of the same file does
            // nothing: the kept name then goes.
            if (outputsKept.load() || renamePath (slot.path, slot.destination))
                removePath (slot.path);
            break;

        case removeUntilKept:
            if (! outputsKept.load())
                removePath (slot.path);
            break;

        default:
            break;
    }
}

extern "C" void undoAndStop (int signalNumber)
{
    for (const auto& slot : slots)
        undo (slot);

    // The default action must be back before raising, or the signal would enter this handler again
    // instead of ending the program.
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

std::filesystem::path::string_type nativePathOf (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toRawUTF8()).native();
}

bool copyPath (NativeChar* slotPath, const std::filesystem::path::string_type& path)
{
    if (path.size() >= longestPath)
        return false;

    std::memcpy (slotPath, path.c_str(), (path.size() + 1) * sizeof (NativeChar));
    return true;
}

int rememberAs (Action action, const juce::File& file, const juce::File& destination = {})
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[(size_t) i];
        auto expected = (int) none;

        // The exchange claims a free slot in one step, so two callers cannot take the same one.
        if (! slot.action.compare_exchange_strong (expected, filling))
            continue;

        if (! copyPath (slot.path, nativePathOf (file)) || ! copyPath (slot.destination, nativePathOf (destination)))
        {
            slot.action.store (none);
            return InterruptCleanup::noSlot;
        }

        // Stored last, so a signal sees either a slot to ignore or complete paths.
        slot.action.store (action);
        return i;
    }

    return InterruptCleanup::noSlot;
}
} // namespace

void InterruptCleanup::install()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGFPE, SIGSEGV, SIGABRT, SIGILL })
        std::signal (signalNumber, undoAndStop);

   #if ! JUCE_WINDOWS
    for (const auto signalNumber : { SIGHUP, SIGBUS })
        std::signal (signalNumber, undoAndStop);
   #endif
}

int InterruptCleanup::remember (const juce::File& file)
{
    return rememberAs (removeFile, file);
}

int InterruptCleanup::rememberReplaced (const juce::File& kept, const juce::File& destination)
{
    return rememberAs (putBack, kept, destination);
}

int InterruptCleanup::rememberCreated (const juce::File& output)
{
    return rememberAs (removeUntilKept, output);
}

void InterruptCleanup::keepOutputs()
{
    // One store changes what every putBack and removeUntilKept slot does, so no stop finds some
    // outputs kept and others not.
    outputsKept.store (true);
}

void InterruptCleanup::forget (int slot)
{
    if (slot != noSlot)
        slots[(size_t) slot].action.store (none);
}
