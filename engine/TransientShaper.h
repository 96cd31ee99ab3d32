#pragma once

#include "engine/AvxDispatch.h"
#include "engine/StereoCrossover.h"
#include "engine/TransientShaperSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

/**
    Audio-thread state of one lane's four-band transient shaper and soft clipper. Each band
    compares a fast and a slow envelope to tell attacks from sustains and moves its gain; the
    mix, the output gain and the clipper follow. Double precision throughout; the result does not
    depend on how a signal is cut into blocks (only the clip meter decays per block).
*/
class TransientShaper
{
public:
    static constexpr int bandCount = 4;

    /** Takes new settings; recomputes only when the counter or the rate changed. Memories and
        envelopes carry over. */
    void configure (const TransientShaperSettings& settings, int32_t counter, double sampleRate) noexcept;

    /** Shapes a block in place; right may be null (a mono lane: nothing is written there).
        Returns the clip meter in dB. */
    float process (float* left, float* right, int numSamples) noexcept;

    /** Clears the state, so the next run starts from silence and reconfigures. */
    void bypassReset() noexcept;

    bool isActive() const noexcept { return active; }
    float clipMeter() const noexcept { return (float) clipMeterDb; }
    float bandGainMeter (int band) const noexcept { return (float) bands.gainDb[(size_t) band]; }

    /** The lane chain runs the shaper only when its settings can change the signal. */
    static bool shouldRun (const TransientShaperSettings& settings) noexcept;

private:
    // Each value of the four bands side by side, so that one vector moves them all.
    using BandValues = std::array<double, bandCount>;
    struct Bands
    {
        BandValues fastEnvelope {}, slowEnvelope {}, gainDb {};
        BandValues fastAttack {}, fastRelease {}, slowAttack {}, slowRelease {};
    };
    // [crossover][section]: both channels side by side, each with its own memories.
    using Crossovers = std::array<std::array<BiquadPair, 2>, 3>;

    // A crossover's low-pass design, each coefficient in both halves of a pair, taken once a block.
    struct PairDesign
    {
        SamplePair b0, a1, a2;
    };
    using PairDesigns = std::array<PairDesign, 3>;

    PairDesigns pairDesigns() const noexcept;
    struct BlockSettings;
    /** The block's samples chunk by chunk; returns the deepest ratio of a level over its clipped level. */
    double runChunks (float* left, float* right, int numSamples, const BlockSettings& b) noexcept;
    double runChunksPlain (float* left, float* right, int numSamples, const BlockSettings& b) noexcept;
    QUILLMOTH_AVX_TARGET double runChunksAvx (float* left, float* right, int numSamples, const BlockSettings& b) noexcept;
    void split (SamplePair x, const PairDesigns& designs, SamplePair* bandsOut) noexcept;
    bool isAtRest() const noexcept;
    void flushDenormals() noexcept;

    Crossovers crossovers {};
    Bands bands;
    double gainRise = 0.0, gainFall = 0.0;
    double clipMeterDb = 0.0;
    TransientShaperSettings settings;
    int32_t lastCounter = -1;
    double lastSampleRate = 0.0;
    bool active = false;
};
