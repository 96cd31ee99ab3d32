#pragma once

#include <chrono>
#include <thread>

/** Polls until the condition holds; false after a generous limit, so a fault fails instead of hanging. */
template <typename Condition>
bool waitUntil (Condition condition, int limitMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
