/*
 * Keeps the pack jobs in a vector whose first element is the next to run. Adding, promoting,
 * removing and taking all shift elements, so the jobs not touched keep their relative order. There
 * is no locking here.
 */
#include "library/LibraryJobQueue.h"

#include <algorithm>

void LibraryJobQueue::add (LibraryJob job, bool toFront)
{
    if (toFront)
        jobs.insert (jobs.begin(), std::move (job));
    else
        jobs.push_back (std::move (job));
}

void LibraryJobQueue::prioritise (int32_t packIndex)
{
    for (size_t i = 1; i < jobs.size(); ++i)
    {
        if (jobs[i].packIndex == packIndex)
        {
            // Rotating the range that ends with i moves that one job to the front and the ones
            // before it back by one: packs 4, 7, 9 with i = 2 become 9, 4, 7.
            std::rotate (jobs.begin(), jobs.begin() + (std::ptrdiff_t) i, jobs.begin() + (std::ptrdiff_t) i + 1);
            return;
        }
    }
}

int LibraryJobQueue::removePack (int32_t packIndex)
{
    const auto oldSize = jobs.size();
    jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [packIndex] (const LibraryJob& j) { return j.packIndex == packIndex; }),
                jobs.end());
    return (int) (oldSize - jobs.size());
}

std::optional<LibraryJob> LibraryJobQueue::takeFront()
{
    if (jobs.empty())
        return std::nullopt;
    auto job = std::move (jobs.front());
    jobs.erase (jobs.begin());
    return job;
}
