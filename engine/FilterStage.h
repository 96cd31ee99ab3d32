#pragma once

#include "engine/AvxDispatch.h"
#include "engine/BiquadCoefficients.h"
#include "engine/FxSlot.h"

#include <array>

/**
    The FILTER insert of a lane: a topology-preserving state-variable filter (LP 12, LP 24, HP 12,
    HP 24, BAND, NOTCH) with a gliding cutoff, an optional soft-clipping drive and a dry / wet mix.
    Audio thread only, except prepare().
*/
class FilterStage
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void process (float* left, float* right, int numSamples, const FxSlot& slot) noexcept;

    /** Empties the integrators; the next block starts at its target cutoff. */
    void reset() noexcept;

    /** The cutoff in Hz that the filter has glided to. */
    double currentCutoff() const noexcept { return smoothedCutoff; }

private:
    /** The two integrators of one section, both channels side by side. */
    struct Section
    {
        SamplePair s1 {}, s2 {};
    };

    struct Block;
    /** The block's samples; the cutoff glides towards the block's target. */
    void run (float* left, float* right, int numSamples, const Block& b) noexcept;
    void runPlain (float* left, float* right, int numSamples, const Block& b) noexcept;
    QUILLMOTH_AVX_TARGET void runAvx (float* left, float* right, int numSamples, const Block& b) noexcept;

    std::array<Section, 2> sections {};   // first, second
    double sampleRate = 44100.0;
    double smoothedCutoff = 0.0;
    bool initialised = false;
};
