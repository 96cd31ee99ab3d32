#pragma once

/** The block renderer's memory of the host transport between blocks (audio thread only). */
struct TransportState
{
    double freeRunningBeat = 0.0;
    int lastStep = -1;
    bool wasPlaying = false;
    bool expectedPositionValid = false;
    double expectedPosition = 0.0;
};
