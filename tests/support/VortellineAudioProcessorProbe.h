#pragma once

#include "processor/VortellineAudioProcessor.h"

// The engine state behind a processor, for tests only: the processor keeps
// it private and names this probe as its friend.
struct VortellineAudioProcessorProbe
{
    static const TriangleLfo& lfo (const VortellineAudioProcessor& processor) noexcept { return processor.lfo; }
    static const ModulationDepth& depth (const VortellineAudioProcessor& processor) noexcept { return processor.depth; }
    static const ChorusStage& chorus (const VortellineAudioProcessor& processor) noexcept { return processor.chorus; }
    static bool isColorEnabled (const VortellineAudioProcessor& processor) noexcept { return processor.phaser.isColorEnabled(); }
};
