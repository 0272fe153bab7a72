#pragma once

#include "processor/VortellineAudioProcessor.h"

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

// The processor's state chunk as one property of the LV2 state: a string
// under the plug-in's own key, the chunk in the framework's base-64 text.
// Sessions saved since the first release hold exactly this, so it never
// changes.
class Lv2StateChunk
{
public:
    explicit Lv2StateChunk (const LV2_URID_Map& map);

    LV2_State_Status save (VortellineAudioProcessor& processor, LV2_State_Store_Function store, LV2_State_Handle handle) const;

    // True when the state held a chunk the processor took.
    bool restore (VortellineAudioProcessor& processor, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) const;

    static constexpr const char* keyUri = "urn:qev:vortelline:StateString";

private:
    // A chunk is a few hundred bytes; anything far longer is no state of
    // this plug-in's and is not decoded.
    static constexpr size_t largestTextBytes = 1u << 20;

    const LV2_URID key;
    const LV2_URID stringType;
};
