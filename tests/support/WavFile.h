#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Just enough of the WAV format for the tests to write an input file and to
// read back what vortelline-render wrote, without JUCE's audio formats.
struct WavFile
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;

    bool write (const std::string& path) const;   // 32-bit float
    static bool read (const std::string& path, WavFile& result);
};
