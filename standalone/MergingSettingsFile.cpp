#include "MergingSettingsFile.h"

#include "SettingsFileLock.h"

MergingSettingsFile::MergingSettingsFile (const juce::File& settingsFile)
    : PropertiesFile (settingsFile, options()),
      onDiskWhenLastMerged (getAllProperties())
{
}

MergingSettingsFile::~MergingSettingsFile()
{
    // Before the base class's destructor, which would save all over the file.
    if (needsToBeSaved())
        saveMerged();

    delayedSave.stopTimer();
}

juce::PropertiesFile::Options MergingSettingsFile::options()
{
    Options options;
    // Never saved by the base class, which writes all it holds over the
    // file: this class merges instead.
    options.millisecondsBeforeSaving = -1;
    return options;
}

bool MergingSettingsFile::saveMerged()
{
    delayedSave.stopTimer();
    auto& mine = getAllProperties();
    juce::StringArray changedHere;

    // A value set empty where there was none is no change.
    for (const auto& key : mine.getAllKeys())
        if (mine[key] != onDiskWhenLastMerged[key])
            changedHere.add (key);

    setNeedsToBeSaved (false);

    // Nothing is written when nothing changed: a run that only printed its
    // help leaves no file.
    if (changedHere.isEmpty())
        return true;

    if (getFile() == juce::File())
        return false;

    const SettingsFileLock sharedLock (getFile());
    PropertiesFile onDisk (getFile(), options());

    for (const auto& key : changedHere)
        onDisk.setValue (key, mine[key]);

    const auto saved = onDisk.save();

    // What the other copies changed is taken up, and no longer counts as
    // this copy's change.
    onDiskWhenLastMerged = onDisk.getAllProperties();
    mine = onDiskWhenLastMerged;
    return saved;
}

void MergingSettingsFile::propertyChanged()
{
    PropertiesFile::propertyChanged();
    delayedSave.startTimer (saveDelayMilliseconds);
}
