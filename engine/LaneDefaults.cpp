/*
 * Holds the lane names and default levels, and turns a level into linear gain.
 */
#include "engine/LaneDefaults.h"

#include <algorithm>
#include <cmath>

const char* const laneDisplayNames[laneCount] = {
    "KICK", "CLAP", "HI-HAT", "PERC 1", "PERC 2", "BASS", "SYNTH", "VOCAL", "TOP LOOP"
};

const float laneDefaultVolumeDb[laneCount] = { -10, -15, -15, -18, -18, -13, -20, -15, -16 };

float defaultLaneVolume (int32_t lane)
{
    const float db = laneDefaultVolumeDb[std::clamp (lane, 0, laneCount - 1)];
    // Lane 0 at -10 dB gives 10^-0.5, about 0.316.
    return db <= -100.0f ? 0.0f : (float) std::pow (10.0, db / 20.0);
}
