#pragma once

#include "engine/LaneState.h"

#include <juce_core/juce_core.h>

/** The lane's type for pattern rules: its category, or its own index when it has none. */
int32_t patternTypeOfLane (const LaneState& lane, int laneIndex) noexcept;

/** Draws a new pattern for the lane (OPEN HAT lanes get the open-hat rule) and writes it into the
    lane's steps, velocities, delays and pattern length. Caller holds the lane lock. */
void writeGeneratedPattern (LaneState& lane, int laneIndex, int style, bool fills, juce::Random& random);

/** Keeps a KICK lane on four on the floor: resets its pattern unless it already is exactly that.
    Other lanes are left alone. Returns true when the pattern changed. Caller holds the lane lock. */
bool applyKickRule (LaneState& lane, int laneIndex) noexcept;
