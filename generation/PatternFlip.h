#pragma once

#include "engine/LaneState.h"

/** FLIP on a one-shot lane: switches steps on and off at random (step 0 and, mostly, the other
    beat steps stay; a step goes off only while at least three are on). The pattern takes the
    global step count. False, with nothing changed, for a KICK lane. */
bool flipStepPattern (LaneState& lane, int laneIndex, int globalStepCount, juce::Random& random);
