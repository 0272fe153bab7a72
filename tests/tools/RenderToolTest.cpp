#include "processor/VortellineAudioProcessor.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace
{
constexpr double sampleRate = 48000.0;

struct Outcome
{
    int exitCode = -1;
    std::string out, err;
};

std::string slurp (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// Runs vortelline-render as a user would, from a shell.
class RenderTool : public testing::Test
{
protected:
    Outcome run (const juce::StringArray& arguments) const
    {
        juce::String command = juce::String (VORTELLINE_RENDER_PATH).quoted() + " --plugin "
                             + juce::String (VORTELLINE_BUNDLE_PATH).quoted();
        for (const auto& argument : arguments)
            command << " " << argument.quoted();

        const auto out = folder.getChildFile ("stdout.txt");
        const auto err = folder.getChildFile ("stderr.txt");
        command << " > " << out.getFullPathName().quoted() << " 2> " << err.getFullPathName().quoted();

        const auto status = std::system (command.toRawUTF8());
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, slurp (out), slurp (err) };
    }

    juce::String path (const char* name) const
    {
        return folder.getChildFile (name).getFullPathName();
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
    static WavFile processInProcess (const WavFile& input, const std::map<juce::String, juce::String>& settings, int blockSize)
    {
        VortellineAudioProcessor processor;
        const auto numChannels = (int) input.channels.size();
        const auto numFrames = (int) input.channels[0].size();
        processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        for (auto* parameter : processor.getParameters())
        {
            const auto name = parameter->getName (128);
            if (settings.count (name) > 0)
            {
                const auto& text = settings.at (name);
                parameter->setValueNotifyingHost (text == "on" ? 1.0f : text == "off" ? 0.0f : parameter->getValueForText (text));
            }
        }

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

    juce::TemporaryFile scratch;
    juce::File folder = [this] {
        auto dir = scratch.getFile();
        dir.createDirectory();
        return dir;
    }();
};
} // namespace

TEST_F (RenderTool, OutputMatchesThePluginCodeRunInProcess)
{
    struct Case { int numChannels; int blockSize; std::map<juce::String, juce::String> settings; };
    const Case cases[] {
        { 2, 256, { { "Rate", "1.5" }, { "Phaser Depth", "800" }, { "Chorus Depth", "0.012" }, { "Color", "on" } } },
        { 1, 100, { { "Rate", "6" }, { "Chorus Depth", "0.03" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numChannels == 2 ? "stereo" : "mono");
        const auto input = testSignal (c.numChannels, 30000);
        ASSERT_TRUE (input.write (path ("in.wav").toStdString()));

        juce::StringArray arguments { "--block-size", juce::String (c.blockSize) };
        const std::map<juce::String, juce::String> optionFor { { "Rate", "--rate" }, { "Phaser Depth", "--phaser-depth" },
                                                               { "Chorus Depth", "--chorus-depth" }, { "Color", "--color" } };
        for (const auto& [name, value] : c.settings)
            arguments.addArray ({ optionFor.at (name), value });
        arguments.addArray ({ path ("in.wav"), path ("out.wav") });

        const auto outcome = run (arguments);
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        EXPECT_NE (outcome.out.find ("rendered"), std::string::npos);

        WavFile rendered;
        ASSERT_TRUE (WavFile::read (path ("out.wav").toStdString(), rendered));
        EXPECT_TRUE (rendered.isFloat);
        EXPECT_EQ (rendered.bitsPerSample, 32);
        EXPECT_EQ (rendered.sampleRate, sampleRate);

        const auto expected = processInProcess (input, c.settings, c.blockSize);
        ASSERT_EQ (rendered.channels.size(), expected.channels.size());

        for (size_t channel = 0; channel < expected.channels.size(); ++channel)
            for (size_t i = 0; i < expected.channels[channel].size(); ++i)
                ASSERT_EQ (rendered.channels[channel][i], expected.channels[channel][i]) << "channel " << channel << ", sample " << i;
    }
}

TEST_F (RenderTool, BypassPassesMonoThroughUnchanged)
{
    const auto input = testSignal (1, 5000);
    ASSERT_TRUE (input.write (path ("in.wav").toStdString()));

    const auto outcome = run ({ "--bypass", path ("in.wav"), path ("out.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    WavFile rendered;
    ASSERT_TRUE (WavFile::read (path ("out.wav").toStdString(), rendered));
    ASSERT_EQ (rendered.channels.size(), 1u);
    EXPECT_EQ (rendered.channels[0], input.channels[0]);
}

TEST_F (RenderTool, TwentyFourBitOutput)
{
    ASSERT_TRUE (testSignal (2, 2000).write (path ("in.wav").toStdString()));

    const auto outcome = run ({ "--bits", "24", path ("in.wav"), path ("out.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    WavFile rendered;
    ASSERT_TRUE (WavFile::read (path ("out.wav").toStdString(), rendered));
    EXPECT_EQ (rendered.bitsPerSample, 24);
    EXPECT_FALSE (rendered.isFloat);
}

TEST_F (RenderTool, SavedStateRestoresTheSettings)
{
    ASSERT_TRUE (testSignal (2, 4000).write (path ("in.wav").toStdString()));

    auto outcome = run ({ "--color", "on", "--save-state", path ("color.vstpreset"), path ("in.wav"), path ("a.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    const auto preset = slurp (juce::File (path ("color.vstpreset")));
    EXPECT_EQ (preset.rfind ("VST3", 0), 0u);
    EXPECT_NE (preset.find ("VC2!"), std::string::npos);
    EXPECT_NE (preset.find ("<PARAM id=\"CLR\" value=\"1.0\"/>"), std::string::npos);

    outcome = run ({ "--state", path ("color.vstpreset"), path ("in.wav"), path ("b.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    outcome = run ({ path ("in.wav"), path ("plain.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    WavFile a, b, plain;
    ASSERT_TRUE (WavFile::read (path ("a.wav").toStdString(), a));
    ASSERT_TRUE (WavFile::read (path ("b.wav").toStdString(), b));
    ASSERT_TRUE (WavFile::read (path ("plain.wav").toStdString(), plain));
    EXPECT_EQ (a.channels, b.channels);
    EXPECT_NE (b.channels, plain.channels);
}

TEST_F (RenderTool, DemoWritesAudioAndASpectrogram)
{
    const auto outcome = run ({ "--demo", "--rate", "0.5", "--spectrogram", path ("demo.png"), path ("demo.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_NE (outcome.out.find ("real time"), std::string::npos) << outcome.out;

    WavFile demo;
    ASSERT_TRUE (WavFile::read (path ("demo.wav").toStdString(), demo));
    EXPECT_EQ (demo.channels.size(), 2u);
    EXPECT_GT (demo.channels[0].size(), (size_t) (3 * sampleRate));

    const auto picture = juce::ImageFileFormat::loadFrom (juce::File (path ("demo.png")));
    EXPECT_TRUE (picture.isValid());
}

TEST_F (RenderTool, ListShowsVendorClassesAndParameterRanges)
{
    const auto outcome = run ({ "--list" });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    for (const auto* expected : { "vendor:  Qev", "name:    Vortelline", "Audio Module Class", "Plugin Compatibility Class",
                                  "Rate: 0.050000 to 8.000000, default 0.090000", "Phaser Depth: 0 to 2000, default 2000",
                                  "Chorus Depth: 0.00000 to 0.04000, default 0.00500", "Color: off or on, default Off" })
        EXPECT_NE (outcome.out.find (expected), std::string::npos) << expected << "\n" << outcome.out;
}

TEST_F (RenderTool, BadInputGetsOneClearLineAndNoOutput)
{
    ASSERT_TRUE (testSignal (2, 1000).write (path ("in.wav").toStdString()));
    ASSERT_TRUE (testSignal (3, 1000).write (path ("three.wav").toStdString()));
    ASSERT_TRUE (juce::File (path ("text.wav")).replaceWithText ("this is not audio"));
    ASSERT_TRUE (juce::File (path ("broken.vstpreset")).replaceWithText ("VST3 but nothing else"));
    const auto fakeBundle = juce::File (path ("Fake.vst3")).getChildFile ("Contents/x86_64-linux");
    ASSERT_TRUE (fakeBundle.createDirectory());
    ASSERT_TRUE (fakeBundle.getChildFile ("Fake.so").replaceWithText ("not a library"));

    struct Case { const char* name; juce::StringArray arguments; const char* says; };
    const Case cases[] {
        { "missing input", { path ("absent.wav"), path ("out.wav") }, "no such file" },
        { "not audio", { path ("text.wav"), path ("out.wav") }, "not a WAV, AIFF or FLAC" },
        { "three channels", { path ("three.wav"), path ("out.wav") }, "only mono and stereo" },
        { "unknown option", { "--wobble", path ("in.wav"), path ("out.wav") }, "unknown option --wobble" },
        { "rate too high", { "--rate", "9", path ("in.wav"), path ("out.wav") }, "Rate 9 is outside" },
        { "depth below range", { "--phaser-depth", "-1", path ("in.wav"), path ("out.wav") }, "Phaser Depth -1 is outside" },
        { "depth not a number", { "--chorus-depth", "deep", path ("in.wav"), path ("out.wav") }, "Chorus Depth deep is outside" },
        { "color neither on nor off", { "--color", "maybe", path ("in.wav"), path ("out.wav") }, "takes on or off" },
        { "missing state file", { "--state", path ("absent.vstpreset"), path ("in.wav"), path ("out.wav") }, "cannot read the state file" },
        { "malformed state file", { "--state", path ("broken.vstpreset"), path ("in.wav"), path ("out.wav") }, "not a Vortelline state file" },
        { "block size zero", { "--block-size", "0", path ("in.wav"), path ("out.wav") }, "--block-size 0 is outside" },
        { "missing output", { path ("in.wav") }, "expected an input file and an output file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = run (c.arguments);
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find (c.says), std::string::npos) << outcome.err;
        EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        expectNothingWrittenFor (path ("out.wav"));
    }
}

TEST_F (RenderTool, UnusableBundleIsReported)
{
    ASSERT_TRUE (testSignal (2, 1000).write (path ("in.wav").toStdString()));
    const auto fakeBundle = juce::File (path ("Fake.vst3"));
    ASSERT_TRUE (fakeBundle.getChildFile ("Contents/x86_64-linux").createDirectory());
    ASSERT_TRUE (fakeBundle.getChildFile ("Contents/x86_64-linux/Fake.so").replaceWithText ("not a library"));

    struct Case { const char* name; juce::String bundle; const char* says; };
    const Case cases[] {
        { "no bundle there", path ("Absent.vst3"), "plug-in not found" },
        { "not a plug-in", fakeBundle.getFullPathName(), "not a loadable VST3 plug-in" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = run ({ "--plugin", c.bundle, path ("in.wav"), path ("out.wav") });
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find (c.says), std::string::npos) << outcome.err;
        expectNothingWrittenFor (path ("out.wav"));
    }
}
