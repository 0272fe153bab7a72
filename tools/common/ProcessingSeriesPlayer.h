#pragma once

#include "ProcessingSeries.h"
#include "ProcessingTestSignal.h"

#include <iostream>
#include <ostream>
#include <vector>

namespace ProcessingSeries
{
using Channels = std::vector<std::vector<float>>;

// Plays the test signal through the series in whole blocks and writes the
// output as raw 32-bit float stereo, interleaved. For each setting in turn
// it calls startSetting (setting), which makes the change or returns false,
// then for each block process (input, output, isFirstBlockOfSetting), which
// returns false when the plug-in fails; a format that delivers changes with
// a block delivers the setting's with its first.
template <typename StartSetting, typename Process>
bool play (std::ostream& output, StartSetting&& startSetting, Process&& process)
{
    ProcessingTestSignal signal;
    Channels input (numChannels, std::vector<float> (blockSize));
    Channels processed (numChannels, std::vector<float> (blockSize));
    std::vector<float> interleaved ((size_t) (numChannels * blockSize));

    for (const auto& setting : settings)
    {
        if (! startSetting (setting))
        {
            std::cerr << "the plug-in does not take " << setting.parameter << " " << setting.text << '\n';
            return false;
        }

        for (int block = 0; block < blocksPerSetting; ++block)
        {
            for (size_t i = 0; i < (size_t) blockSize; ++i)
                for (int channel = 0; channel < numChannels; ++channel)
                    input[(size_t) channel][i] = signal.next (channel);

            if (! process (input, processed, block == 0))
            {
                std::cerr << "processing failed\n";
                return false;
            }

            for (size_t i = 0; i < (size_t) blockSize; ++i)
                for (int channel = 0; channel < numChannels; ++channel)
                    interleaved[i * numChannels + (size_t) channel] = processed[(size_t) channel][i];

            output.write (reinterpret_cast<const char*> (interleaved.data()),
                          (std::streamsize) (interleaved.size() * sizeof (float)));
        }
    }

    if (! output)
        std::cerr << "writing failed\n";

    return (bool) output;
}
} // namespace ProcessingSeries
