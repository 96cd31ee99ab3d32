#pragma once

#include "engine/CancelFlag.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

/** The most threads a parallelFor started on this thread may use, the calling thread included. */
extern thread_local int maxParallelThreads;

/** Sets this thread's cancel flag and a thread cap of 3 for a pre-loading run; restores both on exit. */
class ParallelScope
{
public:
    explicit ParallelScope (const std::atomic<bool>* flag) noexcept
        : savedFlag (currentCancelFlag), savedCap (maxParallelThreads)
    {
        currentCancelFlag = flag;
        maxParallelThreads = 3;
    }

    ~ParallelScope()
    {
        currentCancelFlag = savedFlag;
        maxParallelThreads = savedCap;
    }

    ParallelScope (const ParallelScope&) = delete;
    ParallelScope& operator= (const ParallelScope&) = delete;

private:
    const std::atomic<bool>* savedFlag;
    int savedCap;
};

/** What happened in one parallelFor run. */
struct ParallelRunResult
{
    int failedItems = 0;   // items whose task threw; the others are unaffected
};

/**
    Runs task.run (i) for every i in 0..count-1 on up to maxParallelThreads threads, the calling
    thread included, and returns once all started work is done. Threads claim items one at a time,
    so a slow item does not hold up the others; the cancel flag of the calling thread stops new
    claims. An item that throws is counted and never reaches std::terminate; a thread that cannot
    be started leaves its share to the others.
*/
template <typename Task>
ParallelRunResult parallelFor (int count, Task& task)
{
    ParallelRunResult result;
    if (count <= 0)
        return result;

    const int hardware = (int) std::thread::hardware_concurrency();
    int threads = std::min (hardware, count);
    threads = threads < 1 ? 1 : std::min (threads, std::max (1, maxParallelThreads));

    std::atomic<int> next { 0 }, failed { 0 };
    const auto* cancel = currentCancelFlag;

    auto work = [&task, &next, &failed, count, cancel]
    {
        currentCancelFlag = cancel;
        for (;;)
        {
            const int i = next.fetch_add (1);
            if (i >= count || cancelRequested())
                return;
            try
            {
                task.run (i);
            }
            catch (...)
            {
                ++failed;
            }
        }
    };

    std::vector<std::thread> started;
    started.reserve ((size_t) threads - 1);
    for (int t = 1; t < threads; ++t)
    {
        try
        {
            started.emplace_back (work);
        }
        catch (...)
        {
            break;
        }
    }

    work();
    for (auto& thread : started)
        thread.join();

    result.failedItems = failed.load();
    return result;
}
