/*
 * Creates an instance of the plug-in, runs audio through it in blocks, and saves and restores its
 * state through lilv. The constructor connects each control port to a float in one of two maps, so
 * setting a control is a plain write that the next run reads. Audio ports are connected anew for
 * each run, as their addresses move along the buffers. State goes through two static callbacks
 * that read and write the same control inputs. The host passed in must outlive the instance.
 */
#include "Lv2TestInstance.h"

#include "support/AllocationCounter.h"

#include <lv2/state/state.h>

#include <cmath>
#include <stdexcept>

Lv2TestInstance::Lv2TestInstance (Lv2TestHost& hostIn, double sampleRate, int64_t maxBlockLength, Features wanted)
    : host (hostIn),
      features (wanted == Features::usual ? host.features (maxBlockLength) : nullptr),
      instance (lilv_plugin_instantiate (host.plugin(), sampleRate, features))
{
    // After a failed instantiation the port maps stay empty, isValid() answers false and the
    // destructor has nothing to release.
    if (instance == nullptr)
        return;

    const auto* plugin = host.plugin();
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    const auto controlClass = host.uriNode (LV2_CORE__ControlPort);
    const auto inputClass = host.uriNode (LV2_CORE__InputPort);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        portIndices[symbol] = index;

        if (lilv_port_is_a (plugin, port, controlClass.get()))
        {
            // A std::map keeps its elements in place while others are added, so the address
            // connected here still holds after later ports are entered.
            auto& value = lilv_port_is_a (plugin, port, inputClass.get()) ? controls[symbol] : controlOutputs[symbol];
            // lilv reports NaN for a port that declares no default.
            value = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            lilv_instance_connect_port (instance, index, &value);
        }
    }

    if (wanted == Features::usual)
        connectAtomPorts();

    activate();
}

Lv2TestInstance::~Lv2TestInstance()
{
    if (instance != nullptr)
    {
        deactivate();
        lilv_instance_free (instance);
    }
}

void Lv2TestInstance::deactivate()
{
    // The flag lets a test stop the instance itself: the destructor's call then does nothing, and
    // the plug-in sees each activate paired with one deactivate.
    if (active)
        lilv_instance_deactivate (instance);

    active = false;
}

void Lv2TestInstance::activate()
{
    if (! active)
        lilv_instance_activate (instance);

    active = true;
}

void Lv2TestInstance::connectAtomPorts()
{
    // Elements of 8 bytes give the alignment atoms need: 65536 / 8 = 8192 elements in each buffer.
    atomInput.assign (atomCapacity / sizeof (uint64_t), 0);
    atomOutput.assign (atomCapacity / sizeof (uint64_t), 0);
    lilv_instance_connect_port (instance, portIndices.at ("in"), atomInput.data());
    lilv_instance_connect_port (instance, portIndices.at ("out"), atomOutput.data());
}

void Lv2TestInstance::setControl (const std::string& symbol, float value)
{
    controls.at (symbol) = value;
}

float Lv2TestInstance::control (const std::string& symbol) const
{
    return controls.at (symbol);
}

// Both channels must be equally long and runLength positive. 512 frames in runs of 200 give runs
// of 200, 200 and 112.
StereoSignal Lv2TestInstance::process (const StereoSignal& input, int runLength)
{
    StereoSignal output { std::vector<float> (input[0].size()), std::vector<float> (input[1].size()) };
    const auto numFrames = (int) input[0].size();
    const char* const audioPorts[2][2] { { "audio_in_1", "audio_in_2" }, { "audio_out_1", "audio_out_2" } };

    for (int start = 0; start < numFrames; start += runLength)
    {
        const auto length = std::min (runLength, numFrames - start);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            lilv_instance_connect_port (instance, portIndices.at (audioPorts[0][channel]), const_cast<float*> (input[channel].data() + start));
            lilv_instance_connect_port (instance, portIndices.at (audioPorts[1][channel]), output[channel].data() + start);
        }

        // Each run, as hosts do: an empty input sequence and the output's capacity.
        if (! atomInput.empty())
        {
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomInput.data());
            // An atom's size leaves out its own 8-byte header: the empty input counts just the
            // sequence body, and the output offers 65536 - 8 = 65528 bytes.
            in->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), host.urid (LV2_ATOM__Sequence) };
            in->body = { 0, 0 };
            auto* out = reinterpret_cast<LV2_Atom*> (atomOutput.data());
            *out = { (uint32_t) (atomCapacity - sizeof (LV2_Atom)), host.urid (LV2_ATOM__Chunk) };
        }

        // Counting starts after the ports are connected and the URIs mapped, so the host's own
        // allocations stay out of the sum.
        const AllocationCounter allocations;
        lilv_instance_run (instance, (uint32_t) length);
        runAllocations += allocations.count();
    }

    return output;
}

const void* Lv2TestInstance::portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& instance = *static_cast<Lv2TestInstance*> (self);
    const auto found = instance.controls.find (symbol);

    if (found == instance.controls.end())
    {
        *size = 0;
        *type = 0;
        // A control output ends up here too, as it is kept in the other map.
        return nullptr;
    }

    *size = sizeof (float);
    *type = instance.host.urid (LV2_ATOM__Float);
    return &found->second;
}

void Lv2TestInstance::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& instance = *static_cast<Lv2TestInstance*> (self);

    if (size != sizeof (float) || type != instance.host.urid (LV2_ATOM__Float))
        throw std::runtime_error (std::string ("port value for ") + symbol + " is no float");

    instance.controls.at (symbol) = *static_cast<const float*> (value);
}

LilvState* Lv2TestInstance::saveState()
{
    // The caller frees the result with lilv_state_free.
    return lilv_state_new_from_instance (host.plugin(), instance, host.uridMap(), nullptr, nullptr, nullptr, nullptr,
                                         portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
}

void Lv2TestInstance::restoreState (const LilvState* state, PortValues portValues)
{
    lilv_state_restore (state, instance, portValues == PortValues::restored ? setPortValue : nullptr, this, 0, features);
}

StereoSignal testSignal (int numFrames, double sampleRate)
{
    StereoSignal signal { std::vector<float> ((size_t) numFrames), std::vector<float> ((size_t) numFrames) };
    uint32_t noise = 12345;

    for (int i = 0; i < numFrames; ++i)
    {
        // The unsigned product wraps, so the same noise comes out on each call. Its upper 24 bits
        // become a value from -0.05 to just under 0.05: the first is about -0.048, which the right
        // channel gets with its sign turned.
        noise = noise * 1664525u + 1013904223u;
        const auto hiss = 0.1f * ((float) (noise >> 8) / (float) (1u << 24) - 0.5f);
        const auto t = (double) i / sampleRate;
        signal[0][(size_t) i] = (float) (0.4 * std::sin (2.0 * M_PI * 220.0 * t)) + hiss;
        signal[1][(size_t) i] = (float) (0.4 * std::sin (2.0 * M_PI * 331.0 * t)) - hiss;
    }

    return signal;
}
