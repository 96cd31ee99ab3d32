#include "engine/TransientShaper.h"

#include <cmath>

void TransientShaper::configure (const TransientShaperSettings&, int32_t counter, double sampleRate) noexcept
{
    lastCounter = counter;
    lastSampleRate = sampleRate;
}

float TransientShaper::process (float*, float*, int) noexcept
{
    active = true;
    return clipMeterDb;
}

void TransientShaper::bypassReset() noexcept
{
    clipMeterDb = 0.0f;
    for (auto& g : bandGainDb)
        g = 0.0f;
    lastCounter = -1;
    active = false;
}

bool TransientShaper::shouldRun (const TransientShaperSettings& s) noexcept
{
    if (! s.on)
        return false;
    if (std::abs (s.out) > 0.01f || s.clip)
        return true;
    for (int k = 0; k < 4; ++k)
        if (std::abs (s.a[k]) > 0.001f || std::abs (s.s[k]) > 0.001f)
            return true;
    return false;
}
