#pragma once

#include <juce_graphics/juce_graphics.h>

// The face of the readouts, DejaVu Sans Bold, compiled into the plug-in: a
// value reads the same on every system, whatever fonts it has. Hold it with
// a juce::SharedResourcePointer: the face is read once, when a readout first
// needs it, and kept while any holder lives.
class ReadoutTypeface
{
public:
    // The readouts' font: the face at their height, sized by the face's own
    // metrics, which every system reads alike.
    juce::Font plateFont();

private:
    juce::Typeface::Ptr typeface;
};
