#pragma once

#include "engine/TransientShaperSettings.h"

#include <cstdint>

/**
    Audio-thread state of one lane's transient shaper and soft clipper. The shaping itself is not
    built yet: process() passes the signal through and reports no gain change, so the lane chain
    already calls it at its place (after the voice, before the EQ).
*/
class TransientShaper
{
public:
    /** Takes new settings; recomputes only when the counter or the rate changed. */
    void configure (const TransientShaperSettings& settings, int32_t counter, double sampleRate) noexcept;

    /** Shapes a block in place; returns the clip meter in dB. */
    float process (float* left, float* right, int numSamples) noexcept;

    /** Clears the state once when the shaper stops running, so the next run starts from silence. */
    void bypassReset() noexcept;

    bool isActive() const noexcept { return active; }
    float clipMeterDb = 0.0f;
    float bandGainDb[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

    /** The lane chain runs the shaper only when its settings can change the signal. */
    static bool shouldRun (const TransientShaperSettings& settings) noexcept;

private:
    int32_t lastCounter = -1;
    double lastSampleRate = 0.0;
    bool active = false;
};
