// The application's JACK device when its server is killed while the message
// thread scans the device list and asks the device about itself, as the
// window does whenever a device changes: the device says at once that it is
// closed, its listener hears that it stopped on the message thread (libjack
// tells its own thread, and the device's state belongs to the message
// thread), and a device opened on the restarted server plays. Repeated, the
// kill falling at other moments of the scan.

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace juce::detail
{
// The Linux message loop's own step, which runDispatchLoopUntil() would take
// where modal loops are allowed.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
constexpr int rounds = 8;
constexpr auto longestKillDelay = std::chrono::milliseconds (40);
constexpr auto serverTimeout = std::chrono::seconds (20);
constexpr auto lossTimeout = std::chrono::seconds (10);
constexpr auto pollInterval = std::chrono::milliseconds (1);
const juce::String soundCard { "system" };

// jackd with its dummy driver, under a name of its own. One name for every
// run: JACK keeps a short table of servers, for all of a user's, in which
// only a server of the same name reclaims the place of one that was killed.
class JackServer
{
public:
    ~JackServer() { kill(); }

    const std::string& getName() const { return name; }

    bool start()
    {
        const char* arguments[] { "jackd", "--no-realtime", "--name", name.c_str(), "-d", "dummy",
                                  "--capture", "2", "--playback", "2", nullptr };
        return ::posix_spawnp (&pid, "jackd", nullptr, nullptr, const_cast<char**> (arguments), environ) == 0;
    }

    // By its process id, as a server that crashes goes.
    void kill() { endWith (SIGKILL); }

    // As jackd is asked to quit, which gives its place in JACK's table back.
    void stop() { endWith (SIGTERM); }

private:
    void endWith (int signalNumber)
    {
        if (pid <= 0)
            return;

        ::kill (pid, signalNumber);
        ::waitpid (pid, nullptr, 0);
        pid = 0;
    }

    const std::string name { "vortelline-loss-test" };
    pid_t pid = 0;
};

class StopListener final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int outputCount, int samples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < outputCount; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], samples);

        played = true;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}

    void audioDeviceStopped() override
    {
        stoppedOffTheMessageThread = ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        stopped = true;
    }

    std::atomic<bool> played { false }, stopped { false }, stoppedOffTheMessageThread { false };
};

bool hasJackd()
{
    return std::system ("command -v jackd >/dev/null 2>&1") == 0;
}

void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

bool waitForSoundCard (juce::AudioIODeviceType& type)
{
    const auto deadline = std::chrono::steady_clock::now() + serverTimeout;

    for (type.scanForDevices(); ! type.getDeviceNames (false).contains (soundCard); type.scanForDevices())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (pollInterval);
    }

    return true;
}

// What the window asks whenever a device changes.
void askAsTheWindowDoes (juce::AudioIODeviceType& type, juce::AudioIODevice& device)
{
    type.scanForDevices();
    (void) type.getDeviceNames (true);
    (void) device.isOpen();
    (void) device.getCurrentBufferSizeSamples();
    (void) device.getCurrentSampleRate();
    (void) device.getOutputLatencyInSamples();
    (void) device.getInputLatencyInSamples();
    (void) device.getActiveInputChannels();
}
} // namespace

TEST (JackServerLoss, KilledWhileTheDevicesAreScannedTheDeviceClosesOnTheMessageThreadAndOpensAgainOnTheNextServer)
{
    if (! hasJackd())
        GTEST_SKIP() << "no jackd to run a server with";

    JackServer server;
    ::setenv ("JACK_DEFAULT_SERVER", server.getName().c_str(), 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    ASSERT_NE (type, nullptr);
    std::mt19937 random (rounds);

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ASSERT_TRUE (server.start());
        ASSERT_TRUE (waitForSoundCard (*type)) << "jackd did not start";

        std::unique_ptr<juce::AudioIODevice> device (type->createDevice (soundCard, soundCard));
        ASSERT_NE (device, nullptr);
        constexpr auto stereo = 0b11;
        ASSERT_EQ (device->open (stereo, stereo, 0.0, 0), juce::String());
        StopListener listener;
        device->start (&listener);

        for (const auto deadline = std::chrono::steady_clock::now() + serverTimeout;
             ! listener.played && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for (pollInterval);

        ASSERT_TRUE (listener.played) << "the device did not play";

        const auto delay = std::uniform_int_distribution<int> (0, static_cast<int> (longestKillDelay.count())) (random);
        std::thread killer ([&server, delay]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (delay));
            server.kill();
        });

        const auto deadline = std::chrono::steady_clock::now() + lossTimeout;

        while (! listener.stopped && std::chrono::steady_clock::now() < deadline)
        {
            askAsTheWindowDoes (*type, *device);
            dispatchPendingMessages();
            std::this_thread::sleep_for (pollInterval);
        }

        killer.join();
        EXPECT_TRUE (listener.stopped) << "the device was not stopped after its server went away";
        EXPECT_FALSE (listener.stoppedOffTheMessageThread) << "the device was stopped on libjack's thread";
        EXPECT_FALSE (device->isOpen());
        askAsTheWindowDoes (*type, *device);
        device = nullptr;
    }

    // A killed server's place stays taken: JACK's table of a user's servers is short.
    ASSERT_TRUE (server.start());
    EXPECT_TRUE (waitForSoundCard (*type));
    server.stop();
    ::unsetenv ("JACK_DEFAULT_SERVER");
}
