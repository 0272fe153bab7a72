// Plays raw 32-bit float stereo (interleaved) through a CLAP plug-in in
// blocks of a given size, the last one shorter where the input ends, and
// writes what comes out the same way: for comparing the CLAP plug-in with
// what vortelline-render makes of the same input through the VST3. The
// settings are read with the plug-in's text_to_value() and flushed before
// activation, as a host sets up a plug-in before playback: like the render
// tool's, they hold from the first sample.
//
// Usage: vortelline-clap-play CLAP SAMPLE_RATE BLOCK_SIZE MAX_BLOCK_SIZE INPUT.raw OUTPUT.raw [PARAMETER=TEXT...]

#include "ClapToolSession.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace
{
constexpr int numChannels = 2;
// Counts the program's own name, argv[0], with the six arguments that must be there, so the first
// PARAMETER=TEXT, if given, is argv[7].
constexpr int fixedArguments = 7;
// Announced at activation because the last block can shrink to a single frame.
constexpr uint32_t smallestBlock = 1;

std::optional<uint32_t> parseCount (const std::string& text)
{
    try
    {
        size_t used = 0;
        const auto count = std::stoul (text, &used);
        // stoul stops at the first character that is no digit, so "512x" is caught by comparing
        // the characters used with the length. Zero is refused too: a block size of 0 would keep
        // the loop in play() from advancing.
        return used == text.size() && count > 0 ? std::optional<uint32_t> ((uint32_t) count) : std::nullopt;
    }
    catch (const std::exception&)
    {
        // stoul throws when the text has no number at all or one too large for its type; both
        // count as a wrong argument.
        return std::nullopt;
    }
}

// Turns the PARAMETER=TEXT arguments into events at time 0. One setting that cannot be read fails
// the whole list, while a count of 0 gives an empty list, which is a success.
std::optional<ClapEventList> settingEvents (const ClapHostedPlugin& plugin, int count, char** settings)
{
    ClapEventList events;

    for (int i = 0; i < count; ++i)
    {
        const std::string setting = settings[i];
        // The first '=' splits the setting, so "A=b=c" sets parameter A to the text "b=c".
        const auto equals = setting.find ('=');
        const auto id = equals != std::string::npos ? plugin.parameterId (setting.substr (0, equals)) : std::nullopt;
        const auto plain = id ? plugin.textToValue (*id, setting.substr (equals + 1)) : std::nullopt;

        if (! plain)
        {
            std::cerr << "the plug-in does not take " << setting << '\n';
            return std::nullopt;
        }

        events.addParamValue (0, *id, *plain);
    }

    return events;
}

std::vector<float> readSamples (const char* path)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    // The division drops an incomplete sample at the end: 10 bytes give 2 floats, and the copy
    // below takes just their 8 bytes.
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::copy (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (samples.size() * sizeof (float)),
               reinterpret_cast<char*> (samples.data()));
    return samples;
}

bool play (ClapHostedPlugin& plugin, const std::vector<float>& interleaved, uint32_t blockSize, std::ofstream& output)
{
    // A sample without its partner is left out: 7 floats make 3 frames.
    const auto frames = interleaved.size() / numChannels;
    // The buffers are allocated once at full block size and reused. After a shorter block their
    // tails still hold older samples, so length, not the vector's size, says what counts.
    ClapHostedPlugin::Channels input (numChannels, std::vector<float> (blockSize));
    ClapHostedPlugin::Channels processed (numChannels, std::vector<float> (blockSize));
    std::vector<float> block ((size_t) numChannels * blockSize);

    for (size_t start = 0; start < frames; start += blockSize)
    {
        // With 1000 frames and blocks of 512, the passes take 512 and then 488 frames.
        const auto length = (uint32_t) std::min<size_t> (blockSize, frames - start);

        // Splits the interleaved frames into one buffer per channel: at start 512, i 3 and channel
        // 1 the sample comes from index 515 * 2 + 1 = 1031.
        for (uint32_t i = 0; i < length; ++i)
            for (int channel = 0; channel < numChannels; ++channel)
                input[(size_t) channel][i] = interleaved[(start + i) * numChannels + (size_t) channel];

        if (plugin.process (input, processed, length) == CLAP_PROCESS_ERROR)
        {
            std::cerr << "processing failed\n";
            return false;
        }

        for (uint32_t i = 0; i < length; ++i)
            for (int channel = 0; channel < numChannels; ++channel)
                block[(size_t) (i * numChannels + channel)] = processed[(size_t) channel][i];

        output.write (reinterpret_cast<const char*> (block.data()), (std::streamsize) (length * numChannels * sizeof (float)));
    }

    // A stream that has failed stays failed, so this one test covers the writes of all blocks.
    return (bool) output;
}
} // namespace

int main (int argc, char** argv)
{
    // argv is read only once argc shows that the arguments are there; too few leave the values
    // empty and lead to the usage text.
    const auto sampleRate = argc >= fixedArguments ? parseCount (argv[2]) : std::nullopt;
    const auto blockSize = argc >= fixedArguments ? parseCount (argv[3]) : std::nullopt;
    const auto maxBlockSize = argc >= fixedArguments ? parseCount (argv[4]) : std::nullopt;

    if (! sampleRate || ! blockSize || ! maxBlockSize)
    {
        std::cerr << "usage: vortelline-clap-play CLAP SAMPLE_RATE BLOCK_SIZE MAX_BLOCK_SIZE INPUT.raw OUTPUT.raw "
                     "[PARAMETER=TEXT...]\n";
        return 2;
    }

    const auto session = ClapToolSession::open (argv[1]);

    if (session == nullptr)
        return 1;

    auto& plugin = session->plugin();

    const auto settings = settingEvents (plugin, argc - fixedArguments, argv + fixedArguments);
    const auto input = readSamples (argv[5]);
    std::ofstream output (argv[6], std::ios::binary);

    if (! settings)
        return 1;

    if (! output)
    {
        std::cerr << "cannot write " << argv[6] << '\n';
        return 1;
    }

    plugin.flush (*settings);

    if (! plugin.startProcessing ((double) *sampleRate, smallestBlock, *maxBlockSize))
    {
        std::cerr << "the plug-in refused the processing setup\n";
        return 1;
    }

    const auto played = play (plugin, input, *blockSize, output);
    // Closing comes before the result is judged, so that misuses are collected even after
    // processing failed.
    const auto withoutMisuses = session->closeWithoutMisuses();

    return played && withoutMisuses ? 0 : 1;
}
