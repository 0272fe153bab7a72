#pragma once

// One factory preset: a name a host can list, a line on what it is for, and
// the four parameters in the plug-in's own units.
struct FactoryPreset
{
    const char* name;
    const char* description;
    float rateHz;
    float phaserDepthHz;
    float chorusDepthSeconds;
    bool color;
};
