#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations made through the global operator new while a
// scope is alive on the current thread; the test binary replaces operator new.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t count() const noexcept;

    // False under the sanitizers, whose allocator takes over malloc: then
    // only operator new is counted, not JUCE's buffers.
    static bool countsMalloc() noexcept;

    // False under ThreadSanitizer, which keeps operator new to itself.
    static bool countsAnything() noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
};
