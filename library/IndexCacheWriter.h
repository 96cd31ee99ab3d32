#pragma once

#include <functional>
#include <string>

/**
    Writes index cache texts to the cache file on a detached thread, at most one writer per
    process. A save that arrives while a write runs is not lost: its text waits (replacing any
    older waiting text) and the running writer writes it next.
*/
struct IndexCacheWriter
{
    /** Hands a complete cache text over; returns at once. */
    static void save (std::string text);

    /** True from the moment a save starts a writer until that writer has nothing left to write. */
    static bool isWriting() noexcept;

    /** Waits until no writer runs (tests and benchmarks read the file afterwards). */
    static void waitUntilIdle();

    /** Test seam: runs on the writer thread before each write. */
    static std::function<void()>& beforeWriteHookForTesting();
};

/** Replaces the cache file's content with the text; false on failure. Never throws. */
bool writeIndexCacheText (const std::string& text);
