/*
 * Checks, with exact float equality, a stage that keeps a dry copy of a block and later adds it in
 * place to the processed block, scaling the sum. Each test calls prepare with a length, gives the
 * dry signal to captureDry, supplies wet samples and reads the result of mixBack. The captured
 * copy outlives a mixBack, which some tests use to see what the stage still holds.
 */
#include "engine/DryWetStage.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
constexpr float blendGain = 0.6f;

// Channel n holds value + n, so filled (2, 8, 1.0f) gives 1.0 on the left and 2.0 on the right,
// and swapped channels would show.
juce::AudioBuffer<float> filled (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::fill (block.getWritePointer (channel), value + (float) channel, numSamples);

    return block;
}
} // namespace

TEST (DryWetStage, BlendsWetAndDryThenScales)
{
    struct Case { const char* name; float dry; float wet; float expected; };
    const Case cases[] {
        { "one plus one", 1.0f, 1.0f, 1.2000000476837158f },
        { "silent effect", 0.5f, 0.0f, 0.5f * blendGain },
        { "pass-through effect", 0.25f, 0.25f, (0.25f + 0.25f) * blendGain },
        // Scaling wet and dry apart and adding would give 0.39000001549720764.
        { "sum first, then gain", 0.1f, 0.55f, 0.39000004529953003f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DryWetStage stage (blendGain);
        stage.prepare (4);

        juce::AudioBuffer<float> block (2, 4);
        block.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), c.dry, 4);

        stage.captureDry (block);
        // Overwriting the captured buffer itself proves that the stage took a copy: in the silent
        // effect case a mere reference would read 0 as dry and give 0 instead of 0.3.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), c.wet, 4);
        stage.mixBack (block);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (block.getSample (channel, i), c.expected);
    }

    EXPECT_EQ ((double) ((1.0f + 1.0f) * blendGain), 1.2000000476837158);
}

TEST (DryWetStage, ZeroLengthBlockTouchesNothing)
{
    DryWetStage stage (blendGain);
    stage.prepare (8);
    auto first = filled (2, 8, 1.0f);
    stage.captureDry (first);

    juce::AudioBuffer<float> empty (2, 0);
    stage.captureDry (empty);
    stage.mixBack (empty);

    auto wet = filled (2, 8, 0.0f);
    // filled puts 1.0 on channel 1 even for a value of 0, so without this clear the result would
    // not be the dry signal alone.
    wet.clear();
    stage.mixBack (wet);
    EXPECT_EQ (wet.getSample (0, 7), 1.0f * blendGain);
    EXPECT_EQ (wet.getSample (1, 7), 2.0f * blendGain);
}

TEST (DryWetStage, MonoBlockUsesOnlyTheFirstDryChannel)
{
    DryWetStage stage (blendGain);
    stage.prepare (4);

    auto stereo = filled (2, 4, 1.0f);
    stage.captureDry (stereo);

    auto mono = filled (1, 4, 5.0f);
    // Replaces 1.0 by 5.0 in the first dry channel and leaves the 2.0 of the stereo capture in the
    // second.
    stage.captureDry (mono);
    mono.clear();
    stage.mixBack (mono);
    EXPECT_EQ (mono.getSample (0, 0), 5.0f * blendGain);

    juce::AudioBuffer<float> silentStereo (2, 4);
    silentStereo.clear();
    stage.mixBack (silentStereo);
    EXPECT_EQ (silentStereo.getSample (1, 0), 2.0f * blendGain) << "channel 1 keeps what it held";
}

TEST (DryWetStage, NoDryLeaksFromAnEarlierLongerBlock)
{
    DryWetStage stage (blendGain);
    stage.prepare (8);

    auto longBlock = filled (2, 8, 3.0f);
    stage.captureDry (longBlock);
    stage.mixBack (longBlock);

    auto shortBlock = filled (2, 3, 1.0f);
    stage.captureDry (shortBlock);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (shortBlock.getWritePointer (channel), 0.0f, 3);
    stage.mixBack (shortBlock);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (shortBlock.getSample (0, i), 1.0f * blendGain);
}

TEST (DryWetStage, PreparingAgainReusesAndZeroesTheBuffer)
{
    DryWetStage stage (blendGain);
    stage.prepare (16);
    auto block = filled (2, 16, 1.0f);
    stage.captureDry (block);

    {
        const AllocationCounter allocations;
        stage.prepare (16);
        EXPECT_EQ (allocations.count(), 0u);
    }

    juce::AudioBuffer<float> wet (2, 16);
    wet.clear();
    stage.mixBack (wet);
    // Covers both channels; dry signal that survived the second prepare would show up as 1.2.
    EXPECT_EQ (wet.getMagnitude (0, 16), 0.0f);
}
