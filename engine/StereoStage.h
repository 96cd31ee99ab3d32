#pragma once

#include "engine/AvxDispatch.h"
#include "engine/FxSlot.h"
#include "engine/StereoCrossover.h"

#include <array>
#include <cstdint>
#include <vector>

/**
    The STEREO insert of a lane: a mid/side widener that scales the existing side, adds side made
    from a decorrelated copy of the mid (MAGIC), can keep the bass mono, repairs a polarity-inverted
    right channel (AUTO FIX) and limits the side per band against the mid so the result stays mono
    compatible. Reports correlation, mono compatibility, the smallest band gain and the flip flag.
    Audio thread only, except prepare().
*/
class StereoStage
{
public:
    static constexpr int characterCount = 5;

    /** Sizes the allpass lines and designs the fixed crossovers; never on the audio thread. */
    void prepare (double newSampleRate);
    void process (float* left, float* right, int numSamples, const FxSlot& slot) noexcept;
    void reset() noexcept;

    /** Applies a CHARACTER (clamped to 0..4): allpass lengths and coefficient, mid high-pass floor. */
    void setCharacter (int mode) noexcept;

    float correlation = 1.0f;
    float monoCompatibilityDb = 0.0f;
    float smallestBandGainDb = 0.0f;
    bool polarityFlipped = false;

    /** Envelope powers and the smoothed gain of one band of one limiting pass. */
    struct BandLimiter
    {
        float midPower = 0.0f, sidePower = 0.0f, gain = 1.0f;
    };

private:
    struct AllpassLine
    {
        std::vector<float> data;   // capacity fixed in prepare()
        int position = 0, length = 1;
        float coefficient = 0.5f;
    };

    struct Targets;
    struct Coefficients;
    struct Smoothed
    {
        float width = 1.0f, magic = 1.0f, mix = 1.0f, open = 1.4f, bassMono = 0.0f;
    };

    Targets targetsFor (const FxSlot& slot) const noexcept;
    void glideBassFrequency (double target, int numSamples) noexcept;
    float correctPolarity (float xL, float xR, const Coefficients& c) noexcept;
    float decorrelate (float mid) noexcept;
    struct Chunk;
    /** The side as it enters the limiter, and the mix and corrected right channel, of a chunk. */
    void buildSides (const float* left, const float* right, Chunk& chunk, const Targets& t, const Coefficients& c,
                     double& inputEnergy) noexcept;
    /** Replaces the chunk's side with the limited side; returns the smallest band gain. */
    float limitSides (Chunk& chunk, const Targets& t, const Coefficients& c) noexcept;
    struct BlockSums;
    /** The block's samples chunk by chunk, adding up what the meters read. */
    void runChunks (float* left, float* right, int numSamples, const Targets& t, const Coefficients& c, BlockSums& sums) noexcept;
    void runChunksPlain (float* left, float* right, int numSamples, const Targets& t, const Coefficients& c, BlockSums& sums) noexcept;
    QUILLMOTH_AVX_TARGET void runChunksAvx (float* left, float* right, int numSamples, const Targets& t, const Coefficients& c,
                                            BlockSums& sums) noexcept;
    bool stateIsFinite() noexcept;

    ThreeBandCrossover crossover;    // the mid and the synthetic side, side by side
    BandLowPasses bandLowPasses;     // the mid and the first pass's side, side by side
    std::array<std::array<BandLimiter, 3>, 2> limiters {};   // [pass][band]
    double sampleRate = 44100.0;
    std::array<AllpassLine, 4> allpasses;
    StereoBiquadSection sideHighPass, midHighPass;
    int32_t character = -1;
    double midHighPassFloor = 150.0;
    double designedBassHz = -1.0;
    double smoothedBassHz = 120.0;
    Smoothed smoothed;

    // Polarity tracker; the counters stop once past the decision threshold.
    double powerL = 0.0, powerR = 0.0, crossLR = 0.0;
    float polarityTarget = 1.0f, polarityGain = 1.0f;
    int32_t antiCorrelated = 0, correlated = 0;

    float inputMidPower = 0.0f, inputSidePower = 0.0f, magicGain = 1.0f;
    bool initialised = false;
    bool touched = false;   // processed or set up since the last reset
};
