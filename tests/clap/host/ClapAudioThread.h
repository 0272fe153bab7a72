#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The thread a host plays audio on: calls CLAP marks [audio-thread] run
// here, one at a time, while the caller waits, so that a plug-in which
// mixes up its threads shows it, as it would in a real host.
class ClapAudioThread
{
public:
    ClapAudioThread();
    ~ClapAudioThread();

    ClapAudioThread (const ClapAudioThread&) = delete;
    ClapAudioThread& operator= (const ClapAudioThread&) = delete;

    // Runs the task on the audio thread and returns when it has finished.
    void run (const std::function<void()>& task);

    std::thread::id id() const noexcept { return threadId; }

private:
    void serve();

    std::mutex mutex;
    std::condition_variable changed;
    const std::function<void()>* pending = nullptr;
    bool stopping = false;
    std::thread thread;
    std::thread::id threadId;
};
