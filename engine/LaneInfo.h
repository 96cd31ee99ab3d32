#pragma once

#include <cstdint>

/** The editor's summary of a lane's sample. */
struct LaneInfo
{
    bool hasSample = false;
    bool isLoop = false;
    int32_t loopBars = 0;
    double fileBpm = 0.0;
    double lengthSeconds = 0.0;
};
