/*
 * Drives the vortelline-render program from a shell, the way a user would, and checks its exit
 * code, its messages and the files it leaves. A typical test writes a generated signal into the
 * scratch folder, runs the tool through run(), which names the built bundle for it, then reads the
 * output back with WavFile or compares raw bytes. What the right output is comes from
 * processInProcess, from a second run of the tool or from the input itself. ASSERT guards the
 * steps that later lines depend on, EXPECT the independent findings. The last three tests leave
 * the bundle unnamed, to check which one the tools find by themselves.
 */
#include "RenderToolFixture.h"

#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Renders the same signal twice, once by the tool with the bundle and once by processInProcess
// with the plug-in's code, and demands identical samples. Both sides get their values from the one
// settings map, so a case cannot set them differently.
TEST_F (RenderTool, OutputMatchesThePluginCodeRunInProcess)
{
    // maxBlockSize 0: none announced beyond the block size. The settings hold
    // from the first sample, as they do for a processor set up before it is
    // prepared.
    struct Case { int numChannels; int blockSize; int maxBlockSize; std::map<juce::String, juce::String> settings; };
    // The first and third cases also end on a short block: 30000 frames make 117 blocks of 256 and
    // one of 48, or 4285 blocks of 7 and one of 5. In the second, 300 blocks of 100 fit exactly.
    // Parameters a case leaves out stay at their defaults on both sides.
    const Case cases[] {
        { 2, 256, 0, { { "Rate", "1.5" }, { "Phaser Depth", "800" }, { "Chorus Depth", "0.012" }, { "Color", "on" } } },
        { 1, 100, 0, { { "Rate", "6" }, { "Chorus Depth", "0.03" } } },
        { 2, 7, 4096, { { "Rate", "2.5" }, { "Chorus Depth", "0.02" }, { "Color", "on" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.numChannels == 2 ? "stereo, blocks of " : "mono, blocks of ") + std::to_string (c.blockSize));
        const auto input = testSignal (c.numChannels, 30000);
        ASSERT_TRUE (input.write (path ("in.wav").toStdString()));

        juce::StringArray arguments { "--block-size", juce::String (c.blockSize) };
        // With 0 the option is left off, and processInProcess likewise announces the block size
        // itself. The third case announces 4096 samples and then plays 7 at a time, so a result
        // that depended on the announced size would show up here.
        if (c.maxBlockSize > 0)
            arguments.addArray ({ "--max-block-size", juce::String (c.maxBlockSize) });
        // Settings are keyed by the plug-in's parameter names, which processInProcess looks up
        // directly; the tool needs its option names instead. A new parameter in a case needs an
        // entry here, because at() throws for a name it does not know.
        const std::map<juce::String, juce::String> optionFor { { "Rate", "--rate" }, { "Phaser Depth", "--phaser-depth" },
                                                               { "Chorus Depth", "--chorus-depth" }, { "Color", "--color" } };
        for (const auto& [name, value] : c.settings)
            arguments.addArray ({ optionFor.at (name), value });
        arguments.addArray ({ path ("in.wav"), path ("out.wav") });

        const auto outcome = run (arguments);
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        EXPECT_NE (outcome.out.find ("rendered"), std::string::npos);

        // The output must be 32-bit float for the exact comparison below: an integer format would
        // round the samples.
        WavFile rendered;
        ASSERT_TRUE (WavFile::read (path ("out.wav").toStdString(), rendered));
        EXPECT_TRUE (rendered.isFloat);
        EXPECT_EQ (rendered.bitsPerSample, 32);
        EXPECT_EQ (rendered.sampleRate, sampleRate);

        const auto expected = processInProcess (input, c.settings, c.blockSize, c.maxBlockSize);
        ASSERT_EQ (rendered.channels.size(), expected.channels.size());

        // The comparison is exact, with no tolerance. ASSERT ends the test at the first differing
        // sample, which otherwise could bring up to 60000 messages for a stereo case.
        for (size_t channel = 0; channel < expected.channels.size(); ++channel)
            for (size_t i = 0; i < expected.channels[channel].size(); ++i)
                ASSERT_EQ (rendered.channels[channel][i], expected.channels[channel][i]) << "channel " << channel << ", sample " << i;
    }
}

// Comparing the whole vectors checks the length as well as the values: bypass may add no delay, no
// tail and no change of level, and a mono input must stay mono.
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

// Checks the format of the file only, not its samples: 24 bits and not float means integer
// samples, in place of the float that a run without the option writes.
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

// Saves the state in one run and loads it in another that is given no --color, so the setting can
// only reach the second render through the file.
TEST_F (RenderTool, SavedStateRestoresTheSettings)
{
    ASSERT_TRUE (testSignal (2, 4000).write (path ("in.wav").toStdString()));

    auto outcome = run ({ "--color", "on", "--save-state", path ("color.vstpreset"), path ("in.wav"), path ("a.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    const auto preset = slurp (juce::File (path ("color.vstpreset")));
    // rfind with position 0 matches only at the very start, so this asks that the file begin with
    // VST3, not merely contain it.
    EXPECT_EQ (preset.rfind ("VST3", 0), 0u);
    EXPECT_NE (preset.find ("VC2!"), std::string::npos);
    EXPECT_NE (preset.find ("<PARAM id=\"CLR\" value=\"1.0\"/>"), std::string::npos);

    outcome = run ({ "--state", path ("color.vstpreset"), path ("in.wav"), path ("b.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    // A third render at the defaults. Without it the test would also pass if Color were ignored in
    // both other runs, since those two would still be equal.
    outcome = run ({ path ("in.wav"), path ("plain.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    WavFile a, b, plain;
    ASSERT_TRUE (WavFile::read (path ("a.wav").toStdString(), a));
    ASSERT_TRUE (WavFile::read (path ("b.wav").toStdString(), b));
    ASSERT_TRUE (WavFile::read (path ("plain.wav").toStdString(), plain));
    EXPECT_EQ (a.channels, b.channels);
    EXPECT_NE (b.channels, plain.channels);
}

// Renders a factory preset once from its file on disk and then by name, and expects the same
// samples both ways.
TEST_F (RenderTool, FactoryPresetRendersThroughItsPresetFile)
{
    ASSERT_TRUE (testSignal (2, 4000).write (path ("in.wav").toStdString()));
    // The result of find is dereferenced at once, so the name must be that of an existing factory
    // preset; renaming the preset means changing it here and in the loop below.
    const auto& preset = *FactoryPresets::find ("Resonant Jet");
    const auto presetFile = juce::File (VORTELLINE_FACTORY_PRESET_DIR).getChildFile (FactoryPresets::fileNameOf (preset));

    auto outcome = run ({ "--state", presetFile.getFullPathName(), path ("in.wav"), path ("file.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    outcome = run ({ path ("in.wav"), path ("default.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    WavFile viaFile, viaDefault;
    ASSERT_TRUE (WavFile::read (path ("file.wav").toStdString(), viaFile));
    ASSERT_TRUE (WavFile::read (path ("default.wav").toStdString(), viaDefault));

    // The second spelling differs only in case, so the tool has to match preset names without
    // regard to it.
    for (const auto* name : { "Resonant Jet", "resonant JET" })
    {
        SCOPED_TRACE (name);
        outcome = run ({ "--preset", name, path ("in.wav"), path ("preset.wav") });
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

        WavFile viaPreset;
        ASSERT_TRUE (WavFile::read (path ("preset.wav").toStdString(), viaPreset));
        EXPECT_EQ (viaPreset.channels, viaFile.channels);
        // Rules out that both ways left the defaults in place, which would make the two renders
        // equal as well.
        EXPECT_NE (viaPreset.channels, viaDefault.channels);
    }
}

// A project reopened in a DAW plays its settings from the first sample; the
// tool's options, a factory preset and a saved state with the same values
// sound exactly alike, none gliding from the defaults.
TEST_F (RenderTool, OptionsPresetAndStateOfTheSameValuesRenderTheSameFile)
{
    ASSERT_TRUE (testSignal (2, 30000).write (path ("in.wav").toStdString()));
    const auto& preset = *FactoryPresets::find ("Resonant Jet");
    // The options below spell out Color as on instead of taking it from the preset, so the
    // comparison only holds for a preset that has it on.
    ASSERT_TRUE (preset.color);

    // The numbers pass through text on the command line here, while --preset hands over only a
    // name. Any digit lost on the way would show in the saved states compared below.
    const auto fromOptions = run ({ "--rate", juce::String (preset.rateHz), "--phaser-depth", juce::String (preset.phaserDepthHz),
                                    "--chorus-depth", juce::String (preset.chorusDepthSeconds), "--color", "on",
                                    "--save-state", path ("options.vstpreset"), path ("in.wav"), path ("options.wav") });
    ASSERT_EQ (fromOptions.exitCode, 0) << fromOptions.err;
    const auto fromPreset = run ({ "--preset", preset.name, "--save-state", path ("preset.vstpreset"), path ("in.wav"), path ("preset.wav") });
    ASSERT_EQ (fromPreset.exitCode, 0) << fromPreset.err;
    // Loads the state that the preset run has just saved, so this run has to come after that one.
    const auto fromState = run ({ "--state", path ("preset.vstpreset"), path ("in.wav"), path ("state.wav") });
    ASSERT_EQ (fromState.exitCode, 0) << fromState.err;
    const auto plain = run ({ path ("in.wav"), path ("plain.wav") });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;

    EXPECT_EQ (slurp (juce::File (path ("options.vstpreset"))), slurp (juce::File (path ("preset.vstpreset"))))
        << "the options set the preset's values";
    // From here whole files are compared byte by byte, headers included, which is stricter than
    // comparing samples. The plain render shows that the shared values really change the sound.
    const auto options = slurp (juce::File (path ("options.wav")));
    EXPECT_EQ (options, slurp (juce::File (path ("preset.wav"))));
    EXPECT_EQ (options, slurp (juce::File (path ("state.wav"))));
    EXPECT_NE (options, slurp (juce::File (path ("plain.wav"))));
}

// Listing takes neither input nor output file. The expected text is built from the same table the
// plug-in's presets come from, so a new preset is covered without a change here.
TEST_F (RenderTool, ListPresetsNamesAndDescribesEveryFactoryPreset)
{
    const auto outcome = run ({ "--list-presets" });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    for (const auto& preset : FactoryPresets::all())
        EXPECT_NE (outcome.out.find (std::string (preset.name) + ": " + preset.description), std::string::npos) << outcome.out;

    // One line written out in full pins how the values are printed. A depth as small as 0.00075 s
    // would be lost if the tool rounded to three decimals.
    EXPECT_NE (outcome.out.find ("rate 0.15 Hz, phaser depth 2000 Hz, chorus depth 0.00075 s, Color on"), std::string::npos) << outcome.out;
}

// With --demo the tool makes its own input, so the only file argument is the output.
TEST_F (RenderTool, DemoWritesAudioAndASpectrogram)
{
    const auto outcome = run ({ "--demo", "--rate", "0.5", "--spectrogram", path ("demo.png"), path ("demo.wav") });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_NE (outcome.out.find ("real time"), std::string::npos) << outcome.out;

    WavFile demo;
    ASSERT_TRUE (WavFile::read (path ("demo.wav").toStdString(), demo));
    EXPECT_EQ (demo.channels.size(), 2u);
    // That is more than 144000 frames, or three seconds at 48 kHz.
    EXPECT_GT (demo.channels[0].size(), (size_t) (3 * sampleRate));

    // Decoding the picture shows that it is a complete image; that the file exists would not be
    // enough.
    const auto picture = juce::ImageFileFormat::loadFrom (juce::File (path ("demo.png")));
    EXPECT_TRUE (picture.isValid());
}

// The ranges are written out as literals, so a changed limit, default or number of printed
// decimals fails here. The refusals tested below lean on the same limits: Rate 9 lies above 8,
// Phaser Depth -1 below 0.
TEST_F (RenderTool, ListShowsVendorClassesAndParameterRanges)
{
    const auto outcome = run ({ "--list" });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    for (const auto* expected : { "vendor:  Qev", "name:    Vortelline", "Audio Module Class", "Plugin Compatibility Class",
                                  "Rate: 0.050000 to 8.000000, default 0.090000", "Phaser Depth: 0 to 2000, default 2000",
                                  "Chorus Depth: 0.00000 to 0.04000, default 0.00500", "Color: off or on, default Off" })
        EXPECT_NE (outcome.out.find (expected), std::string::npos) << expected << "\n" << outcome.out;
}

// Gives the tool one wrong thing at a time. Where an option is at fault the input file is a good
// one, so the message can only come from the option.
TEST_F (RenderTool, BadInputGetsOneClearLineAndNoOutput)
{
    ASSERT_TRUE (testSignal (2, 1000).write (path ("in.wav").toStdString()));
    ASSERT_TRUE (testSignal (3, 1000).write (path ("three.wav").toStdString()));
    ASSERT_TRUE (juce::File (path ("text.wav")).replaceWithText ("this is not audio"));
    ASSERT_TRUE (juce::File (path ("broken.vstpreset")).replaceWithText ("VST3 but nothing else"));
    auto fast = testSignal (2, 1000);
    // Only the rate in the header matters here: 3200000 Hz is above the 3072000 Hz that the
    // expected message names as the limit.
    fast.sampleRate = 3200000.0;
    ASSERT_TRUE (fast.write (path ("fast.wav").toStdString()));
    const auto fakeBundle = juce::File (path ("Fake.vst3")).getChildFile ("Contents/x86_64-linux");
    ASSERT_TRUE (fakeBundle.createDirectory());
    ASSERT_TRUE (fakeBundle.getChildFile ("Fake.so").replaceWithText ("not a library"));

    // FLAC decoders fill a frame that fails its checksum, and frames missing
    // between good ones, with silence.
    const auto flac = testSignal (2, 48000);
    ASSERT_TRUE (flac.writeFlac (path ("flipped.flac").toStdString()));
    ASSERT_TRUE (flac.writeFlac (path ("holed.flac").toStdString()));
    auto bytes = slurp (juce::File (path ("flipped.flac")));
    // Flips a single bit and keeps the file's length. The samples are stored verbatim, about
    // 192000 bytes of them, so the middle falls inside the audio of the sixth FLAC frame and not
    // in the file's header.
    bytes[bytes.size() / 2] ^= 0x10;
    ASSERT_TRUE (juce::File (path ("flipped.flac")).replaceWithData (bytes.data(), bytes.size()));
    bytes = slurp (juce::File (path ("holed.flac")));
    // The second argument is a length: about 48000 bytes go, starting near byte 64000. At roughly
    // 16 KB for a FLAC frame the gap runs from the fourth into the seventh of the twelve, so whole
    // frames remain on both sides and the file does not merely look cut short.
    bytes.erase (bytes.size() / 3, bytes.size() / 4);
    ASSERT_TRUE (juce::File (path ("holed.flac")).replaceWithData (bytes.data(), bytes.size()));

    struct Case { const char* name; juce::StringArray arguments; const char* says; };
    // The last string of a case is a part of the message, not all of it. Some inputs sit close to
    // a limit or to a valid value: 8193 is one above the largest announced size, and 1-2 would
    // pass as 1 if parsing stopped at the first character that does not fit.
    const Case cases[] {
        { "missing input", { path ("absent.wav"), path ("out.wav") }, "no such file" },
        { "not audio", { path ("text.wav"), path ("out.wav") }, "not a WAV, AIFF or FLAC" },
        { "three channels", { path ("three.wav"), path ("out.wav") }, "only mono and stereo" },
        { "rate above the plug-in's", { path ("fast.wav"), path ("out.wav") }, "fast.wav is at 3200000 Hz; the plug-in runs at 1 to 3072000 Hz" },
        { "FLAC frame damaged", { path ("flipped.flac"), path ("out.wav") }, "FLAC frames inside it are damaged or missing" },
        { "FLAC frames missing", { path ("holed.flac"), path ("out.wav") }, "FLAC frames inside it are damaged or missing" },
        { "unknown option", { "--wobble", path ("in.wav"), path ("out.wav") }, "unknown option --wobble" },
        { "rate too high", { "--rate", "9", path ("in.wav"), path ("out.wav") }, "Rate 9 is outside" },
        { "depth below range", { "--phaser-depth", "-1", path ("in.wav"), path ("out.wav") }, "Phaser Depth -1 is outside" },
        { "depth not a number", { "--chorus-depth", "deep", path ("in.wav"), path ("out.wav") }, "Chorus Depth deep is not a number" },
        { "rate not a number", { "--rate", "abc", path ("in.wav"), path ("out.wav") }, "Rate abc is not a number" },
        { "rate with text after it", { "--rate", "1-2", path ("in.wav"), path ("out.wav") }, "Rate 1-2 is not a number" },
        { "block size not a number", { "--block-size", "abc", path ("in.wav"), path ("out.wav") }, "--block-size abc is not a number" },
        { "block size not whole", { "--block-size", "2.5", path ("in.wav"), path ("out.wav") }, "--block-size 2.5 is not a whole number" },
        { "color neither on nor off", { "--color", "maybe", path ("in.wav"), path ("out.wav") }, "takes on or off" },
        { "missing state file", { "--state", path ("absent.vstpreset"), path ("in.wav"), path ("out.wav") }, "cannot read the state file" },
        { "malformed state file", { "--state", path ("broken.vstpreset"), path ("in.wav"), path ("out.wav") }, "not a Vortelline state file" },
        { "block size zero", { "--block-size", "0", path ("in.wav"), path ("out.wav") }, "--block-size 0 is outside" },
        { "announced block size too large", { "--max-block-size", "8193", path ("in.wav"), path ("out.wav") },
          "--max-block-size 8193 is outside 1 to 8192" },
        { "announced block smaller than the blocks", { "--block-size", "512", "--max-block-size", "256", path ("in.wav"), path ("out.wav") },
          "--max-block-size 256 is smaller than --block-size 512" },
        { "unknown preset", { "--preset", "Wobble", path ("in.wav"), path ("out.wav") },
          "unknown preset \"Wobble\"; the factory presets are Gentle Widening, Classic Sweep," },
        { "preset and state", { "--preset", "Classic Sweep", "--state", path ("broken.vstpreset"), path ("in.wav"), path ("out.wav") },
          "--preset and --state" },
        { "missing output", { path ("in.wav") }, "expected an input file and an output file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears what an earlier case may have left, so that one failure does not make the cases
        // after it fail too.
        juce::File (path ("out.wav")).deleteFile();
        expectRefused (c.arguments, c.says);
    }
}

// Covers a path with nothing at it and a folder laid out like a bundle whose library is plain
// text; each needs its own message.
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
        // run() has already put --plugin with the built bundle in front, so the option appears
        // twice and the later one has to win for these cases to reach their bundle.
        const auto outcome = run ({ "--plugin", c.bundle, path ("in.wav"), path ("out.wav") });
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find (c.says), std::string::npos) << outcome.err;
        expectNothingWrittenFor (path ("out.wav"));
    }
}

// Names the input as an output by different routes, and checks that the tool refuses before it
// touches anything.
TEST_F (RenderTool, RefusesToWriteOverItsInput)
{
    ASSERT_TRUE (testSignal (2, 1000).write (path ("in.wav").toStdString()));
    // The input's bytes are kept from before the first run and compared after each case, so damage
    // done by any of them is seen.
    const auto original = slurp (juce::File (path ("in.wav")));
    ASSERT_TRUE (juce::File (path ("sub")).createDirectory());
    ASSERT_EQ (symlink (path ("in.wav").toRawUTF8(), path ("symbolic.wav").toRawUTF8()), 0);
    // A hard link has a path of its own and nothing to resolve, so comparing paths, even resolved
    // ones, cannot tell that it is the input; the files themselves have to be compared.
    ASSERT_EQ (link (path ("in.wav").toRawUTF8(), path ("hard.wav").toRawUTF8()), 0);

    struct Case { const char* name; juce::StringArray arguments; };
    // The first four cases aim the main output at the input, the last three aim one of the
    // optional outputs at it while out.wav is a fresh name. Checking the main output alone would
    // let those three through.
    const Case cases[] {
        { "same path", { path ("in.wav"), path ("in.wav") } },
        { "path through another folder", { path ("in.wav"), path ("sub") + "/../in.wav" } },
        { "symbolic link", { path ("in.wav"), path ("symbolic.wav") } },
        { "hard link", { path ("in.wav"), path ("hard.wav") } },
        { "copy of the input", { "--save-input", path ("in.wav"), path ("in.wav"), path ("out.wav") } },
        { "spectrogram", { "--spectrogram", path ("symbolic.wav"), path ("in.wav"), path ("out.wav") } },
        { "saved state", { "--save-state", path ("hard.wav"), path ("in.wav"), path ("out.wav") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectRefused (c.arguments, "is the input file");
        // The comparison is wrapped in EXPECT_TRUE so that a failure prints the short note instead
        // of the binary contents of both files.
        EXPECT_TRUE (slurp (juce::File (path ("in.wav"))) == original) << "the input was changed";
        // Renaming a finished file onto the link would leave in.wav intact but replace the link
        // with a regular file, so the link is checked separately.
        EXPECT_TRUE (juce::File (path ("symbolic.wav")).isSymbolicLink());
    }
}

// Here out.wav does not exist yet, so there is no file whose identity could be compared as with
// the input: the tool has to recognise two spellings of a path that is still free.
TEST_F (RenderTool, RefusesToWriteTwoOutputsToOneFile)
{
    ASSERT_TRUE (testSignal (2, 1000).write (path ("in.wav").toStdString()));
    // The folder has to exist for sub/../out.wav to lead back to out.wav.
    ASSERT_TRUE (juce::File (path ("sub")).createDirectory());

    struct Case { const char* name; juce::StringArray arguments; };
    const Case cases[] {
        { "copy of the input", { "--save-input", path ("out.wav"), path ("in.wav"), path ("out.wav") } },
        { "spectrogram", { "--spectrogram", path ("sub") + "/../out.wav", path ("in.wav"), path ("out.wav") } },
        { "demo and its input", { "--save-input", path ("out.wav"), "--demo", path ("out.wav") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectRefused (c.arguments, "is given for two outputs");
    }
}

// A file or a stream cut inside its data renders the frames that are there
// and says how many the header promised.
TEST_F (RenderTool, InputCutShortRendersOnlyTheFramesItHolds)
{
    constexpr int promisedFrames = 48000;
    constexpr int keptFrames = 7;
    const auto input = testSignal (2, promisedFrames);

    // Cut inside the data: WAV and AIFF to a number of whole frames, FLAC in
    // the middle of one of its frames, which loses that frame. An AIFF of
    // 12-bit samples keeps them in 16 bits.
    struct Case { const char* file; bool (WavFile::*write) (const std::string&) const; int bytesPerFrame; char aiffSampleSize = 0; };
    const Case cases[] {
        { "in.wav", &WavFile::write, 2 * 4 },
        { "in.aiff", &WavFile::writeAiff, 2 * 2 },
        { "in-12-bit.aiff", &WavFile::writeAiff, 2 * 2, 12 },
        { "in.flac", &WavFile::writeFlac, 0 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE ((input.*c.write) (path (c.file).toStdString()));

        if (c.aiffSampleSize != 0)
        {
            // In an AIFF file that starts with its COMM chunk, the sample size is a big-endian
            // 16-bit number at bytes 26 and 27, so changing byte 27 turns 16 into 12 and leaves
            // the data alone.
            constexpr std::streamoff aiffSampleSizeAt = 27;
            // Opening for both reading and writing keeps the existing contents; opening for output
            // alone would empty the file.
            std::fstream file (path (c.file).toStdString(), std::ios::binary | std::ios::in | std::ios::out);
            file.seekp (aiffSampleSizeAt);
            file.put (c.aiffSampleSize);
            ASSERT_TRUE (file.good());
        }

        // The reference is rendered before the file is cut, and by the tool itself, so both
        // outputs have gone through the same conversion to float.
        auto outcome = run ({ "--bypass", path (c.file), path ("whole.wav") });
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        WavFile whole;
        ASSERT_TRUE (WavFile::read (path ("whole.wav").toStdString(), whole));
        ASSERT_EQ (whole.channels[0].size(), (size_t) promisedFrames);

        const auto size = std::filesystem::file_size (path (c.file).toStdString());
        // Leaves exactly seven frames: the WAV loses 47993 * 8 = 383944 bytes and each AIFF 47993
        // * 4 = 191972. The header is not touched and still promises 48000.
        std::filesystem::resize_file (path (c.file).toStdString(),
                                      c.bytesPerFrame > 0 ? size - (size_t) ((promisedFrames - keptFrames) * c.bytesPerFrame) : size / 2);

        for (const auto streamed : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.file << (streamed ? " as a stream" : " as a file"));
            outcome = streamed ? runStreaming (path (c.file), { "pipe", "-" }, { path ("cut.wav") }, { "--bypass" })
                               : run ({ "--bypass", path (c.file), path ("cut.wav") });
            ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
            WavFile cut;
            ASSERT_TRUE (WavFile::read (path ("cut.wav").toStdString(), cut));
            const auto held = cut.channels[0].size();

            // Half of the FLAC file holds five whole FLAC frames and part of a sixth, so about 5 *
            // 4096 = 20480 frames come out. The test asks only for a multiple of the block size,
            // which shows that the broken frame was dropped and not padded.
            if (c.bytesPerFrame > 0)
                EXPECT_EQ (held, (size_t) keptFrames);
            else
                EXPECT_TRUE (held > 0 && held < (size_t) promisedFrames && held % WavFile::flacBlockSize == 0) << held;

            const auto notice = "the header promises " + std::to_string (promisedFrames) + " frames but the "
                              + (streamed ? "stream held" : "file holds") + " only " + std::to_string (held);
            EXPECT_NE (outcome.err.find (notice), std::string::npos) << outcome.err;
            EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;

            // What was rendered must equal the beginning of the whole render. The length checks
            // above keep held no larger than the reference, which std::equal relies on, as it gets
            // no end for the second range.
            for (size_t channel = 0; channel < cut.channels.size(); ++channel)
                EXPECT_TRUE (std::equal (cut.channels[channel].begin(), cut.channels[channel].end(), whole.channels[channel].begin()))
                    << "channel " << channel;
        }
    }
}

TEST_F (RenderTool, HeaderPromisingGigabytesIsBoundedByTheFile)
{
    // About 1 KB of audio whose RIFF and data chunk sizes claim almost 4 GB.
    constexpr int heldFrames = 120;
    // In a WAV file with a 16-byte fmt chunk right after the RIFF header, the data size stands at
    // 12 + 8 + 16 + 4 = 40.
    constexpr std::streamoff riffSizeAt = 4, dataSizeAt = 40;
    // At 8 bytes a frame this claims 536870910 frames, over three hours at 48 kHz, while the file
    // holds 120 frames in 960 bytes.
    constexpr std::uint32_t claimedDataBytes = 0xfffffff0u;
    ASSERT_TRUE (testSignal (2, heldFrames).write (path ("in.wav").toStdString()));
    {
        // The inner scope closes the stream, which puts the changes on disk before the tool opens
        // the file.
        std::fstream file (path ("in.wav").toStdString(), std::ios::binary | std::ios::in | std::ios::out);
        for (const auto offset : { riffSizeAt, dataSizeAt })
        {
            file.seekp (offset);
            file.write (reinterpret_cast<const char*> (&claimedDataBytes), sizeof (claimedDataBytes));
        }
        ASSERT_TRUE (file.good());
    }

    // A minute and a gigabyte are far beyond what these few frames take (well
    // under a second, a few tens of megabytes) and far below what the claim
    // would. A run killed at the time bound shows as a failed exit.
    const juce::String killedAfterAMinute = "timeout -s KILL 60";
    constexpr long memoryBoundKilobytes = 1024 * 1024;
    // timeout runs the tool as its child and waits for it, and Linux counts the peak of such a
    // child in the usage that wait4 reports, so the bound still measures the tool. The spectrogram
    // is asked for because it too could be sized by the claimed length.
    const auto outcome = run ({ "--spectrogram", path ("out.png"), path ("in.wav"), path ("out.wav") }, killedAfterAMinute);

    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_LT (outcome.peakKilobytes, memoryBoundKilobytes);
    EXPECT_NE (outcome.err.find ("holds only " + std::to_string (heldFrames)), std::string::npos) << outcome.err;
    WavFile rendered;
    ASSERT_TRUE (WavFile::read (path ("out.wav").toStdString(), rendered));
    EXPECT_EQ (rendered.channels[0].size(), (size_t) heldFrames);
}

// Compares the peak memory of two runs that differ only in length. What the program and the
// plug-in need in any case is in both figures, so the margin has to cover only what grows.
TEST_F (RenderTool, MemoryDoesNotGrowWithTheInputsLength)
{
    // Held whole, the longer input alone would take several times the margin;
    // it is written without being held here either.
    constexpr int shortSeconds = 1, longSeconds = 120;
    // 12288 KB, against about 45000 KB for 120 seconds of stereo float at 48 kHz.
    constexpr long marginKilobytes = 12 * 1024;
    const auto oneSecond = testSignal (2, (int) sampleRate);
    ASSERT_TRUE (oneSecond.writeRepeated (path ("short.wav").toStdString(), shortSeconds));
    ASSERT_TRUE (oneSecond.writeRepeated (path ("long.wav").toStdString(), longSeconds));

    // A file with its spectrogram, and a stream, which has none.
    for (const auto streamed : { false, true })
    {
        SCOPED_TRACE (streamed ? "stream" : "file");
        // The picture name is used only for a file. Both lengths go through the same branch, so
        // their peaks can be compared.
        const auto render = [&] (const char* input, const char* picture, const char* output) {
            return streamed ? runStreaming (path (input), { "pipe", "-" }, { path (output) })
                            : run ({ "--spectrogram", path (picture), path (input), path (output) });
        };
        const auto shortRun = render ("short.wav", "short.png", "short-out.wav");
        const auto longRun = render ("long.wav", "long.png", "long-out.wav");

        ASSERT_EQ (shortRun.exitCode, 0) << shortRun.err;
        ASSERT_EQ (longRun.exitCode, 0) << longRun.err;
        // Shows that all 120 seconds were processed; a run that stopped early would stay within
        // the margin for the wrong reason.
        EXPECT_NE (longRun.out.find ("rendered 120.00 s"), std::string::npos) << longRun.out;
        EXPECT_LT (longRun.peakKilobytes, shortRun.peakKilobytes + marginKilobytes)
            << "short input: " << shortRun.peakKilobytes << " KB, long input: " << longRun.peakKilobytes << " KB";
    }
}

// Puts a broken bundle where the user's plug-ins live and expects both tools to use the one they
// were built with. Falling for the broken copy shows as a failed run or as the wrong path in the
// output.
TEST_F (RenderTool, ToolsPreferTheBundleOfTheirOwnBuild)
{
    // An older copy installed for the user, here one that cannot even load.
    const auto home = juce::File (path ("home"));
    const auto installed = home.getChildFile (".vst3/Vortelline.vst3/Contents/x86_64-linux");
    ASSERT_TRUE (installed.createDirectory());
    ASSERT_TRUE (installed.getChildFile ("Vortelline.so").replaceWithText ("an older build"));
    ASSERT_TRUE (testSignal (1, 1000).write (path ("in.wav").toStdString()));

    // vortelline-info is built into the same folder.
    const auto info = juce::File (VORTELLINE_RENDER_PATH).getSiblingFile ("vortelline-info");
    ASSERT_TRUE (info.existsAsFile()) << info.getFullPathName();
    expectToolsUseBundle (juce::File (VORTELLINE_RENDER_PATH), info, home, VORTELLINE_BUNDLE_PATH);
}

// The reverse of the test before: away from the build folder, the tools must find the copy in the
// user's home.
TEST_F (RenderTool, InstalledToolsFindTheBundleWhereHostsLook)
{
    // The tools and the bundle as a package or the tarball installs them for
    // a user: the tools outside their build folder, the bundle in ~/.vst3.
    const auto home = juce::File (path ("home"));
    const auto installedBundle = home.getChildFile (".vst3/Vortelline.vst3");
    // Only the parent folder is made here; the copy creates the bundle's own folder.
    ASSERT_TRUE (installedBundle.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (VORTELLINE_BUNDLE_PATH).copyDirectoryTo (installedBundle));
    const auto bin = juce::File (path ("bin"));
    ASSERT_TRUE (bin.createDirectory());
    const auto render = bin.getChildFile ("vortelline-render");
    const auto info = bin.getChildFile ("vortelline-info");
    ASSERT_TRUE (juce::File (VORTELLINE_RENDER_PATH).copyFileTo (render));
    ASSERT_TRUE (juce::File (VORTELLINE_RENDER_PATH).getSiblingFile ("vortelline-info").copyFileTo (info));
    ASSERT_TRUE (render.setExecutePermission (true) && info.setExecutePermission (true));
    ASSERT_TRUE (testSignal (1, 1000).write (path ("in.wav").toStdString()));

    // The expected path is the installed copy's. Both copies have the same contents, so a tool
    // that still reached back to its build folder would run without error and be caught only by
    // the path it prints.
    expectToolsUseBundle (render, info, home, installedBundle.getFullPathName().toStdString());
}

// cron, systemd units and `env -i` start programs without HOME: an installed
// tool must not then take the current folder for the home and load a bundle
// that whoever controls that folder put there.
TEST_F (RenderTool, WithoutAHomeTheCurrentFolderIsNeverSearched)
{
    const auto shared = juce::File (path ("shared"));
    const auto planted = shared.getChildFile (".vst3/Vortelline.vst3");
    ASSERT_TRUE (planted.getParentDirectory().createDirectory());
    // A complete copy that loads, unlike the text file used above: if the tool searched the
    // current folder it would succeed and name this bundle.
    ASSERT_TRUE (juce::File (VORTELLINE_BUNDLE_PATH).copyDirectoryTo (planted));
    ASSERT_TRUE (testSignal (1, 1000).write (shared.getChildFile ("in.wav").getFullPathName().toStdString()));
    const auto installed = juce::File (path ("bin")).getChildFile ("vortelline-render");
    ASSERT_TRUE (juce::File (path ("bin")).createDirectory());
    ASSERT_TRUE (juce::File (VORTELLINE_RENDER_PATH).copyFileTo (installed));
    ASSERT_TRUE (installed.setExecutePermission (true));

    // Three ways to have no usable home: the variable missing, empty, or a relative path that
    // means the current folder.
    for (const char* home : { "env -u HOME", "env HOME=", "env HOME=." })
    {
        SCOPED_TRACE (home);
        // The cd makes the shared folder the current one, and the tool runs only if that worked.
        // The file names are relative, so the input is found there as well.
        const auto outcome = runShell ("cd " + shared.getFullPathName().quoted() + " && exec " + home + " "
                                       + commandLine (installed.getFullPathName(), { "in.wav", "out.wav" }));
        // The run may fail where nothing is installed; it must not use or
        // name the planted bundle.
        const auto named = outcome.out.find ("; plug-in ");
        // If a bundle was used, its path must be absolute; one starting with a dot would have been
        // taken from the current folder.
        if (named != std::string::npos)
            EXPECT_EQ (outcome.out[named + std::strlen ("; plug-in ")], '/') << outcome.out;
        EXPECT_EQ (outcome.out.find (planted.getFullPathName().toStdString()), std::string::npos) << outcome.out;
        // The error text may name places that were searched, so it is checked for the relative
        // spellings of the folder and for its full path.
        for (const auto* relative : { " .vst3/", "./.vst3/", planted.getFullPathName().toRawUTF8() })
            EXPECT_EQ (outcome.err.find (relative), std::string::npos) << outcome.err;
    }
}
