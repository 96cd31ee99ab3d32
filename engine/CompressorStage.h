#pragma once

#include "engine/AvxDispatch.h"
#include "engine/FxSlot.h"

/** The COMPRESSOR's static curve: output level in dB for an input level, threshold, ratio and knee. */
double compressorCurveDb (double levelDb, double thresholdDb, double ratio, double kneeDb) noexcept;

/**
    The COMPRESSOR insert of a lane: a stereo-linked peak detector behind a one-pole side-chain
    high-pass, a soft-knee curve and attack / release smoothing of the gain, with gain-reduction and
    level meters. Audio thread only, except prepare().
*/
class CompressorStage
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; clear(); }
    void process (float* left, float* right, int numSamples, const FxSlot& slot) noexcept;

    /** Gain and side-chain state cleared, meters at rest; the compressor has no other reset. */
    void clear() noexcept;

    float gainReductionDb = 0.0f;   // the block's deepest gain state, 0 or below
    float levelDb = -100.0f;        // the block's side-chain peak

private:
    struct Block;
    /** The block's side-chain peak and deepest gain state. */
    struct Readings
    {
        double peak, deepest;
    };
    Readings runChunks (float* left, float* right, int numSamples, const Block& b) noexcept;
    Readings runChunksPlain (float* left, float* right, int numSamples, const Block& b) noexcept;
    QUILLMOTH_AVX_TARGET Readings runChunksAvx (float* left, float* right, int numSamples, const Block& b) noexcept;

    double sampleRate = 44100.0;
    double gainDb = 0.0;
    double sideLow[2] {};
};
