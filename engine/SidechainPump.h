#pragma once

#include "engine/PumpSettings.h"
#include "engine/PumpState.h"

#include <cstdint>

/** The pump settings as they are stored and applied: depth 0..0.95 (a non-finite depth is 0),
    release 0.1..1 beats, shape 0..7, source -1..9. */
PumpSettings clampPumpSettings (PumpSettings settings) noexcept;

/** A lane pumps when its pump is on with a depth that can be heard. */
bool pumpIsActive (const PumpSettings& settings) noexcept;

/** The trigger source a pump listens to: lanes 0..8, 9 host beats, 10 the automatic kick. */
int pumpSourceIndex (const PumpSettings& settings) noexcept;

/** How far an envelope shape ducks (0..1) at a position f in the duck, 0 at the trigger and 1
    at its end; an unknown shape ducks as shape 0. */
double pumpDuckAmount (int shape, double f) noexcept;

/**
    Finds hits in a source lane's dry signal with a fast and a slow envelope follower: a hit is
    where the fast one rises above 0.02 and 2.2 times the slow one, then nothing for 120 ms. The
    detector carries across blocks. `right` may be null. Writes at most maxCount offsets and
    returns how many it found.
*/
int detectOnsetTriggers (OnsetDetectorState& detector, const float* left, const float* right, int numSamples,
                         double sampleRate, int32_t* offsets, int maxCount) noexcept;

/**
    The pump stage of one lane, between the insert effects and DELAY / REVERB: maps its source's
    curve (beats since the last trigger) through the shape to a target gain, follows it with a
    1.5 ms fall and a 3 ms rise, and applies it in place. `gain` is the follower's state;
    `right` may be null, and a null curve means no trigger.
*/
void processLanePump (float* gain, float* left, float* right, const float* curve, int numSamples,
                      const PumpSettings& settings, double sampleRate) noexcept;
