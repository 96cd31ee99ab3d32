#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

/**
    The working memory that parallel jobs of one run may hold at once. A job takes its share before
    it starts and gives it back when it is done; a job whose share would pass the limit waits until
    earlier jobs have finished. A job always starts when no other is in flight, so one larger than
    the whole limit still runs, and a run cannot deadlock as long as each job holds one share.
*/
class InFlightBudget
{
public:
    explicit InFlightBudget (size_t limitBytes) noexcept : limit (limitBytes) {}

    InFlightBudget (const InFlightBudget&) = delete;
    InFlightBudget& operator= (const InFlightBudget&) = delete;

    /** A job's share, held from construction (which may wait) until destruction; a large one gives
        the heap its job freed back to the system as it ends. */
    class Share
    {
    public:
        Share (InFlightBudget& budgetToDrawOn, size_t bytesToHold);
        ~Share();

        Share (const Share&) = delete;
        Share& operator= (const Share&) = delete;

    private:
        InFlightBudget& budget;
        size_t bytes;
    };

    /** The bytes of the shares held now. */
    size_t held() const;

private:
    void take (size_t bytes);
    void giveBack (size_t bytes) noexcept;

    const size_t limit;
    mutable std::mutex mutex;
    std::condition_variable returned;
    size_t inFlight = 0;
    int jobs = 0;
};
