// A JACK client of the tests' own that plays a signal into the standalone
// application's inputs and records its outputs, on whatever server
// JACK_DEFAULT_SERVER names.
//
//   vortelline-jack-probe play SIGNAL.wav RECORDING.wav
//       connects its outputs to the application's inputs (and the sound
//       card's capture ports away from them) and the application's outputs to
//       its inputs, lets the graph settle in silence, then plays the signal
//       from the first sample of a period. The recording starts with that
//       period, so the graph's latency is where the signal shows up in it.
//   vortelline-jack-probe play SIGNAL.wav RECORDING.wav IN_1 IN_2 OUT_1 OUT_2
//       the same through other ports: where the application takes its input
//       and gives its output (PipeWire's nodes of an ALSA client, say).
//   vortelline-jack-probe wait-for PORT SECONDS
//       exits 0 once the server runs and the port exists, 1 when they did
//       not come in time.

#include "support/WavFile.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* clientName = "vortelline-probe";
constexpr const char* applicationClient = "Vortelline";
constexpr const char* soundCardClient = "system";
constexpr int channelCount = 2;
constexpr double settleSeconds = 0.5;
// Kept after the signal: the graph's latency and the chorus's tail.
constexpr double tailSeconds = 0.5;
constexpr double portTimeoutSeconds = 30.0;
constexpr auto pollInterval = std::chrono::milliseconds (10);

// The application's ports the signal goes into and the recording comes from.
struct ApplicationPorts
{
    std::string inputs[channelCount];
    std::string outputs[channelCount];
};

struct Take
{
    std::vector<std::vector<float>> signal;
    std::vector<std::vector<float>> recording;
    jack_port_t* outputs[channelCount] {};
    jack_port_t* inputs[channelCount] {};
    // Set by the main thread once the graph is wired: the frame, counted from
    // the activation, where the signal starts.
    std::atomic<std::uint64_t> playFrom { std::numeric_limits<std::uint64_t>::max() };
    // Written by the process thread alone.
    std::atomic<std::uint64_t> framesDone { 0 };
};

int process (jack_nframes_t frameCount, void* argument)
{
    auto& take = *static_cast<Take*> (argument);
    const auto start = take.framesDone.load (std::memory_order_relaxed);
    const auto playFrom = take.playFrom.load (std::memory_order_acquire);
    const auto signalLength = take.signal[0].size();
    const auto recordingLength = take.recording[0].size();

    for (int channel = 0; channel < channelCount; ++channel)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (take.outputs[channel], frameCount));
        const auto* in = static_cast<const float*> (jack_port_get_buffer (take.inputs[channel], frameCount));

        for (jack_nframes_t frame = 0; frame < frameCount; ++frame)
        {
            const auto position = start + frame;
            const auto started = position >= playFrom;
            const auto played = static_cast<std::size_t> (started ? position - playFrom : 0);
            out[frame] = started && played < signalLength ? take.signal[static_cast<std::size_t> (channel)][played] : 0.0f;

            if (started && played < recordingLength)
                take.recording[static_cast<std::size_t> (channel)][played] = in[frame];
        }
    }

    take.framesDone.store (start + frameCount, std::memory_order_release);
    return 0;
}

std::string portName (const char* client, const char* port, int channel)
{
    return std::string (client) + ":" + port + std::to_string (channel + 1);
}

bool waitForPort (jack_client_t* client, const std::string& name, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

    while (jack_port_by_name (client, name.c_str()) == nullptr)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (pollInterval);
    }

    return true;
}

jack_client_t* openClient()
{
    jack_status_t status {};
    auto* client = jack_client_open (clientName, JackNoStartServer, &status);

    if (client == nullptr)
        std::fprintf (stderr, "vortelline-jack-probe: no JACK server to connect to (status 0x%x)\n", status);

    return client;
}

// Ports exist before their client is active, and cannot be connected
// until it is.
bool connectOnceActive (jack_client_t* client, const std::string& source, const std::string& destination)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (portTimeoutSeconds);

    while (jack_connect (client, source.c_str(), destination.c_str()) != 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (pollInterval);
    }

    return true;
}

// The application's ports, found before they are wired: it registers them
// when it opens its device.
bool wireToApplication (jack_client_t* client, Take& take, const ApplicationPorts& application)
{
    for (int channel = 0; channel < channelCount; ++channel)
    {
        const auto& applicationInput = application.inputs[channel];
        const auto& applicationOutput = application.outputs[channel];

        if (! waitForPort (client, applicationInput, portTimeoutSeconds) || ! waitForPort (client, applicationOutput, portTimeoutSeconds))
        {
            std::fprintf (stderr, "vortelline-jack-probe: the application's ports did not appear\n");
            return false;
        }

        // The probe's signal alone reaches the application, and it is
        // connected before the sound card is disconnected, so that the
        // application never has an input without a connection.
        if (! connectOnceActive (client, jack_port_name (take.outputs[channel]), applicationInput)
            || ! connectOnceActive (client, applicationOutput, jack_port_name (take.inputs[channel])))
        {
            std::fprintf (stderr, "vortelline-jack-probe: could not connect to the application\n");
            return false;
        }

        jack_disconnect (client, portName (soundCardClient, "capture_", channel).c_str(), applicationInput.c_str());
    }

    return true;
}

bool registerPorts (jack_client_t* client, Take& take)
{
    for (int channel = 0; channel < channelCount; ++channel)
    {
        take.outputs[channel] = jack_port_register (client, ("out_" + std::to_string (channel + 1)).c_str(),
                                                    JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        take.inputs[channel] = jack_port_register (client, ("in_" + std::to_string (channel + 1)).c_str(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

        if (take.outputs[channel] == nullptr || take.inputs[channel] == nullptr)
            return false;
    }

    return true;
}

ApplicationPorts jackPortsOfApplication()
{
    ApplicationPorts ports;

    for (int channel = 0; channel < channelCount; ++channel)
    {
        ports.inputs[channel] = portName (applicationClient, "in_", channel);
        ports.outputs[channel] = portName (applicationClient, "out_", channel);
    }

    return ports;
}

int play (const std::string& signalPath, const std::string& recordingPath, const ApplicationPorts& application)
{
    WavFile signal;

    if (! WavFile::read (signalPath, signal) || signal.channels.size() != channelCount)
    {
        std::fprintf (stderr, "vortelline-jack-probe: %s is not a stereo WAV file\n", signalPath.c_str());
        return 1;
    }

    auto* client = openClient();

    if (client == nullptr)
        return 1;

    const auto sampleRate = jack_get_sample_rate (client);

    if (static_cast<double> (sampleRate) != signal.sampleRate)
    {
        std::fprintf (stderr, "vortelline-jack-probe: the server runs at %u Hz, the signal at %g Hz\n", sampleRate, signal.sampleRate);
        jack_client_close (client);
        return 1;
    }

    // Playing starts at the first sample of a period.
    const auto periodFrames = jack_get_buffer_size (client);
    const auto settlePeriods = static_cast<jack_nframes_t> (settleSeconds * sampleRate / periodFrames) + 1;

    Take take;
    take.signal = signal.channels;
    const auto recordingLength = signal.channels[0].size() + static_cast<std::size_t> (tailSeconds * sampleRate);
    take.recording.assign (channelCount, std::vector<float> (recordingLength, 0.0f));

    if (! registerPorts (client, take) || jack_set_process_callback (client, process, &take) != 0)
    {
        std::fprintf (stderr, "vortelline-jack-probe: could not set up the client\n");
        jack_client_close (client);
        return 1;
    }

    // Silence plays from here on, so the application hears nothing else
    // until the signal starts.
    if (jack_activate (client) != 0 || ! wireToApplication (client, take, application))
    {
        jack_client_close (client);
        return 1;
    }

    // The process thread counts whole periods, so the signal starts at the
    // first sample of one.
    const auto playFrom = take.framesDone.load (std::memory_order_acquire) + std::uint64_t { settlePeriods } * periodFrames;
    take.playFrom.store (playFrom, std::memory_order_release);
    const auto secondsNeeded = static_cast<double> (std::uint64_t { settlePeriods } * periodFrames + recordingLength) / sampleRate;
    const auto timeout = std::chrono::steady_clock::now()
                       + std::chrono::duration<double> (secondsNeeded * 4.0 + portTimeoutSeconds);

    while (take.framesDone.load (std::memory_order_acquire) < playFrom + recordingLength)
    {
        if (std::chrono::steady_clock::now() > timeout)
        {
            std::fprintf (stderr, "vortelline-jack-probe: the server stopped running the probe\n");
            jack_client_close (client);
            return 1;
        }

        std::this_thread::sleep_for (pollInterval);
    }

    jack_client_close (client);

    WavFile recording;
    recording.channels = take.recording;
    recording.sampleRate = signal.sampleRate;

    if (! recording.write (recordingPath))
    {
        std::fprintf (stderr, "vortelline-jack-probe: could not write %s\n", recordingPath.c_str());
        return 1;
    }

    std::printf ("period %u frames, %u Hz\n", periodFrames, sampleRate);
    return 0;
}

// The server may still be starting: connecting is tried again until the
// time is up.
int waitFor (const std::string& port, double seconds)
{
    // Each try before the server is up would print why it failed.
    jack_set_error_function ([] (const char*) {});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    jack_status_t status {};
    jack_client_t* client = nullptr;

    while ((client = jack_client_open (clientName, JackNoStartServer, &status)) == nullptr)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return 1;

        std::this_thread::sleep_for (pollInterval);
    }

    const auto remaining = std::chrono::duration<double> (deadline - std::chrono::steady_clock::now()).count();
    const auto found = waitForPort (client, port, std::max (0.0, remaining));
    jack_client_close (client);
    return found ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "play") == 0)
        return play (argv[2], argv[3], jackPortsOfApplication());

    if (argc == 4 + 2 * channelCount && std::strcmp (argv[1], "play") == 0)
        return play (argv[2], argv[3], { { argv[4], argv[5] }, { argv[6], argv[7] } });

    if (argc == 4 && std::strcmp (argv[1], "wait-for") == 0)
        return waitFor (argv[2], std::stod (argv[3]));

    std::fprintf (stderr, "usage: vortelline-jack-probe play SIGNAL.wav RECORDING.wav [IN_1 IN_2 OUT_1 OUT_2]\n"
                          "       vortelline-jack-probe wait-for PORT SECONDS\n");
    return 2;
}
