#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// The whole effect written out again, straight from its formulas, with no
// code shared with the plug-in: the tests compare the plug-in against it
// sample for sample.
class ReferenceChain
{
public:
    // How the chorus takes the whole part of a read position that reaches
    // back past the start of its line. Earlier releases truncated it toward
    // zero, which read the wrong pair of samples there; the tests keep that
    // reading to show that nothing else changed.
    enum class ChorusReading { floor, truncatedTowardZero };

    ReferenceChain (double sampleRate, int maxBlockSize, ChorusReading reading = ChorusReading::floor);

    void setRate (double hz) { rate.setTarget (hz); }
    void setPhaserDepth (double hz) { phaserDepth.setTarget (hz); }
    void setChorusDepth (double seconds) { chorusDepth.setTarget (seconds); }
    void setColor (bool on) { color = on; }

    // channels[c][i], processed in place; numChannels is 1 or 2.
    void process (std::vector<std::vector<float>>& channels, int numSamples);

    // For each sample of the last block processed, whether the chorus read
    // channel c from a position before the start of its line, where the two
    // readings differ.
    const std::vector<bool>& lastBlockReadBehindTheLine (int channel) const { return readBehindTheLine[channel]; }

    // Steps left on each ramp, so a test can tell where its ramps end.
    struct RampsLeft { int rate, phaserDepth, chorusDepth; };
    RampsLeft stepsLeftOnRamps() const { return { rate.countdown, phaserDepth.countdown, chorusDepth.countdown }; }

private:
    struct Ramp
    {
        bool multiplicative;
        double current, target;
        double step = 0.0;
        int countdown = 0;
        int rampSteps = 0;

        void reset (int steps);
        void setTarget (double value);
        double next();
    };

    float phaserSample (float x, int channel, double sweep);
    float chorusSample (float x, int channel, double delaySeconds);

    double sampleRate;
    ChorusReading chorusReading;
    std::vector<bool> readBehindTheLine[2];
    Ramp rate { true, 1.0, 1.0 };
    Ramp phaserDepth { false, 2000.0, 2000.0 };
    Ramp chorusDepth { false, (double) 0.005f, (double) 0.005f };
    double phase = 0.0;
    bool color = false;

    float allpassIn[4][2] {};
    float allpassOut[4][2] {};
    float feedback[2] {};

    int lineLength;
    int writeIndex = 0;
    std::vector<float> line[2];
    float interpolatorOut[2] {};
};
