#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Just enough of the WAV format for the tests to write an input file and to
// read back what vortelline-render wrote, without JUCE's audio formats; and
// enough of AIFF and FLAC to write inputs in the other formats the tool reads.
struct WavFile
{
    // Frames per FLAC frame; every FLAC frame but the last holds this many.
    static constexpr int flacBlockSize = 4096;

    std::vector<std::vector<float>> channels;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;

    bool write (const std::string& path) const;   // 32-bit float
    // The audio over and over, for long files that need not be held.
    bool writeRepeated (const std::string& path, int repetitions) const;
    bool writeAiff (const std::string& path) const;   // 16-bit integer
    bool writeFlac (const std::string& path) const;   // 16-bit, frames stored verbatim
    // As encoders writing to a stream leave it: no length in the header.
    bool writeFlacOfOpenLength (const std::string& path) const;
    static bool read (const std::string& path, WavFile& result);

private:
    bool writeFlacWithLength (const std::string& path, bool lengthInHeader) const;
};
