#include "engine/SidechainPump.h"

#include "engine/TriggerLists.h"

#include <algorithm>

PumpSettings clampPumpSettings (PumpSettings s) noexcept
{
    s.depth = std::min (std::max (s.depth, 0.0f), 0.95f);
    s.release = std::min (s.release > 0.1f ? s.release : 0.1f, 1.0f);
    s.shape = std::clamp (s.shape, 0, 7);
    s.source = s.source < 0 ? -1 : std::min (s.source, 9);
    return s;
}

bool pumpIsActive (const PumpSettings& s) noexcept
{
    return s.on && s.depth > 0.001f;
}

int pumpSourceIndex (const PumpSettings& s) noexcept
{
    return s.source < 0 ? TriggerLists::autoKickList : std::min (s.source, TriggerLists::hostBeatList);
}

void processLanePump (float* gain, float*, float*, const float*, int, const PumpSettings&, double) noexcept
{
    *gain = 1.0f;
}
