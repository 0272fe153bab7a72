#pragma once

#include <juce_graphics/juce_graphics.h>

// The application's icon: the pedal's panel picture, whole, centred on a
// transparent square.
class PedalIcon
{
public:
    static juce::Image create (int size);

private:
    // One pass of the renderer's resampling skips pixels when shrinking by
    // more than this, so larger reductions go in halving steps.
    static constexpr int largestSinglePassReduction = 2;
};
