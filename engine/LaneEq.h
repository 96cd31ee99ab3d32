#pragma once

#include "engine/AvxDispatch.h"
#include "engine/EqBand.h"

#include <array>
#include <cstdint>

/**
    Audio-thread state of one lane's eight-band EQ with its five band sets (stereo, left, right,
    mid, side). Coefficients, memories and the signal between sections are double precision; both
    channels of a set pair share one register. A band's memories are zeroed when it becomes active
    or changes type or section count, and kept across frequency, gain and Q moves, so a re-enabled
    band never replays old signal.
*/
class LaneEq
{
public:
    /** Takes new settings; recomputes only when the counter or the rate changed. A non-finite
        output gain counts as 0 dB. */
    void configure (const EqBandSets& bands, bool adaptiveQ, float outputDb, int32_t counter, double sampleRate) noexcept;

    /** runBands, then the output gain, ramped linearly over the block when it changed. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Runs the active bands in place; either channel may be null. */
    void runBands (float* left, float* right, int numSamples) noexcept;

    /** Called in every block with the EQ off; the first call after a run clears the memories and
        forces a full recomputation when the EQ comes back. */
    void bypassReset() noexcept;

    /** Back to the state of a freshly prepared lane. */
    void prepare() noexcept;

    /** Clears the memories and forces a recomputation (after a broken block). */
    void reset() noexcept;

    /** The two memories of each section of one band on one channel. */
    struct Memory
    {
        double z1 = 0.0, z2 = 0.0;
    };
    using BandMemory = std::array<Memory, eqMaxSections>;

private:

    static constexpr int chunkLength = 256;
    static constexpr int maxRouteSections = 2 * eqBandsPerSet * eqMaxSections;
    static constexpr int16_t noMemory = -1;

    /** One section of two channels: channel A's coefficients in the first lane, B's in the second. */
    struct PairSection
    {
        SamplePair b0, b1, b2, a1, a2;
    };

    /** The sections one pair of signals passes in order, with where each lane keeps its memories
        (an index into the flat memories, or noMemory for an identity that pads the shorter side). */
    struct Route
    {
        std::array<PairSection, maxRouteSections> sections;
        std::array<std::array<int16_t, 2>, maxRouteSections> memoryIndex;
        int count = 0;
    };

    void buildRoutes() noexcept;
    void addSets (Route& route, int setA, int setB) noexcept;
    void runChunks (float* left, float* right, int numSamples) noexcept;
    void runChunksPlain (float* left, float* right, int numSamples) noexcept;
    QUILLMOTH_AVX_TARGET void runChunksAvx (float* left, float* right, int numSamples) noexcept;
    void runRoute (const Route& route, float* a, float* b, int numSamples) noexcept;
    void runMidSide (float* left, float* right, int numSamples) noexcept;
    void clearMemories() noexcept;
    bool memoriesAtRest() const noexcept;
    Memory& memoryAt (int index) noexcept;

    std::array<EqBandFilter, eqBandCount> filters {};
    std::array<int32_t, eqBandCount> designedTypes {};
    // [band][channel]: stereo bands use both, mid bands the left slot and side bands the right.
    std::array<std::array<BandMemory, 2>, eqBandCount> memories {};
    Route leftRight {}, midSide {};   // the stereo set then the left / right sets; the mid / side sets
    uint64_t activeMask = 0;
    float targetGain = 1.0f;
    float currentGain = 1.0f;
    int32_t lastCounter = -1;
    double lastSampleRate = 0.0;
};
