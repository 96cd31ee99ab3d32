/*
 * Stores a lane's pump settings, clamped on the way in, and returns defaults when the lane can't
 * be read.
 */
#include "engine/LaneAccess.h"

#include "engine/SidechainPump.h"

void LaneStore::setLanePump (int lane, const PumpSettings& settings)
{
    changeLane (lane, true, [&] (LaneState& l) { l.pump = clampPumpSettings (settings); });
}

PumpSettings LaneStore::getLanePump (int lane) const
{
    return readLane (lane, PumpSettings {}, [] (const LaneState& l) { return l.pump; });
}
