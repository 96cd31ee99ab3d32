/*
 * Runs a timer thread for the object's lifetime, so the guarded work must happen between
 * construction and destruction. Destroying the object in time wakes the thread and ends it
 * quietly; otherwise the thread ends the process itself.
 */
#pragma once

#include "host/HostOptions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

/** Ends the process when the whole run takes longer than its limit, naming the step it hung in. */
class Watchdog
{
public:
    explicit Watchdog (double seconds)
        : thread ([this, seconds] { watch (seconds); })
    {
    }

    ~Watchdog()
    {
        {
            /* Setting the flag under the mutex keeps the wake-up from falling between the waiter's
               check and its sleep. */
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        condition.notify_all();
        thread.join();
    }

    /* Only the pointer is kept, so pass a string literal or other text that outlives the watchdog. */
    void setStage (const char* newStage) noexcept { stage = newStage; }

private:
    void watch (double seconds)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto limit = std::chrono::duration<double> (seconds);
        if (condition.wait_for (lock, limit, [this] { return finished; }))
            return;
        std::fprintf (stderr, "FAIL: timed out after %g s while %s\n", seconds, stage.load());
        std::fflush (stderr);
        /* Runs no destructors or exit handlers, which could block on the very step that hangs. */
        std::_Exit (exitTimedOut);
    }

    std::atomic<const char*> stage { "starting" };
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    /* Declared last so that the mutex, condition and flags exist before the thread starts using
       them. */
    std::thread thread;
};
