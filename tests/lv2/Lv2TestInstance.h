#pragma once

#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using StereoSignal = std::array<std::vector<float>, 2>;

// One instance of the plug-in under test, wired as a host wires it: stereo
// audio, every control port at its default, and the atom sequences (unless
// made without any feature, as the simplest hosts make one).
class Lv2TestInstance
{
public:
    enum class Features { usual, none };

    Lv2TestInstance (Lv2TestHost& host, double sampleRate, int64_t maxBlockLength, Features features = Features::usual);
    ~Lv2TestInstance();

    Lv2TestInstance (const Lv2TestInstance&) = delete;
    Lv2TestInstance& operator= (const Lv2TestInstance&) = delete;

    bool isValid() const noexcept { return instance != nullptr; }
    LilvInstance* lilvInstance() const noexcept { return instance; }

    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;

    // As a host stops and starts playing; an instance starts active.
    void deactivate();
    void activate();

    // Runs the input through in runs of runLength samples.
    StereoSignal process (const StereoSignal& input, int runLength);

    // What the plug-in allocated in all its runs so far.
    std::size_t allocationsInRuns() const noexcept { return runAllocations; }

    // The state as a host saves it (port values and the plug-in's own), and
    // restored as a host restores it; without port values, only the plug-in's
    // own part is restored.
    LilvState* saveState();
    enum class PortValues { restored, leftAlone };
    void restoreState (const LilvState* state, PortValues portValues = PortValues::restored);

private:
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    void connectAtomPorts();

    Lv2TestHost& host;
    const LV2_Feature* const* features = nullptr;
    LilvInstance* instance = nullptr;
    bool active = false;
    std::size_t runAllocations = 0;
    // Control inputs, which the tests set and a state saves, and outputs.
    std::map<std::string, float> controls, controlOutputs;
    std::map<std::string, uint32_t> portIndices;

    static constexpr size_t atomCapacity = 1 << 16;
    std::vector<uint64_t> atomInput, atomOutput;
};

StereoSignal testSignal (int numFrames, double sampleRate);
