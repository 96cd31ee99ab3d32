#include "engine/LaneEq.h"

void LaneEq::configure (const EqBandSets&, bool, float, int32_t counter, double sampleRate) noexcept
{
    lastCounter = counter;
    lastSampleRate = sampleRate;
}

void LaneEq::process (float*, float*, int) noexcept {}

void LaneEq::bypassReset() noexcept
{
    if (lastCounter == -1)
        return;
    lastCounter = -1;
}

void LaneEq::prepare() noexcept
{
    lastCounter = -1;
}
