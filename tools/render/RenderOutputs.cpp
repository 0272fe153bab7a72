/*
 * Opens the run's output files, feeds them block by block and puts them in place together at the
 * end. The calls go open, then addInput and addOutput for the audio, then complete, which finishes
 * every file before it commits any. A null member means that output was not asked for and is
 * skipped, but the main output exists whenever open succeeds.
 */
#include "RenderOutputs.h"

#include "InterruptCleanup.h"
#include "RenderSettings.h"

std::optional<RenderOutputs> RenderOutputs::open (const RenderSettings& settings, double sampleRate, int numChannels,
                                                  std::optional<juce::int64> inputLength, juce::String& error)
{
    RenderOutputs outputs;
    const auto openWav = [&] (const juce::File& file) {
        return WavFileOutput::create (file, sampleRate, numChannels, settings.bitsPerSample, error);
    };
    const auto asked = [] (const juce::File& file) { return file != juce::File(); };

    // Checked before any file is created; the spectrogram below relies on it when it reads the
    // length.
    if (asked (settings.spectrogram) && ! inputLength)
    {
        error = "--spectrogram needs an input of known length: give a file, not a stream";
        return std::nullopt;
    }

    outputs.output = openWav (settings.output);

    if (outputs.output == nullptr)
        return std::nullopt;

    if (asked (settings.inputCopy) && (outputs.inputCopy = openWav (settings.inputCopy)) == nullptr)
        return std::nullopt;

    if (asked (settings.stateToSave) && (outputs.stateFile = StagedFile::create (settings.stateToSave, error)) == nullptr)
        return std::nullopt;

    if (asked (settings.spectrogram))
    {
        if ((outputs.spectrogramFile = StagedFile::create (settings.spectrogram, error)) == nullptr)
            return std::nullopt;

        outputs.spectrogram = std::make_unique<Spectrogram> (numChannels, sampleRate, *inputLength);
    }

    return outputs;
}

bool RenderOutputs::addInput (const juce::AudioBuffer<float>& block, juce::String& error)
{
    // Without an input copy there is nothing to write, which counts as success.
    return inputCopy == nullptr || inputCopy->write (block, error);
}

bool RenderOutputs::addOutput (const juce::AudioBuffer<float>& block, juce::String& error)
{
    if (spectrogram != nullptr)
        spectrogram->add (block);

    return output->write (block, error);
}

bool RenderOutputs::complete (HostedPlugin& plugin, juce::String& error)
{
    return finishAll (plugin, error) && commitAll (error);
}

bool RenderOutputs::finishAll (HostedPlugin& plugin, juce::String& error)
{
    // The audio first: it has been written all along, the rest is written
    // only now.
    if ((inputCopy != nullptr && ! inputCopy->finish (error)) || ! output->finish (error))
        return false;

    plugin.release();

    // The state is read after the last block and the plug-in's release, so it is the state after
    // rendering.
    if (stateFile != nullptr && ! (plugin.saveState (*stateFile, error) && stateFile->finish (error)))
        return false;

    return spectrogram == nullptr || (spectrogram->writeTo (*spectrogramFile, error) && spectrogramFile->finish (error));
}

// The rendered WAV goes last, so it is replaced only after the side files. The pointers are
// borrowed from this object's members.
std::vector<StagedFile*> RenderOutputs::stagedFiles() const
{
    std::vector<StagedFile*> files;

    if (inputCopy != nullptr)
        files.push_back (&inputCopy->stagedFile());

    for (auto* file : { stateFile.get(), spectrogramFile.get() })
        if (file != nullptr)
            files.push_back (file);

    files.push_back (&output->stagedFile());
    return files;
}

// Every destination is checked before the first is replaced; if one still
// cannot be, those replaced before it get their earlier files back.
bool RenderOutputs::commitAll (juce::String& error)
{
    const auto files = stagedFiles();

    for (auto* file : files)
        if (! file->checkDestination (error))
            return false;

    for (size_t i = 0; i < files.size(); ++i)
    {
        if (! files[i]->commit (error))
        {
            // Undoes in reverse order: if the file at index 2 fails, 1 and then 0 are reverted.
            // Testing before decrementing ends the loop at 0 although the index is unsigned.
            for (auto j = i; j-- > 0;)
                files[j]->revert();

            return false;
        }
    }

    // Must come before the loop below, so that a stop partway through it leaves all outputs in
    // place.
    InterruptCleanup::keepOutputs();

    for (auto* file : files)
        file->keepReplacement();

    return true;
}
