/*
 * Runs the processor as a host would and checks two properties of the audio path: processing and
 * resetting allocate nothing, and output stays finite while parameters and state change on another
 * thread. Both tests feed noise through processBlock and share one helper that moves a random
 * parameter. Fixed random seeds keep the generated inputs repeatable, though thread interleaving
 * in the second test still varies.
 */
#include "processor/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/BlockHelpers.h"
#include "support/ParameterHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Shares no factor with the 7 used for parameter moves, so resets happen both with and without a
// move just before them. The two coincide every 77 rounds.
constexpr int roundsBetweenResets = 11;

void moveParameterAtRandom (VortellineAudioProcessor& processor, juce::Random& random)
{
    // The bound passed to nextInt below must match the length of this array.
    const juce::String* ids[] { &rateParamId, &phaserDepthParamId, &chorusDepthParamId, &colorParamId };
    auto& parameter = parameterOf (processor, *ids[random.nextInt (4)]);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (random.nextFloat());
    parameter.endChangeGesture();
}
} // namespace

TEST (RealtimeSafety, ProcessingAndResettingNeverAllocate)
{
    if (! AllocationCounter::countsAnything())
        GTEST_SKIP() << "allocations cannot be counted under this sanitizer";

    VortellineAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (42);
    std::size_t allocations = 0;

    for (int round = 0; round < 2000; ++round)
    {
        if (round % 7 == 0)
            moveParameterAtRandom (processor, random);

        fillNoise (block, random);
        // Gives 1 to 256 samples, so block lengths vary but stay within the prepared maximum.
        const auto numSamples = 1 + random.nextInt (blockSize);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, numSamples);

        // Counting starts after the parameter move, the noise and the view, so only the reset and
        // processBlock contribute.
        const AllocationCounter counter;

        if (round % roundsBetweenResets == 0)
            processor.resetProcessingState();

        processor.processBlock (view, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
}

TEST (RealtimeSafety, ParametersMovedFromAnotherThreadWhileProcessing)
{
    VortellineAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    std::atomic<bool> processing { true };
    std::atomic<bool> everFinite { true };

    std::thread audioThread ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);

        for (int round = 0; round < 3000; ++round)
        {
            fillNoise (block, random);
            processor.processBlock (block, midi);
            if (! allFinite (block))
                everFinite = false;
        }

        processing = false;
    });

    // A separate generator, because juce::Random must not be shared between threads without
    // locking.
    juce::Random random (8);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    while (processing)
    {
        moveParameterAtRandom (processor, random);

        if (random.nextInt (50) == 0)
            processor.setStateInformation (saved.getData(), (int) saved.getSize());

        std::this_thread::yield();
    }

    // Joining first means the flag is final when read, and the locals captured by reference
    // outlive the thread.
    audioThread.join();
    EXPECT_TRUE (everFinite);
}
