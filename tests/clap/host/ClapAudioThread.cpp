#include "ClapAudioThread.h"

ClapAudioThread::ClapAudioThread()
    : thread ([this] { serve(); })
{
    threadId = thread.get_id();
}

ClapAudioThread::~ClapAudioThread()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void ClapAudioThread::run (const std::function<void()>& task)
{
    std::unique_lock<std::mutex> lock (mutex);
    pending = &task;
    changed.notify_all();
    changed.wait (lock, [this] { return pending == nullptr; });
}

void ClapAudioThread::serve()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        changed.wait (lock, [this] { return pending != nullptr || stopping; });

        if (pending == nullptr)
            return;

        // The plug-in's code runs without the lock held, so that nothing it
        // calls can end up waiting for it.
        lock.unlock();
        (*pending)();
        lock.lock();
        pending = nullptr;
        changed.notify_all();
    }
}
