// Feeds arbitrary bytes to the state restore, as a damaged or hostile
// project file would, then saves the result again.

#include "processor/VortellineAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace
{
VortellineAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    static VortellineAudioProcessor instance;
    processor = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    processor->setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
