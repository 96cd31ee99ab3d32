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
constexpr int eqBandCount = eqBandSetCount * eqBandsPerSet;
constexpr int eqMaxSections = 4;

enum EqBandSetIndex : int32_t
{
    eqSetStereo = 0,
    eqSetLeft = 1,
    eqSetRight = 2,
    eqSetMid = 3,
    eqSetSide = 4
};

using EqBandSet = std::array<EqBand, eqBandsPerSet>;
using EqBandSets = std::array<EqBandSet, eqBandSetCount>;

EqBand initEqBand();
EqBandSet defaultEqBandSet();
EqBandSets defaultEqBandSets();

/** A band with every field in the range the setters keep (NaN goes to the lower bound). */
EqBand clampEqBand (const EqBand& band) noexcept;

/** A set index clamped to 0..4. */
int clampEqSetIndex (int set) noexcept;

/** One biquad normalised so that a0 = 1. Double precision: float coefficients put low poles
    onto the unit circle at high sample rates. */
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The sections that realise one band; sectionCount 0 means the band does nothing. (The EQ
    graph calls this the band's sections.) */
struct EqBandFilter
{
    std::array<BiquadSection, eqMaxSections> sections {};
    int32_t sectionCount = 0;
};

/** The Q used for the gain types' cookbook forms: widened with the gain when adaptive Q is on. */
float adaptiveQ (const EqBand& band, bool adaptive) noexcept;

/** The band's biquad cascade at a sample rate; pure, so the EQ graph draws with the same code. */
EqBandFilter designEqBand (const EqBand& band, double sampleRate, bool adaptive) noexcept;

/** Magnitude in dB of a designed band at a frequency. */
double eqFilterResponseDb (const EqBandFilter& filter, double frequency, double sampleRate) noexcept;

/** Magnitude in dB of a band at a frequency; 0 for a band that does nothing. */
double eqBandResponseDb (const EqBand& band, double frequency, double sampleRate, bool adaptive) noexcept;
