/*
 * Runs a recording task through parallelFor to check that items run once, that failures are
 * counted and that a ParallelScope sets and restores the thread limit and cancel flag. The task
 * notes each index and thread under a lock, and the tests read these notes only after parallelFor
 * has returned.
 */
#include "generation/ParallelJobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <numeric>
#include <set>

namespace
{
struct RecordingTask
{
    std::mutex mutex;
    std::vector<int> ran;
    std::set<std::thread::id> threads;
    std::function<void (int)> body;

    void run (int i)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ran.push_back (i);
            threads.insert (std::this_thread::get_id());
        }
        // The body runs outside the lock so that items can overlap. The index is already recorded,
        // so an item that throws still counts in ran.
        if (body)
            body (i);
    }
};
} // namespace

TEST (ParallelJobs, everyItemRunsOnceAndSmallRunsStayOnTheCaller)
{
    for (int count : { 0, 1, 9, 100 })
    {
        RecordingTask task;
        const auto result = parallelFor (count, task);
        EXPECT_EQ (result.failedItems, 0);
        // Threads may record items in any order, so only the sorted list can be compared.
        std::sort (task.ran.begin(), task.ran.end());
        std::vector<int> expected ((size_t) count);
        std::iota (expected.begin(), expected.end(), 0);
        EXPECT_EQ (task.ran, expected) << count;
        if (count == 1)
        {
            EXPECT_EQ (task.threads, std::set<std::thread::id> { std::this_thread::get_id() });
        }
    }
}

TEST (ParallelJobs, scopeCapsThreadsAndRestoresEvenWhenAJobThrows)
{
    const std::atomic<bool> flag { false };
    ASSERT_EQ (maxParallelThreads, 8);
    RecordingTask task;
    task.body = [] (int i) {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        if (i == 3)
            throw std::runtime_error ("bad file");
    };
    try
    {
        const ParallelScope scope (&flag);
        EXPECT_EQ (maxParallelThreads, 3);
        EXPECT_EQ (currentCancelFlag, &flag);
        EXPECT_EQ (parallelFor (24, task).failedItems, 1);
        // Leaves the block by an exception, so the scope's destructor must restore the limit of 8
        // and the null flag during unwinding.
        throw std::runtime_error ("caller fails after the run");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ (maxParallelThreads, 8);
    EXPECT_EQ (currentCancelFlag, nullptr);
    EXPECT_EQ (task.ran.size(), 24u);
    EXPECT_LE (task.threads.size(), 3u);
}

TEST (ParallelJobs, cancellingStopsNewItemsButClaimedOnesFinish)
{
    std::atomic<bool> cancel { false };
    // The scope makes the flag visible to parallelFor. It is declared after cancel and so is
    // destroyed before it.
    const ParallelScope scope (&cancel);
    RecordingTask task;
    std::atomic<int> finished { 0 };
    task.body = [&] (int i) {
        if (i == 0)
            cancel = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ++finished;
    };
    parallelFor (50, task);
    EXPECT_LT (task.ran.size(), 50u);
    EXPECT_EQ (finished.load(), (int) task.ran.size()) << "claimed items complete before the run returns";
}
