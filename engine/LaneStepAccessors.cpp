/*
 * Edits and reads the lanes' step grids and sets the swing. Step edits go through changeLane,
 * which publishes them, while the step count and swing are kept in grooveSettings. A bad step
 * index is turned away before the lane is looked up.
 */
#include "engine/LaneAccess.h"

namespace
{
// The cast turns a negative step into a huge number, so one comparison rejects both ends: -1
// becomes 4294967295.
bool isValidStep (int step) noexcept { return (unsigned) step < (unsigned) maxSteps; }
} // namespace

void LaneStore::setStepCount (int count)
{
    // A count of 24 gives 16. Only the length changes, so steps past 16 survive a switch to 16 and
    // back.
    const int32_t length = count == 32 ? 32 : 16;
    const juce::ScopedLock lock (laneLock);
    grooveSettings.setStepCount (length);
    for (auto& l : lanes)
        l.patternLength = length;
    bumpCounter (sequencerCounter);
    publishSnapshot();
}

void LaneStore::setLaneStep (int lane, int step, bool on)
{
    if (! isValidStep (step))
        return;
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.patternLength = grooveSettings.stepCount();
        const auto s = (size_t) step;
        // Only a step going from off to on gets velocity 100 and no delay; setting a lit step
        // again keeps its own values.
        if (on && l.steps[s] == 0)
        {
            l.stepVel[s] = 100;
            l.stepDelay[s] = 0;
        }
        l.steps[s] = on ? 1 : 0;
    });
}

bool LaneStore::getLaneStep (int lane, int step) const
{
    if (! isValidStep (step))
        return false;
    return readLane (lane, false, [step] (const LaneState& l) { return l.steps[(size_t) step] != 0; });
}

std::array<std::array<bool, maxSteps>, laneCount> LaneStore::getAllLaneSteps() const
{
    std::array<std::array<bool, maxSteps>, laneCount> grid {};
    const juce::ScopedLock lock (laneLock);
    for (size_t l = 0; l < grid.size(); ++l)
        for (size_t k = 0; k < grid[l].size(); ++k)
            grid[l][k] = lanes[l].steps[k] != 0;
    return grid;
}

void LaneStore::setLaneStepVelocity (int lane, int step, int velocity)
{
    if (! isValidStep (step))
        return;
    changeLane (lane, true, [&] (LaneState& l) { l.stepVel[(size_t) step] = (uint8_t) juce::jlimit (1, 127, velocity); });
}

int LaneStore::getLaneStepVelocity (int lane, int step) const
{
    if (! isValidStep (step))
        return 100;
    return readLane (lane, 100, [step] (const LaneState& l) { return (int) l.stepVel[(size_t) step]; });
}

void LaneStore::setSwing (float value)
{
    if (! allFinite (value))
        return;
    grooveSettings.setSwing (value);
    grooveSettings.setSwingUser (true);
}
