/*
 * Runs two LADSPA effects in series over each channel of a block, with a separate pair of plug-in
 * instances per channel. load() opens the shared library, finds both plug-ins by label and fills
 * the chain with activated instances whose control ports point into their own `controls`.
 * process() then connects the audio ports afresh for each channel and passes the sound through
 * `between`. The chain owns the library handle and the instances, and its destructor gives the
 * instances back before the library.
 */
#include "CapsChain.h"

#include <dlfcn.h>

#include <cstring>

namespace
{
constexpr const char* libraryPaths[] { "/usr/lib/ladspa/caps.so", "/usr/local/lib/ladspa/caps.so" };
constexpr int numChannels = 2;

// The names must equal the library's port names exactly. A control port that matches none of them
// stays at 0.
const std::vector<std::pair<std::string, float>> phaserSettings {
    { "rate", 0.0f }, { "lfo", 0.0f }, { "depth", 1.0f }, { "spread", 0.75f }, { "resonance", 0.0f },
};

const std::vector<std::pair<std::string, float>> chorusSettings {
    { "t (ms)", 2.5f }, { "width (ms)", 2.5f }, { "rate (Hz)", 0.09f }, { "blend", 0.6f }, { "feedforward", 0.6f },
    { "feedback", 0.0f },
};

// Walks the indices from 0 until a label matches. LADSPA returns null past the last plug-in, so a
// null result means the label was not found.
const LADSPA_Descriptor* findPlugin (LADSPA_Descriptor_Function descriptors, const char* label)
{
    for (unsigned long i = 0;; ++i)
    {
        const auto* descriptor = descriptors (i);

        if (descriptor == nullptr || std::strcmp (descriptor->Label, label) == 0)
            return descriptor;
    }
}

bool isAudio (LADSPA_PortDescriptor port)
{
    return LADSPA_IS_PORT_AUDIO (port);
}
} // namespace

CapsChain::CapsChain (void* loadedLibrary, int maxBlockSize)
    : library (loadedLibrary),
      between ((size_t) maxBlockSize)
{
}

CapsChain::~CapsChain()
{
    // Slots that load() never filled still have a null handle and are skipped.
    for (auto* instances : { &phasers, &choruses })
        for (auto& instance : *instances)
            if (instance.handle != nullptr)
                instance.descriptor->cleanup (instance.handle);

    // Comes last, because the descriptors and the cleanup code called above live inside the
    // library.
    dlclose (library);
}

std::unique_ptr<CapsChain> CapsChain::load (double sampleRate, int maxBlockSize, std::string& error)
{
    void* library = nullptr;

    // The first path that opens wins. RTLD_NOW resolves function symbols here, so an unresolved
    // one makes the open fail instead of surfacing later in run().
    for (const auto* path : libraryPaths)
        if ((library = dlopen (path, RTLD_NOW | RTLD_LOCAL)) != nullptr)
            break;

    if (library == nullptr)
    {
        error = "cannot load caps.so from /usr/lib/ladspa or /usr/local/lib/ladspa (install Debian's caps package)";
        return nullptr;
    }

    // The chain takes over the library before the lookups, so the early returns below close it
    // through the destructor.
    std::unique_ptr<CapsChain> chain (new CapsChain (library, maxBlockSize));
    const auto descriptors = (LADSPA_Descriptor_Function) dlsym (library, "ladspa_descriptor");
    const auto* phaser = descriptors != nullptr ? findPlugin (descriptors, "PhaserII") : nullptr;
    const auto* chorus = descriptors != nullptr ? findPlugin (descriptors, "ChorusI") : nullptr;

    if (phaser == nullptr || chorus == nullptr)
    {
        error = "caps.so has no PhaserII or no ChorusI";
        return nullptr;
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto phaserInstance = instantiate (*phaser, sampleRate, phaserSettings, error);
        auto chorusInstance = instantiate (*chorus, sampleRate, chorusSettings, error);

        if (! phaserInstance || ! chorusInstance)
            return nullptr;

        // Moving the instance keeps the heap buffer of `controls`, so the addresses that
        // instantiate() gave to connect_port stay valid. A copy would leave the ports pointing at
        // freed memory.
        chain->phasers[(size_t) channel] = std::move (*phaserInstance);
        chain->choruses[(size_t) channel] = std::move (*chorusInstance);
    }

    return chain;
}

std::optional<CapsChain::Instance> CapsChain::instantiate (const LADSPA_Descriptor& descriptor, double sampleRate,
                                                           const std::vector<std::pair<std::string, float>>& settings,
                                                           std::string& error)
{
    Instance instance { &descriptor, descriptor.instantiate (&descriptor, (unsigned long) sampleRate), {} };

    if (instance.handle == nullptr)
    {
        error = std::string ("caps.so refuses to instantiate ") + descriptor.Label;
        return std::nullopt;
    }

    // Sized once, before any address is taken: a later resize could move the values the plug-in
    // reads through its ports.
    instance.controls.assign (descriptor.PortCount, 0.0f);

    for (unsigned long port = 0; port < descriptor.PortCount; ++port)
    {
        if (isAudio (descriptor.PortDescriptors[port]))
            continue;

        for (const auto& [name, value] : settings)
            if (name == descriptor.PortNames[port])
                instance.controls[port] = value;

        // Control outputs get a slot here too, since LADSPA wants every port connected before
        // run().
        descriptor.connect_port (instance.handle, port, &instance.controls[port]);
    }

    // LADSPA lets a plug-in leave activate null when it has nothing to reset.
    if (descriptor.activate != nullptr)
        descriptor.activate (instance.handle);

    return instance;
}

void CapsChain::connectAudio (Instance& instance, const float* input, float* output)
{
    const auto& descriptor = *instance.descriptor;

    for (unsigned long port = 0; port < descriptor.PortCount; ++port)
    {
        const auto kind = descriptor.PortDescriptors[port];

        // connect_port takes a non-const pointer for both directions, hence the cast on `input`.
        if (isAudio (kind))
            descriptor.connect_port (instance.handle, port, const_cast<float*> (LADSPA_IS_PORT_INPUT (kind) ? input : output));
    }
}

// Each plug-in runs in place of a host's connections: the phaser from the
// block into a buffer between the two, the chorus from there back.
void CapsChain::process (juce::AudioBuffer<float>& block)
{
    const auto numSamples = (unsigned long) block.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* audio = block.getWritePointer (channel);
        auto& phaser = phasers[(size_t) channel];
        auto& chorus = choruses[(size_t) channel];

        // `between` holds maxBlockSize samples, so the block must not be longer, and it needs two
        // channels. Neither plug-in reads and writes the same buffer.
        connectAudio (phaser, audio, between.data());
        phaser.descriptor->run (phaser.handle, numSamples);
        connectAudio (chorus, between.data(), audio);
        chorus.descriptor->run (chorus.handle, numSamples);
    }
}
