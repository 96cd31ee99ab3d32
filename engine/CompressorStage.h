#pragma once

#include "engine/FxSlot.h"

/**
    The COMPRESSOR insert of a lane, with its gain-reduction and level meters. Not built yet:
    process() leaves the signal as it is, so the effect chain already runs it at its place.
*/
class CompressorStage
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; clear(); }
    void process (float* /*left*/, float* /*right*/, int /*numSamples*/, const FxSlot&) noexcept {}

    /** Gain and side-chain state cleared, meters at rest; the compressor has no other reset. */
    void clear() noexcept { gainReductionDb = 0.0f; levelDb = -100.0f; }

    float gainReductionDb = 0.0f;
    float levelDb = -100.0f;

private:
    double sampleRate = 44100.0;
};
