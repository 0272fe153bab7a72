// Runs the test signal through a CLAP plug-in with the series of settings
// that vortelline-vst3-process plays through the VST3, and writes the output
// as raw 32-bit float stereo (interleaved, little-endian): the two outputs
// are the same bits when the formats process alike. Each setting is read
// with the plug-in's text_to_value() and sent as a parameter event at the
// start of its first block.
//
// Usage: vortelline-clap-process CLAP OUTPUT.raw [SAMPLE_RATE]

#include "ClapToolSession.h"
#include "ProcessingSeriesPlayer.h"

#include <fstream>
#include <iostream>

namespace
{
constexpr uint32_t blockSize = ProcessingSeries::blockSize;
// The tool plays whole blocks only, but announces that it may play less.
constexpr uint32_t smallestBlock = 1;

bool processAllSettings (ClapHostedPlugin& plugin, std::ofstream& output)
{
    ClapEventList change;

    const auto startSetting = [&plugin, &change] (const ProcessingSeries::Setting& setting)
    {
        const auto id = plugin.parameterId (setting.parameter);
        const auto plain = id ? plugin.textToValue (*id, setting.text) : std::nullopt;

        if (! plain)
            return false;

        change = {};
        change.addParamValue (0, *id, *plain);
        return true;
    };

    const auto process = [&plugin, &change] (const auto& input, auto& processed, bool isFirstBlockOfSetting)
    {
        return plugin.process (input, processed, blockSize, isFirstBlockOfSetting ? change : ClapEventList {})
            != CLAP_PROCESS_ERROR;
    };

    return ProcessingSeries::play (output, startSetting, process);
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

    const auto session = ClapToolSession::open (argv[1]);

    if (session == nullptr)
        return 1;

    auto& plugin = session->plugin();

    std::ofstream output (argv[2], std::ios::binary);
    if (! output)
    {
        std::cerr << "cannot write " << argv[2] << '\n';
        return 1;
    }

    if (! plugin.startProcessing (*sampleRate, smallestBlock, blockSize))
    {
        std::cerr << "the plug-in refused the processing setup\n";
        return 1;
    }

    const auto processed = processAllSettings (plugin, output);
    const auto withoutMisuses = session->closeWithoutMisuses();

    return processed && withoutMisuses ? 0 : 1;
}
