#include "WavFile.h"

#include <cstring>
#include <fstream>

namespace
{
constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t floatFormat = 3;
constexpr std::uint16_t extensibleFormat = 0xfffe;

template <typename T>
void put (std::ofstream& out, T value)
{
    out.write (reinterpret_cast<const char*> (&value), sizeof (T));
}

template <typename T>
T get (const std::vector<char>& bytes, size_t offset)
{
    T value {};
    std::memcpy (&value, bytes.data() + offset, sizeof (T));
    return value;
}
} // namespace

bool WavFile::write (const std::string& path) const
{
    std::ofstream out (path, std::ios::binary);
    const auto numChannels = (std::uint16_t) channels.size();
    const auto numFrames = (std::uint32_t) (channels.empty() ? 0 : channels[0].size());
    const auto dataBytes = numFrames * numChannels * 4u;

    out.write ("RIFF", 4);
    put<std::uint32_t> (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put<std::uint32_t> (out, 16);
    put<std::uint16_t> (out, floatFormat);
    put<std::uint16_t> (out, numChannels);
    put<std::uint32_t> (out, (std::uint32_t) sampleRate);
    put<std::uint32_t> (out, (std::uint32_t) sampleRate * numChannels * 4u);
    put<std::uint16_t> (out, (std::uint16_t) (numChannels * 4));
    put<std::uint16_t> (out, 32);
    out.write ("data", 4);
    put<std::uint32_t> (out, dataBytes);

    for (std::uint32_t frame = 0; frame < numFrames; ++frame)
        for (const auto& channel : channels)
            put<float> (out, channel[frame]);

    return out.good();
}

bool WavFile::read (const std::string& path, WavFile& result)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;

    std::uint16_t format = 0, numChannels = 0;
    size_t offset = 12;

    while (offset + 8 <= bytes.size())
    {
        const std::string id (bytes.data() + offset, 4);
        const auto size = get<std::uint32_t> (bytes, offset + 4);
        const auto body = offset + 8;

        if (body + size > bytes.size())
            return false;

        if (id == "fmt ")
        {
            format = get<std::uint16_t> (bytes, body);
            numChannels = get<std::uint16_t> (bytes, body + 2);
            result.sampleRate = get<std::uint32_t> (bytes, body + 4);
            result.bitsPerSample = get<std::uint16_t> (bytes, body + 14);
            if (format == extensibleFormat && size >= 26)
                format = get<std::uint16_t> (bytes, body + 24);
        }
        else if (id == "data" && numChannels > 0)
        {
            const auto bytesPerSample = (size_t) result.bitsPerSample / 8;
            const auto numFrames = size / (bytesPerSample * numChannels);
            result.isFloat = format == floatFormat;
            result.channels.assign (numChannels, std::vector<float> (numFrames));

            for (size_t frame = 0; frame < numFrames; ++frame)
            {
                for (size_t channel = 0; channel < numChannels; ++channel)
                {
                    const auto at = body + (frame * numChannels + channel) * bytesPerSample;

                    if (result.isFloat && bytesPerSample == 4)
                        result.channels[channel][frame] = get<float> (bytes, at);
                    else if (format == pcmFormat && bytesPerSample == 3)
                    {
                        const auto value = (std::int32_t) ((std::uint32_t) (std::uint8_t) bytes[at] << 8
                                                           | (std::uint32_t) (std::uint8_t) bytes[at + 1] << 16
                                                           | (std::uint32_t) (std::uint8_t) bytes[at + 2] << 24) >> 8;
                        result.channels[channel][frame] = (float) value / 8388608.0f;
                    }
                    else
                        return false;
                }
            }

            return true;
        }

        offset = body + size + (size & 1u);
    }

    return false;
}
