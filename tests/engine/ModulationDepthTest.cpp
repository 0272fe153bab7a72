/*
 * Checks the mapping of a triangle from -1..1 to 0..depth, where a key picks the phaser depth, the
 * chorus depth or, for the unknown key tried here, a depth of 1. A target set after prepare is
 * approached by a linear ramp, one for each of the two depths. shape works in place and finishes
 * channel 0 before channel 1, with both drawing steps from the same ramp. So a frame costs two
 * steps, and the block length decides which channel gets which step.
 */
#include "engine/ModulationDepth.h"

#include <gtest/gtest.h>

namespace
{
constexpr double defaultPhaserDepth = 2000.0;
constexpr double defaultChorusDepth = (double) 0.005f;

juce::AudioBuffer<double> triangles (int numSamples, double value0, double value1)
{
    juce::AudioBuffer<double> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), value0, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), value1, numSamples);
    return buffer;
}
} // namespace

TEST (ModulationDepth, MapsTrianglesToZeroToDepthPerStage)
{
    struct Case { std::string_view key; double depth0, depth1; };
    const Case cases[] {
        { ModulationDepth::phaserKey, defaultPhaserDepth, defaultPhaserDepth },
        { ModulationDepth::chorusKey, defaultChorusDepth, defaultChorusDepth },
        { "x", 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.key));
        ModulationDepth depth (defaultPhaserDepth, defaultChorusDepth);
        depth.prepare (48000.0);
        auto buffer = triangles (3, -1.0, 1.0);
        buffer.setSample (0, 1, 0.5);
        buffer.setSample (0, 2, -0.3);

        depth.shape (buffer, 3, c.key);

        EXPECT_EQ (buffer.getSample (0, 0), 0.0);
        EXPECT_EQ (buffer.getSample (1, 0), c.depth1);
        EXPECT_EQ (buffer.getSample (0, 1), 0.75 * c.depth0);
        // Spelled out instead of 0.35 * depth, because the comparison is exact and rounding
        // depends on the order of operations. The phaser gives about 700.
        EXPECT_EQ (buffer.getSample (0, 2), ((-0.3 + 1.0) * 0.5) * c.depth0);
    }
}

TEST (ModulationDepth, RampMovesTwoStepsPerSampleFrame)
{
    constexpr int rampSteps = 882;
    ModulationDepth depth (defaultPhaserDepth, defaultChorusDepth);
    depth.prepare (44100.0);
    depth.setPhaserDepthTarget (500.0);

    const double step = (500.0 - defaultPhaserDepth) / rampSteps;
    constexpr int n = 100;
    auto buffer = triangles (n, 1.0, 1.0);
    depth.shape (buffer, n, ModulationDepth::phaserKey);

    // Summed step by step, because 2000 + i * step could round differently under ASSERT_EQ. The
    // ramp moves before a sample is shaped, so the first one has about 1998.3, not 2000.
    double expected = defaultPhaserDepth;
    for (int i = 0; i < n; ++i)
    {
        expected += step;
        ASSERT_EQ (buffer.getSample (0, i), expected) << i;
    }
    // Channel 1 goes on where channel 0 stopped: steps 1 to 100 went to the left, 101 to 200
    // belong here.
    for (int i = 0; i < n; ++i)
    {
        expected += step;
        ASSERT_EQ (buffer.getSample (1, i), expected) << i;
    }

    // 200 of the 882 steps are used; 341 frames take the other 682, the last of them on channel 1.
    auto rest = triangles (441 - n, 1.0, 1.0);
    depth.shape (rest, 441 - n, ModulationDepth::phaserKey);
    EXPECT_EQ (rest.getSample (1, 441 - n - 1), 500.0) << "complete after 441 sample frames";

    auto after = triangles (4, 1.0, 1.0);
    depth.shape (after, 4, ModulationDepth::phaserKey);
    EXPECT_EQ (after.getSample (0, 0), 500.0);
}

TEST (ModulationDepth, RampEndingInTheFirstChannelLeavesTheSecondAtTheTarget)
{
    ModulationDepth depth (defaultPhaserDepth, defaultChorusDepth);
    depth.prepare (48000.0);
    depth.setChorusDepthTarget (0.02);

    // At 48 kHz the chorus ramp has 9600 steps. 4700 frames use 9400, so the remaining 200 fall on
    // samples 0 to 199 of channel 0 in the next block, and channel 1 starts with the ramp done.
    auto first = triangles (4700, 1.0, 1.0);
    depth.shape (first, 4700, ModulationDepth::chorusKey);

    auto second = triangles (300, 1.0, 1.0);
    depth.shape (second, 300, ModulationDepth::chorusKey);

    EXPECT_LT (second.getSample (0, 100), 0.02);
    EXPECT_EQ (second.getSample (0, 199), 0.02);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (second.getSample (1, i), 0.02) << i;
}

TEST (ModulationDepth, ZeroDepthGivesZeroModulation)
{
    ModulationDepth depth (defaultPhaserDepth, defaultChorusDepth);
    // Set ahead of prepare, so no ramp is left and even the first sample is shaped by 0.
    depth.setPhaserDepthTarget (0.0);
    depth.setChorusDepthTarget (0.0);
    depth.prepare (48000.0);

    for (auto key : { ModulationDepth::phaserKey, ModulationDepth::chorusKey })
    {
        auto buffer = triangles (16, 0.7, -0.2);
        depth.shape (buffer, 16, key);
        EXPECT_EQ (buffer.getMagnitude (0, 0, 16), 0.0);
        EXPECT_EQ (buffer.getMagnitude (1, 0, 16), 0.0);
    }
}

TEST (ModulationDepth, PrepareSetsRampLengthsForTheSampleRate)
{
    struct Case { double sampleRate; int phaserSteps; int chorusSteps; };

    for (const auto& c : { Case { 44100.0, 882, 8820 }, Case { 48000.0, 960, 9600 } })
    {
        SCOPED_TRACE (c.sampleRate);
        ModulationDepth depth (defaultPhaserDepth, defaultChorusDepth);
        depth.prepare (c.sampleRate);
        depth.setPhaserDepthTarget (0.0);
        depth.setChorusDepthTarget (0.0);

        // One-sample blocks: channel 1 of frame k sees step 2k + 2.
        std::vector<double> phaser, chorus;
        for (int frame = 0; frame < c.chorusSteps / 2; ++frame)
        {
            // A triangle at 1.0 maps to the depth itself, so the sample read back is the ramp's
            // value. Taking turns also shows that each key moves only its own ramp.
            auto p = triangles (1, 1.0, 1.0);
            auto q = triangles (1, 1.0, 1.0);
            depth.shape (p, 1, ModulationDepth::phaserKey);
            depth.shape (q, 1, ModulationDepth::chorusKey);
            phaser.push_back (p.getSample (1, 0));
            chorus.push_back (q.getSample (1, 0));
        }

        // With 882 steps, frame 439 sees step 880 and frame 440 sees step 882, the last.
        EXPECT_GT (phaser[(size_t) c.phaserSteps / 2 - 2], 0.0);
        EXPECT_EQ (phaser[(size_t) c.phaserSteps / 2 - 1], 0.0);
        EXPECT_GT (chorus[(size_t) c.chorusSteps / 2 - 2], 0.0);
        EXPECT_EQ (chorus[(size_t) c.chorusSteps / 2 - 1], 0.0);
    }
}
