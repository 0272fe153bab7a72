#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// The application's settings file, shared by every copy of the application
// the user runs at once (two pedals on one JACK server, say). A save takes
// the file as it is on disk and writes into it only the values this copy
// changed since it last read or wrote it, under a lock the copies share:
// the device one copy chose and the pedal another changed both stay, and
// where both changed one value, the later save's stands. Saved a moment
// after each change, and by save() when the application quits.
class MergingSettingsFile : public juce::PropertiesFile
{
public:
    // A file that is no file keeps the settings for the session only.
    explicit MergingSettingsFile (const juce::File& settingsFile);
    ~MergingSettingsFile() override;

    // Merges this copy's changes into the file; false when it could not be
    // written. The base class's own save() would write over the others'.
    bool saveMerged();

protected:
    void propertyChanged() override;

private:
    static constexpr int saveDelayMilliseconds = 3000;

    static Options options();

    // The values as they were on disk when this copy last read or wrote them.
    juce::StringPairArray onDiskWhenLastMerged;
    juce::TimedCallback delayedSave { [this] { saveMerged(); } };
};
