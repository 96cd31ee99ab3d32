#pragma once

#include "library/LibraryEntry.h"

#include <optional>
#include <vector>

/**
    The library worker's queue of pack jobs, front first. Holds the ordering rules only; the owner
    guards it with its mutex and keeps the pending-job counter.
*/
class LibraryJobQueue
{
public:
    /** A user's request is indexed next; anything else waits its turn. */
    void add (LibraryJob job, bool toFront);

    /** Moves the first job of the pack behind the front to the front. The front (the job to be
        taken next) is never examined, so a pack already at the front stays put. */
    void prioritise (int32_t packIndex);

    /** Drops every job of the pack; returns how many were dropped. */
    int removePack (int32_t packIndex);

    std::optional<LibraryJob> takeFront();

    bool isEmpty() const noexcept { return jobs.empty(); }
    const std::vector<LibraryJob>& getJobs() const noexcept { return jobs; }

private:
    std::vector<LibraryJob> jobs;
};
