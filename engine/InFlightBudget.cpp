/*
 * Keeps a count of bytes and jobs under one mutex: a Share blocks in take until its bytes fit, and
 * its destructor passes them to giveBack, which wakes the waiters.
 */
#include "engine/InFlightBudget.h"

#include "engine/MemoryBudget.h"

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace
{
void releaseFreedHeap() noexcept
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}
} // namespace

InFlightBudget::Share::Share (InFlightBudget& budgetToDrawOn, size_t bytesToHold) : budget (budgetToDrawOn), bytes (bytesToHold)
{
    budget.take (bytes);
}

InFlightBudget::Share::~Share()
{
    if (bytes >= MemoryBudget::releaseHeapAfterJobBytes)
        releaseFreedHeap();
    // Comes after the heap trim, so a waiting job starts only once that is done.
    budget.giveBack (bytes);
}

size_t InFlightBudget::held() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return inFlight;
}

void InFlightBudget::take (size_t bytes)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Testing inFlight <= limit first keeps the unsigned subtraction from wrapping: with limit 100
    // and inFlight 150, others wait.
    returned.wait (lock, [this, bytes] { return jobs == 0 || (inFlight <= limit && bytes <= limit - inFlight); });
    inFlight += bytes;
    ++jobs;
}

void InFlightBudget::giveBack (size_t bytes) noexcept
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        inFlight -= bytes;
        --jobs;
    }
    returned.notify_all();
}
