#pragma once

#include "engine/EqBand.h"

#include <cstdint>

/**
    Audio-thread state of one lane's eight-band EQ with its five band sets. The filters are not
    built yet: process() passes the signal through, so the lane chain already calls it at its
    place (after the transient shaper, before the scope tap and the effects).
*/
class LaneEq
{
public:
    /** Takes new settings; recomputes only when the counter or the rate changed. */
    void configure (const EqBandSets& bands, bool adaptiveQ, float outputDb, int32_t counter, double sampleRate) noexcept;

    /** Filters a block in place; either channel may be null. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Called in every block with the EQ off; the first call after a run clears the memories and
        forces a full recomputation when the EQ comes back. */
    void bypassReset() noexcept;

    /** Back to the state of a freshly prepared lane. */
    void prepare() noexcept;

private:
    int32_t lastCounter = -1;
    double lastSampleRate = 0.0;
};
