// Feeds arbitrary bytes to the state restore, as a damaged or hostile
// project file would, then saves the result again.

#include "processor/VortellineAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
VortellineAudioProcessor* processor = nullptr;
}

// Both live until the process ends: libFuzzer leaves through exit(), and
// tearing JUCE down from static destructors would race its own statics.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    processor = new VortellineAudioProcessor();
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
