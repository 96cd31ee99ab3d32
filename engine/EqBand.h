#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** EQ band type codes. */
enum EqFilterType : int32_t
{
    eqLowCut = 0,
    eqLowShelf = 1,
    eqBell = 2,
    eqNotch = 3,
    eqHighShelf = 4,
    eqHighCut = 5
};

/** One EQ band; the defaults are the plain band used to fill arrays. */
struct EqBand
{
    float freq = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    int32_t type = eqBell;
    int32_t slope = 0;     // cut filters: 0 = 12, 1 = 24, 2 = 48 dB per octave
    int32_t reserved = 0;  // kept for saved states, not used by the filter design
    bool on = true;
};

constexpr int eqBandSetCount = 5;   // stereo, left, right, mid, side
constexpr int eqBandsPerSet = 8;

using EqBandSet = std::array<EqBand, eqBandsPerSet>;
using EqBandSets = std::array<EqBandSet, eqBandSetCount>;

EqBand initEqBand();
EqBandSet defaultEqBandSet();
EqBandSets defaultEqBandSets();
