#pragma once

#include <atomic>

/** Points at the flag that tells long work on this thread to stop early; null when none. */
extern thread_local const std::atomic<bool>* currentCancelFlag;

/** True when this thread's cancel flag is set. */
inline bool cancelRequested() noexcept
{
    return currentCancelFlag != nullptr && currentCancelFlag->load (std::memory_order_relaxed);
}
