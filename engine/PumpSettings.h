#pragma once

#include <cstdint>

/** Sidechain pump settings of one lane. */
struct PumpSettings
{
    bool on = false;
    float depth = 0.0f;    // 0..0.95: how far the gain falls at a trigger
    float release = 0.5f;  // 0.1..1 beats
    int32_t shape = 0;     // 0..7
    int32_t source = -1;   // -1 auto kick, 0..8 a lane, 9 host beats
};
