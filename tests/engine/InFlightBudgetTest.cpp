/*
 * Runs jobs that each hold a share of a byte budget while they work, and checks how much is held
 * in total. Jobs within the limit may overlap as long as their sum fits, while one above the limit
 * gets through with nothing beside it. Shares are scoped objects, so a job gives its bytes back
 * however it ends.
 */
#include "engine/InFlightBudget.h"
#include "engine/ParallelJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
constexpr size_t limit = 100;

/** Jobs of given sizes drawing on one budget; records what was held while each ran. */
struct BudgetedJobs
{
    InFlightBudget budget { limit };
    std::vector<size_t> sizes;
    std::mutex mutex;
    std::vector<std::pair<size_t, size_t>> heldWhileRunning;   // the job's size, the bytes held
    std::vector<int> ran;

    void run (int i)
    {
        const auto bytes = sizes[(size_t) i];
        // Taken before the mutex: a job waiting for budget with the mutex locked would stop the
        // running jobs from recording and so from ever giving their shares back.
        const InFlightBudget::Share share (budget, bytes);
        {
            const std::lock_guard<std::mutex> lock (mutex);
            heldWhileRunning.emplace_back (bytes, budget.held());
            ran.push_back (i);
        }
        // The pause lets other jobs start and finish meanwhile, so the second reading can differ
        // from the first.
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
        {
            const std::lock_guard<std::mutex> lock (mutex);
            heldWhileRunning.emplace_back (bytes, budget.held());
        }
        // The job of size 13 is already in ran when it throws, so twelve jobs ran, one failed, and
        // unwinding must still bring the held bytes to 0.
        if (bytes == 13)
            throw std::runtime_error ("a job that fails keeps no share");
    }
};
} // namespace

TEST (InFlightBudget, heldSharesStayWithinTheLimitAndALargerJobRunsAlone)
{
    BudgetedJobs jobs;
    // Covers the edges: 0 bytes, exactly the limit of 100, and 250, which could never fit beside
    // the limit.
    jobs.sizes = { 60, 60, 30, 13, 250, 30, 0, 90, 100, 40, 250, 20 };
    const auto result = parallelFor ((int) jobs.sizes.size(), jobs);

    EXPECT_EQ (result.failedItems, 1);
    EXPECT_EQ (jobs.ran.size(), jobs.sizes.size());
    EXPECT_EQ (jobs.budget.held(), 0u);
    for (const auto& [bytes, held] : jobs.heldWhileRunning)
    {
        if (bytes > limit)
            EXPECT_EQ (held, bytes) << "a job over the limit runs with nothing else in flight";
        else
            EXPECT_LE (held, limit) << "job of " << bytes;
    }
}

TEST (InFlightBudget, jobsThatFitTogetherRunTogether)
{
    InFlightBudget budget (limit);
    constexpr int jobCount = 4;
    std::atomic<int> inside { 0 };
    std::atomic<bool> allMet { false };

    struct Meeting
    {
        InFlightBudget& budget;
        std::atomic<int>& inside;
        std::atomic<bool>& allMet;

        void run (int)
        {
            // Four shares of 100 / 4 = 25 fill the limit exactly.
            const InFlightBudget::Share share (budget, limit / (size_t) jobCount);
            ++inside;
            // Bounds the spin below, so a job whose partners do not arrive gives up after ten
            // seconds.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (inside.load() < jobCount && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (inside.load() == jobCount)
                allMet = true;
        }
    } meeting { budget, inside, allMet };

    // hardware_concurrency may also return 0 when the count is unknown, and then the test is
    // skipped too.
    if (std::thread::hardware_concurrency() < (unsigned) jobCount)
        GTEST_SKIP() << "needs " << jobCount << " threads";
    parallelFor (jobCount, meeting);
    EXPECT_TRUE (allMet.load());
    EXPECT_EQ (budget.held(), 0u);
}
