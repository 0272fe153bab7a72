// Runs the test signal through a CLAP plug-in with the series of settings
// that vortelline-vst3-process plays through the VST3, and writes the output
// as raw 32-bit float stereo (interleaved, little-endian): the two outputs
// are the same bits when the formats process alike. Each setting is read
// with the plug-in's text_to_value() and sent as a parameter event at the
// start of its first block.
//
// Usage: vortelline-clap-process CLAP OUTPUT.raw [SAMPLE_RATE]

#include "ClapHostedPlugin.h"
#include "ProcessingSeries.h"
#include "ProcessingTestSignal.h"

#include <fstream>
#include <iostream>

namespace
{
constexpr uint32_t blockSize = ProcessingSeries::blockSize;
constexpr int numChannels = ProcessingSeries::numChannels;
// The tool plays whole blocks only, but announces that it may play less.
constexpr uint32_t smallestBlock = 1;

bool processAllSettings (ClapHostedPlugin& plugin, std::ofstream& output)
{
    ProcessingTestSignal signal;
    ClapHostedPlugin::Channels input (numChannels, std::vector<float> (blockSize));
    ClapHostedPlugin::Channels processed (numChannels, std::vector<float> (blockSize));
    std::vector<float> interleaved ((size_t) numChannels * blockSize);

    for (const auto& setting : ProcessingSeries::settings)
    {
        const auto id = plugin.parameterId (setting.parameter);
        const auto plain = id ? plugin.textToValue (*id, setting.text) : std::nullopt;

        if (! plain)
        {
            std::cerr << "the plug-in does not take " << setting.parameter << " " << setting.text << '\n';
            return false;
        }

        ClapEventList change;
        change.addParamValue (0, *id, *plain);

        for (int block = 0; block < ProcessingSeries::blocksPerSetting; ++block)
        {
            for (uint32_t i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < numChannels; ++channel)
                    input[(size_t) channel][i] = signal.next (channel);

            if (plugin.process (input, processed, blockSize, block == 0 ? change : ClapEventList {}) == CLAP_PROCESS_ERROR)
            {
                std::cerr << "processing failed\n";
                return false;
            }

            for (uint32_t i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < numChannels; ++channel)
                    interleaved[(size_t) (i * numChannels + channel)] = processed[(size_t) channel][i];

            output.write (reinterpret_cast<const char*> (interleaved.data()),
                          (std::streamsize) (interleaved.size() * sizeof (float)));
        }
    }

    if (! output)
        std::cerr << "writing failed\n";

    return (bool) output;
}
} // namespace

int main (int argc, char** argv)
{
    const auto sampleRate = argc == 4 ? ProcessingSeries::parseSampleRate (argv[3])
                                      : std::optional<double> (ProcessingSeries::defaultSampleRate);

    if ((argc != 3 && argc != 4) || ! sampleRate)
    {
        std::cerr << "usage: vortelline-clap-process CLAP OUTPUT.raw [SAMPLE_RATE]\n";
        return 2;
    }

    std::string error;
    const auto library = ClapLibrary::load (argv[1], error);
    ClapHost host;
    auto plugin = library != nullptr ? ClapHostedPlugin::create (*library, host, error) : nullptr;

    if (plugin == nullptr)
    {
        std::cerr << "cannot create the plug-in: " << error << '\n';
        return 1;
    }

    std::ofstream output (argv[2], std::ios::binary);
    if (! output)
    {
        std::cerr << "cannot write " << argv[2] << '\n';
        return 1;
    }

    if (! plugin->startProcessing (*sampleRate, smallestBlock, blockSize))
    {
        std::cerr << "the plug-in refused the processing setup\n";
        return 1;
    }

    const auto processed = processAllSettings (*plugin, output);
    plugin.reset();

    for (const auto& misuse : host.misuses())
        std::cerr << "the plug-in broke a CLAP rule: " << misuse << '\n';

    return processed && host.misuses().empty() ? 0 : 1;
}
