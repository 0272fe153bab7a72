#pragma once

// One first-order all-pass section of the phaser, y[n] = a x[n] + x[n-1] - a y[n-1],
// with its state for two channels.
struct AllpassSection
{
    float lastOutput[2] {};
    float lastInput[2] {};
    double inverseSampleRate = 1.0;
    double baseFrequency = 0.0;
};
