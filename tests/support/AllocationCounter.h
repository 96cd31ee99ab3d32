#pragma once

#include <atomic>
#include <cstddef>

/** Counts heap allocations made by the current thread while a scope is active. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    size_t allocations() const;

private:
    size_t startCount;
};

/** Makes one heap allocation of the current thread throw std::bad_alloc: the countdown-th from now
    (1 = the next). Lets tests show that a component survives running out of memory anywhere. */
class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure (size_t countdown);
    ~ScopedAllocationFailure();

    bool triggered() const;
};
