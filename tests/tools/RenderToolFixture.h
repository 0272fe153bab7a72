#pragma once

#include "processor/VortellineAudioProcessor.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// How a user hands the tool a stream: a pipe into "-" or into /dev/stdin,
// or a FIFO another program writes.
struct Delivery
{
    const char* name;
    const char* inputArgument;   // empty: the FIFO
};


// Runs vortelline-render as a user would, from a shell, in a scratch folder
// of its own.
inline constexpr double sampleRate = 48000.0;

struct Outcome
{
    int exitCode = -1;
    std::string out, err;
    long peakKilobytes = 0;
};

inline size_t countLines (const std::string& text)
{
    return (size_t) std::count (text.begin(), text.end(), '\n');
}

inline std::string slurp (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

class RenderTool : public testing::Test
{
protected:
    // launcher, when given, is a command that runs the tool, such as timeout.
    Outcome run (const juce::StringArray& arguments, const juce::String& launcher = {}) const
    {
        juce::StringArray withBundle { "--plugin", VORTELLINE_BUNDLE_PATH };
        withBundle.addArray (arguments);
        return runShell ("exec " + launcher + " " + commandLine (VORTELLINE_RENDER_PATH, withBundle));
    }

    static juce::String commandLine (const juce::String& program, const juce::StringArray& arguments)
    {
        auto line = program.quoted();
        for (const auto& argument : arguments)
            line << " " << argument.quoted();
        return line;
    }

    // The shell execs the program it ends in, so the peak memory measured is
    // that program's, or this process's memory in use at the start if that
    // is more: the kernel counts the memory a process leaves by exec.
    Outcome runShell (const juce::String& command) const
    {
        const auto out = folder.getChildFile ("stdout.txt");
        const auto err = folder.getChildFile ("stderr.txt");
        const auto script = (command + " > " + out.getFullPathName().quoted() + " 2> " + err.getFullPathName().quoted()).toStdString();
        const auto pid = fork();

        if (pid == 0)
        {
            execl ("/bin/sh", "sh", "-c", script.c_str(), nullptr);
            _exit (127);
        }

        if (pid < 0)
            return {};

        int status = 0;
        rusage usage {};
        wait4 (pid, &status, 0, &usage);
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, slurp (out), slurp (err), usage.ru_maxrss };
    }

    // Sends the file through the delivery; the tool's other arguments follow
    // the input.
    Outcome runStreaming (const juce::String& file, const Delivery& delivery, const juce::StringArray& arguments,
                          const juce::StringArray& options = {}) const
    {
        juce::StringArray all { "--plugin", VORTELLINE_BUNDLE_PATH };
        all.addArray (options);

        if (std::strlen (delivery.inputArgument) > 0)
        {
            all.add (delivery.inputArgument);
            all.addArray (arguments);
            return runShell ("cat " + file.quoted() + " | exec " + commandLine (VORTELLINE_RENDER_PATH, all));
        }

        const auto fifo = path ("input.fifo");
        juce::File (fifo).deleteFile();
        EXPECT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);
        all.add (fifo);
        all.addArray (arguments);
        return runShell ("cat " + file.quoted() + " > " + fifo.quoted() + " & exec " + commandLine (VORTELLINE_RENDER_PATH, all));
    }

    juce::String path (const char* name) const
    {
        return folder.getChildFile (name).getFullPathName();
    }

    // Runs both tools as a user with the given HOME, without naming a bundle:
    // render turns in.wav into out.wav, and each must say it used the bundle.
    void expectToolsUseBundle (const juce::File& render, const juce::File& info, const juce::File& home,
                               const std::string& bundlePath) const
    {
        const auto asTheUser = "HOME=" + home.getFullPathName().quoted() + " exec ";
        const auto bundle = bundlePath + " version " JucePlugin_VersionString;

        const auto rendered = runShell (asTheUser + commandLine (render.getFullPathName(), { path ("in.wav"), path ("out.wav") }));
        ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
        EXPECT_NE (rendered.out.find ("; plug-in " + bundle + "\n"), std::string::npos) << rendered.out;

        const auto described = runShell (asTheUser + commandLine (info.getFullPathName(), {}));
        ASSERT_EQ (described.exitCode, 0) << described.err;
        EXPECT_NE (described.out.find ("bundle:  " + bundle + "\n"), std::string::npos) << described.out;
    }

    static WavFile testSignal (int numChannels, int numFrames)
    {
        WavFile wav;
        wav.sampleRate = sampleRate;
        wav.channels.assign ((size_t) numChannels, std::vector<float> ((size_t) numFrames));

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numFrames; ++i)
                wav.channels[(size_t) channel][(size_t) i] =
                    (float) (0.3 * std::sin (0.013 * i * (channel + 1)) + ((i % 997) == 0 ? 0.5 : 0.0));

        return wav;
    }

    // The same audio through the plug-in's code in this process, driven the
    // way the tool drives the bundle: parameters arrive with the first block.
    // Prepared for preparedBlockSize samples (blockSize when 0), then played in
    // blocks of blockSize.
    static WavFile processInProcess (const WavFile& input, const std::map<juce::String, juce::String>& settings, int blockSize,
                                     int preparedBlockSize = 0)
    {
        VortellineAudioProcessor processor;
        const auto numChannels = (int) input.channels.size();
        const auto numFrames = (int) input.channels[0].size();
        const auto announced = preparedBlockSize > 0 ? preparedBlockSize : blockSize;

        for (auto* parameter : processor.getParameters())
        {
            const auto name = parameter->getName (128);
            if (settings.count (name) > 0)
            {
                const auto& text = settings.at (name);
                parameter->setValueNotifyingHost (text == "on" ? 1.0f : text == "off" ? 0.0f : parameter->getValueForText (text));
            }
        }

        processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, announced);
        processor.prepareToPlay (sampleRate, announced);

        WavFile output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < numFrames; start += blockSize)
        {
            const auto length = juce::jmin (blockSize, numFrames - start);
            juce::AudioBuffer<float> block (numChannels, length);
            for (int channel = 0; channel < numChannels; ++channel)
                block.copyFrom (channel, 0, output.channels[(size_t) channel].data() + start, length);

            processor.processBlock (block, midi);

            for (int channel = 0; channel < numChannels; ++channel)
                std::copy (block.getReadPointer (channel), block.getReadPointer (channel) + length,
                           output.channels[(size_t) channel].begin() + start);
        }

        return output;
    }

    void expectNothingWrittenFor (const juce::String& outputPath) const
    {
        const juce::File output (outputPath);
        EXPECT_FALSE (output.exists());
        EXPECT_EQ (output.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.partial").size(), 0);
    }

    // A refused run fails, says why in one line and leaves no output behind.
    void expectRefused (const juce::StringArray& arguments, const std::string& reason) const
    {
        const auto outcome = run (arguments);
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find (reason), std::string::npos) << outcome.err;
        EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;
        expectNothingWrittenFor (path ("out.wav"));
    }

    juce::TemporaryFile scratch;
    juce::File folder = [this] {
        auto dir = scratch.getFile();
        dir.createDirectory();
        return dir;
    }();
};
