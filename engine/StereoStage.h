#pragma once

#include "engine/FxSlot.h"

/**
    The STEREO insert of a lane (mid/side widener with bass mono and polarity repair). Not built
    yet: process() leaves the signal as it is, so the effect chain already runs it at its place.
*/
class StereoStage
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void process (float* /*left*/, float* /*right*/, int /*numSamples*/, const FxSlot&) noexcept {}
    void reset() noexcept
    {
        correlation = 1.0f;
        monoCompatibilityDb = 0.0f;
        polarityFlipped = false;
    }

    float correlation = 1.0f;
    float monoCompatibilityDb = 0.0f;
    float smallestBandGainDb = 0.0f;
    bool polarityFlipped = false;

private:
    double sampleRate = 44100.0;
};
