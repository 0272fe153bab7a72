// Runs a fixed test signal through a VST3 bundle, with a fixed series of
// parameter settings, and writes the output as raw 32-bit float stereo
// (interleaved, little-endian). Built for Linux and for Windows, so that the
// two platforms' bundles can be compared sample for sample, and played the
// same way as vortelline-clap-process plays the CLAP plug-in, so that the
// two formats can.
//
// Usage: vortelline-vst3-process BUNDLE OUTPUT.raw [SAMPLE_RATE]

#include "ProcessingSeriesPlayer.h"
#include "Vst3Plugin.h"

#include <public.sdk/source/vst/utility/stringconvert.h>

#include <fstream>
#include <iostream>
#include <optional>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int32 blockSize = ProcessingSeries::blockSize;

std::optional<ParamID> parameterNamed (const Vst3Plugin& plugin, const std::string& name)
{
    for (const auto& info : plugin.parameterInfos())
        if (toUtf8 (info.title) == name)
            return info.id;

    return std::nullopt;
}

// The text read by the controller, as a host reads what its user typed,
// and set as the normalised value it gives.
bool apply (Vst3Plugin& plugin, const ProcessingSeries::Setting& setting)
{
    const auto id = parameterNamed (plugin, setting.parameter);
    String128 text {};
    ParamValue normalised = 0.0;

    if (! id || ! StringConvert::convert (setting.text, text)
        || plugin.controller().getParamValueByString (*id, text, normalised) != kResultOk)
        return false;

    plugin.controller().setParamNormalized (*id, normalised);
    return true;
}

bool processAllSettings (Vst3Plugin& plugin, std::ofstream& output)
{
    return ProcessingSeries::play (
        output,
        [&plugin] (const ProcessingSeries::Setting& setting) { return apply (plugin, setting); },
        [&plugin] (auto& input, auto& processed, bool) { return plugin.processBlock (input, processed, blockSize) == kResultOk; });
}
} // namespace

int main (int argc, char** argv)
{
    const auto sampleRate = argc == 4 ? ProcessingSeries::parseSampleRate (argv[3])
                                      : std::optional<double> (ProcessingSeries::defaultSampleRate);

    if ((argc != 3 && argc != 4) || ! sampleRate)
    {
        std::cerr << "usage: vortelline-vst3-process BUNDLE OUTPUT.raw [SAMPLE_RATE]\n";
        return 2;
    }

    std::string error;
    const auto loaded = Vst3Plugin::createFromBundle (argv[1], error);
    auto& plugin = loaded.plugin;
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

    if (! plugin->startProcessing (*sampleRate, blockSize))
    {
        std::cerr << "the plug-in refused the processing setup\n";
        return 1;
    }

    const auto processed = processAllSettings (*plugin, output);
    plugin->stopProcessing();
    return processed ? 0 : 1;
}
