#pragma once

#include <cstdint>

/** Trigger sources of the pump: lanes 0..8, the host's beats, the automatic kick. */
constexpr int pumpTriggerSources = 11;

/** Envelope state of the onset detector that finds hits on a source lane. */
struct OnsetDetectorState
{
    float fast = 0.0f;
    float slow = 0.0f;
    int32_t holdoff = 0;
};
