/*
 * Follows a parameter change from the host side into the engine. The three float parameters become
 * smoother targets when a block is processed, whereas the colour switch follows its parameter at
 * once, without prepare or a block. The tests therefore set a value, process silence where a
 * smoother is involved, and read the result through the probe. They also cover the 20 ms ramp of
 * the rate, repeated notifications of the same value, and NaN.
 */
#include "processor/ParameterIds.h"
#include "support/ParameterHelpers.h"
#include "support/VortellineAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// A length of 0 is allowed and useful: the block hands new parameter values to the smoothers
// without advancing a sample.
void processSilence (VortellineAudioProcessor& processor, int numSamples)
{
    juce::AudioBuffer<float> block (2, numSamples);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}
} // namespace

TEST (ParameterRouting, EachParameterReachesOnlyItsOwnSmoother)
{
    struct Case { const char* id; float value; double rate, phaserDepth, chorusDepth; };
    // Each row changes one parameter and expects defaults in the other two columns. The casts
    // matter because 0.005f widened to double differs from the double literal 0.005, and the
    // comparison is exact.
    const Case cases[] {
        { "RT", 2.5f, 2.5, 2000.0, (double) 0.005f },
        { "PD", 750.0f, (double) 0.09f, 750.0, (double) 0.005f },
        { "CD", 0.02f, (double) 0.09f, 2000.0, (double) 0.02f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        VortellineAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        setPlainValue (processor, c.id, c.value);
        processSilence (processor, 0);

        EXPECT_EQ (VortellineAudioProcessorProbe::lfo (processor).getRateTarget(), c.rate);
        EXPECT_EQ (VortellineAudioProcessorProbe::depth (processor).getPhaserDepthTarget(), c.phaserDepth);
        EXPECT_EQ (VortellineAudioProcessorProbe::depth (processor).getChorusDepthTarget(), c.chorusDepth);
        EXPECT_FALSE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    }
}

TEST (ParameterRouting, RateChangedBeforePrepareStartsWithoutRamp)
{
    VortellineAudioProcessor processor;
    setPlainValue (processor, rateParamId, 8.0f);
    // Prepare must take the current parameter value as its starting point; otherwise the first 20
    // ms after loading would sweep up from the default.
    processor.prepareToPlay (sampleRate, blockSize);

    EXPECT_EQ (VortellineAudioProcessorProbe::lfo (processor).getCurrentRate(), 8.0);
}

TEST (ParameterRouting, RateChangedWhilePlayingRampsOver20Milliseconds)
{
    // 48000 Hz times 0.02 s. The same number is used as the block size so that the long block
    // below fits.
    constexpr int rampSteps = 960;
    VortellineAudioProcessor processor;
    processor.prepareToPlay (sampleRate, rampSteps);
    setPlainValue (processor, rateParamId, 8.0f);

    processSilence (processor, rampSteps - 1);
    const auto nearlyThere = VortellineAudioProcessorProbe::lfo (processor).getCurrentRate();
    // One step short of the end, a linear ramp from 0.09 to 8 would stand at 8 - 7.91 / 960, about
    // 7.992.
    EXPECT_GT (nearlyThere, 7.9);
    EXPECT_LT (nearlyThere, 8.0);

    processSilence (processor, 1);
    EXPECT_EQ (VortellineAudioProcessorProbe::lfo (processor).getCurrentRate(), 8.0);
}

TEST (ColorSwitch, HostReportingOffFirstLeavesColorOff)
{
    VortellineAudioProcessor processor;
    // Off is already the default, so code that toggled on each notification would wrongly switch
    // colour on here.
    setPlainValue (processor, colorParamId, 0.0f);

    EXPECT_FALSE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    EXPECT_EQ (plainValueOf (processor, colorParamId), 0.0f);
}

TEST (ColorSwitch, FollowsTheParameterNotTheNumberOfNotifications)
{
    VortellineAudioProcessor processor;

    setPlainValue (processor, colorParamId, 1.0f);
    EXPECT_TRUE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    setPlainValue (processor, colorParamId, 1.0f);
    EXPECT_TRUE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    setPlainValue (processor, colorParamId, 0.0f);
    EXPECT_FALSE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    setPlainValue (processor, colorParamId, 1.0f);
    EXPECT_TRUE (VortellineAudioProcessorProbe::isColorEnabled (processor));

    for (const auto* other : { "RT", "PD", "CD" })
    {
        // 0.01 would mean off if it reached the switch, so a mix-up between parameter IDs would
        // show.
        setPlainValue (processor, other, 0.01f);
        EXPECT_TRUE (VortellineAudioProcessorProbe::isColorEnabled (processor)) << other;
    }
}

// Whatever a wrapper lets through, NaN is no setting: each smoother keeps its
// target and the switch its position. (A parameter's range brings an
// infinity to its end before the processor hears of it.)
TEST (ParameterRouting, NaNLeavesTheEngineAsItWas)
{
    for (const auto* id : { "RT", "PD", "CD", "CLR" })
    {
        SCOPED_TRACE (id);
        VortellineAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        setPlainValue (processor, colorParamId, 1.0f);
        // Comes after colour is turned on: in the CLR round it turns the switch off again, so NaN
        // is tried against both positions.
        setPlainValue (processor, id, 0.01f);
        processSilence (processor, blockSize);
        // These are references into the processor, so the checks at the end read its later state,
        // while the values copied below keep the earlier one.
        const auto& lfo = VortellineAudioProcessorProbe::lfo (processor);
        const auto& depth = VortellineAudioProcessorProbe::depth (processor);
        const auto rate = lfo.getRateTarget();
        const auto phaserDepth = depth.getPhaserDepthTarget();
        const auto chorusDepth = depth.getChorusDepthTarget();
        const auto color = VortellineAudioProcessorProbe::isColorEnabled (processor);

        // Goes straight to the normalised setter, since NaN has no plain value to convert.
        parameterOf (processor, id).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        processSilence (processor, blockSize);

        EXPECT_EQ (lfo.getRateTarget(), rate);
        EXPECT_EQ (depth.getPhaserDepthTarget(), phaserDepth);
        EXPECT_EQ (depth.getChorusDepthTarget(), chorusDepth);
        EXPECT_EQ (VortellineAudioProcessorProbe::isColorEnabled (processor), color);
        // A NaN that got into the phase would stay there, because adding to NaN gives NaN.
        EXPECT_TRUE (std::isfinite (lfo.getPhase()));
    }
}
