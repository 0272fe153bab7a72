/*
 * Replaces the global operator new and delete and, where glibc's allocator is in use, the C
 * allocation functions, so that each call can be noted on the thread that makes it. The
 * replacements report to noteAllocation, which raises a per-thread total only while that thread
 * has a live counter. A counter remembers the total at its construction and reports the growth
 * since. The macros worked out first decide which replacements are compiled in, and the static
 * queries tell a test which ones those are.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// JUCE's buffers allocate with malloc, not operator new, so with glibc the
// C allocation functions are counted too. Sanitizers bring their own
// allocator; under them only operator new is counted.
// ThreadSanitizer's runtime defines operator new itself, so there nothing
// is counted at all.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VORTELLINE_SANITIZED_ALLOCATOR 1
 #endif
 #if __has_feature(thread_sanitizer)
  #define VORTELLINE_SANITIZED_ALLOCATOR 1
  #define VORTELLINE_THREAD_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define VORTELLINE_SANITIZED_ALLOCATOR 1
#endif
#if defined(__SANITIZE_THREAD__)
 #define VORTELLINE_SANITIZED_ALLOCATOR 1
 #define VORTELLINE_THREAD_SANITIZER 1
#endif

#if defined(__GLIBC__) && ! defined(VORTELLINE_SANITIZED_ALLOCATOR)
 #define VORTELLINE_COUNT_MALLOC 1
#else
 #define VORTELLINE_COUNT_MALLOC 0
#endif

#if defined(VORTELLINE_THREAD_SANITIZER)
 #define VORTELLINE_REPLACE_NEW 0
#else
 #define VORTELLINE_REPLACE_NEW 1
#endif

namespace
{
// Grows and is never reset, so nested counters don't disturb each other: with starts of 5 and 7
// and a total of 8, the outer reports 3 and the inner 1.
[[maybe_unused]] thread_local std::size_t allocationsOnThisThread = 0;
thread_local int activeCounters = 0;

void noteAllocation() noexcept
{
    if (activeCounters > 0)
        ++allocationsOnThisThread;
}

[[maybe_unused]] void* allocate (std::size_t size)
{
    // With malloc replaced, the std::malloc call below notes the allocation itself; noting it here
    // as well would count each new twice.
    if (! VORTELLINE_COUNT_MALLOC)
        noteAllocation();

    // operator new must not return null for size 0, which malloc may do, so one byte is requested
    // instead.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

[[maybe_unused]] void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (! VORTELLINE_COUNT_MALLOC)
        noteAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc may demand: 100 bytes at 64
    // become 163 / 64 * 64 = 128, and 0 bytes become 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* memory = std::aligned_alloc (align, rounded))
        return memory;

    throw std::bad_alloc();
}
} // namespace

#if VORTELLINE_COUNT_MALLOC
extern "C"
{
// glibc's own entry points: calling malloc from its replacement would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* memory, std::size_t size)
{
    // Counts the call even when the block is resized in place.
    noteAllocation();
    return __libc_realloc (memory, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}
}
#endif

AllocationCounter::AllocationCounter() noexcept
    : startCount (allocationsOnThisThread)
{
    ++activeCounters;
}

AllocationCounter::~AllocationCounter()
{
    --activeCounters;
}

std::size_t AllocationCounter::count() const noexcept
{
    // Must be read on the thread that built the counter, since another thread's total has no
    // relation to startCount.
    return allocationsOnThisThread - startCount;
}

bool AllocationCounter::countsMalloc() noexcept
{
    return VORTELLINE_COUNT_MALLOC != 0;
}

bool AllocationCounter::countsAnything() noexcept
{
    return VORTELLINE_COUNT_MALLOC != 0 || VORTELLINE_REPLACE_NEW != 0;
}

#if VORTELLINE_REPLACE_NEW

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // A failed attempt is still counted, because it is noted before the memory is requested.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

// Every form can use free, because both allocation helpers take their memory from the malloc
// family.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
#endif
