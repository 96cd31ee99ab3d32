/*
 * Replaces the program's global operator new and delete so that heap use can be counted, or one
 * allocation made to fail, separately for each thread. Every form of new ends in one of two
 * helpers, which run down the failure countdown, count the request if a counter is alive, then
 * allocate. The scope objects only read and set the thread-local state, so they act on the thread
 * that calls them.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
thread_local size_t threadAllocations = 0;
thread_local int activeCounters = 0;
thread_local size_t failureCountdown = 0;
thread_local bool failureTriggered = false;

void failIfDue()
{
    // Zero means disarmed, and testing it first keeps the unsigned value from wrapping. A
    // countdown of 3 passes two allocations (3 to 2 to 1) and throws on the third.
    if (failureCountdown > 0 && --failureCountdown == 0)
    {
        failureTriggered = true;
        throw std::bad_alloc();
    }
}

void* countedAlloc (std::size_t size)
{
    failIfDue();
    if (activeCounters > 0)
        ++threadAllocations;
    // malloc may return null for zero bytes, which would look like exhausted memory.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    failIfDue();
    if (activeCounters > 0)
        ++threadAllocations;
    void* p = nullptr;
    // posix_memalign rejects alignments below a pointer's size, so 4 becomes 8 on a 64-bit system.
    if (posix_memalign (&p, std::max (sizeof (void*), (size_t) align), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (threadAllocations) { ++activeCounters; }
ScopedAllocationCounter::~ScopedAllocationCounter() { --activeCounters; }
size_t ScopedAllocationCounter::allocations() const { return threadAllocations - startCount; }

ScopedAllocationFailure::ScopedAllocationFailure (size_t countdown)
{
    failureCountdown = countdown;
    failureTriggered = false;
}
// Disarms a countdown that has not run out, so later allocations do not throw.
ScopedAllocationFailure::~ScopedAllocationFailure() { failureCountdown = 0; }
bool ScopedAllocationFailure::triggered() const { return failureTriggered; }

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
