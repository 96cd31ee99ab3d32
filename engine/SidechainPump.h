#pragma once

#include "engine/PumpSettings.h"

/** The pump settings as the renderer applies them: clamped to the ranges the setter stores. */
PumpSettings clampPumpSettings (PumpSettings settings) noexcept;

/** A lane pumps when its pump is on with a depth that can be heard. */
bool pumpIsActive (const PumpSettings& settings) noexcept;

/** The trigger source a pump listens to: lanes 0..8, 9 host beats, 10 the automatic kick. */
int pumpSourceIndex (const PumpSettings& settings) noexcept;

/**
    The pump stage of one lane, between the insert effects and DELAY / REVERB. The ducking is not
    built yet: the signal passes unchanged and the gain rests at 1, so the lane chain already
    calls it at its place with the curve of its source.
*/
void processLanePump (float* gain, float* left, float* right, const float* curve, int numSamples,
                      const PumpSettings& settings, double sampleRate) noexcept;
