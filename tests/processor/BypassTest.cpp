/*
 * Checks how the bypass parameter shows itself to a host and what bypassed blocks do to the sound
 * and to the engine. The engine is checked by comparing two processors fed the same seeded noise,
 * one of which gets an extra block while bypassed.
 */
#include "processor/ParameterIds.h"
#include "support/BlockHelpers.h"
#include "support/ParameterHelpers.h"

#include <gtest/gtest.h>


namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::MemoryBlock stateOf (VortellineAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// setValueNotifyingHost takes a normalised value, where 1 stands for on.
void setBypassed (VortellineAudioProcessor& processor, bool bypassed)
{
    processor.getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

juce::AudioBuffer<float> noiseBlock (int seed)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (seed);
    fillNoise (block, random);
    return block;
}
} // namespace

TEST (Bypass, IsPublishedToHostsButNotAmongTheSettings)
{
    VortellineAudioProcessor processor;
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (processor.getBypassParameter());

    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), bypassParamId);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    // AudioParameterBool makes its getDefaultValue private, so the call goes through the base
    // class.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (bypass)->getDefaultValue(), 0.0f);
    EXPECT_FALSE (bypass->get());
    EXPECT_FALSE (processor.getParameters().contains (bypass));
    EXPECT_EQ (processor.getParameterState().getParameter (bypassParamId), nullptr);

    // Hosts keep the bypass apart from the chunk (the VST3 wrapper in its own
    // trailer), so the chunk of a bypassed pedal is the engaged pedal's.
    const auto engaged = stateOf (processor);
    setBypassed (processor, true);
    EXPECT_EQ (stateOf (processor), engaged);

    // The chunk was saved while engaged and is loaded while bypassed: loading it must leave the
    // bypass on.
    processor.setStateInformation (engaged.getData(), (int) engaged.getSize());
    EXPECT_TRUE (bypass->get());
}

TEST (Bypass, BypassedBlocksPassTheInputAndTheEngineStandsStill)
{
    VortellineAudioProcessor switched, engagedOnly;
    juce::MidiBuffer midi;

    for (auto* processor : { &switched, &engagedOnly })
    {
        setPlainValue (*processor, rateParamId, 3.0f);
        setPlainValue (*processor, colorParamId, 1.0f);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    auto first = noiseBlock (1), firstAgain = noiseBlock (1);
    switched.processBlock (first, midi);
    engagedOnly.processBlock (firstAgain, midi);

    // Moves made while bypassed are taken up once the pedal is engaged again.
    setBypassed (switched, true);
    setPlainValue (switched, phaserDepthParamId, 700.0f);
    // Both get the new depth between the same two engaged blocks, so it cannot set them apart.
    setPlainValue (engagedOnly, phaserDepthParamId, 700.0f);
    auto bypassed = noiseBlock (2);
    // engagedOnly gets no such block. If this one moved the sweep or fed the delay line, the last
    // outputs would differ.
    switched.processBlock (bypassed, midi);
    EXPECT_TRUE (sameSamples (bypassed, noiseBlock (2)));

    setBypassed (switched, false);
    auto last = noiseBlock (3), lastAgain = noiseBlock (3);
    switched.processBlock (last, midi);
    engagedOnly.processBlock (lastAgain, midi);
    EXPECT_TRUE (sameSamples (last, lastAgain));
    // Rules out that the two agree just because both still pass their input through.
    EXPECT_FALSE (sameSamples (last, noiseBlock (3)));
}
