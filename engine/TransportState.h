#pragma once

#include <cstdint>

/** The block renderer's memory of the host transport between blocks (audio thread only). */
struct TransportState
{
    double freeRunningBeat = 0.0;
    int64_t lastStep = -1;
    bool wasPlaying = false;
    bool expectedPositionValid = false;
    double expectedPosition = 0.0;
};
