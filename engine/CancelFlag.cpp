/*
 * Defines the per-thread cancel pointer, which starts out null.
 */
#include "engine/CancelFlag.h"

thread_local const std::atomic<bool>* currentCancelFlag = nullptr;
