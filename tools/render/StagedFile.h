#pragma once

#include "ExclusiveFile.h"
#include "InterruptCleanup.h"

#include <juce_core/juce_core.h>

#include <memory>

// One output of a run, written under a temporary name of its own beside its
// destination and renamed over the destination only by commit(): a file
// already at the destination stays as it is until its replacement is
// complete, two runs writing the same output never share a partial file, and
// a run that fails or is stopped leaves nothing behind. Dropped without
// commit(), it removes what it wrote. The temporary file is created where no
// file or link of its name was, with the permissions of the file it will
// replace, and written only through the handle that created it. After
// commit(), revert() puts the replaced file back, until keepReplacement()
// lets it go: a run with several outputs replaces all of them or none, and
// a stop before the run keeps them undoes the replacement too (see
// InterruptCleanup).
class StagedFile
{
public:
    static std::unique_ptr<StagedFile> create (const juce::File& destination, juce::String& error);
    ~StagedFile();

    // A stream into the temporary file; a writer that wants to own its stream
    // may. Every stream handed out must be gone before finish().
    std::unique_ptr<juce::OutputStream> openStream();

    // Writes the whole of data, for files made in one piece; on failure,
    // error names the destination and why.
    bool writeAll (const juce::MemoryBlock& data, juce::String& error);

    // Flushes the file to the disk, closes it, and checks that every byte
    // written is there. On failure, error names the destination and why.
    bool finish (juce::String& error);

    // Fails, with error saying why, when the destination cannot be
    // replaced: a folder of that name.
    bool checkDestination (juce::String& error) const;

    // Renames the finished file over the destination in one step; fails
    // when its temporary name no longer leads to it.
    bool commit (juce::String& error);
    void revert();
    void keepReplacement();

    const juce::File& getDestination() const noexcept { return destination; }
    juce::String cannotWrite (const juce::String& reason) const;

private:
    class Stream;

    StagedFile (juce::File destinationFile, juce::File temporaryFile, std::unique_ptr<ExclusiveFile> openFile);

    bool write (const void* data, size_t numBytes);
    bool keepReplacedFile (juce::String& error);
    void rememberAsPlaced();
    void rememberToPutBack();
    void undoKeepingReplacedFile();
    void putBackReplacedFile();
    void forgetReplacedFile (bool removeIt);

    juce::File destination;
    juce::File temporary;
    std::unique_ptr<ExclusiveFile> file;
    int cleanupSlot;
    juce::File replaced;
    bool keptByLink = false;
    int replacedSlot = InterruptCleanup::noSlot;
    int createdSlot = InterruptCleanup::noSlot;
    bool committed = false;
    juce::int64 furthestWritten = 0;
};
