#pragma once

#include "engine/FxSlot.h"

/**
    The DELAY insert of a lane (stereo or ping-pong echo with tempo sync). Not built yet: process()
    leaves the signal as it is, so the effect chain already runs it at its place.
*/
class DelayStage
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void process (float* /*left*/, float* /*right*/, int /*numSamples*/, const FxSlot&, double /*bpm*/) noexcept {}
    void reset() noexcept {}

private:
    double sampleRate = 44100.0;
};
