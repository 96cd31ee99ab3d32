#pragma once

#include "engine/FxSlot.h"

/**
    The REVERB insert of a lane (feedback delay network with pre-delay and width). Not built yet:
    process() leaves the signal as it is, so the effect chain already runs it at its place.
*/
class ReverbStage
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void process (float* /*left*/, float* /*right*/, int /*numSamples*/, const FxSlot&) noexcept {}
    void reset() noexcept {}

private:
    double sampleRate = 44100.0;
};
