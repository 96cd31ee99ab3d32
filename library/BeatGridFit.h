#pragma once

#include "library/WarpAnchor.h"

#include <cstdint>
#include <vector>

/** One strong onset with its place on the loop's sixteenth grid. */
struct BeatGridCandidate
{
    double position = 0.0;   // samples
    double strength = 0.0;
    int32_t index = -1;      // sixteenth of the loop, -1 when off the grid
    double deviation = 0.0;  // from the nearest sixteenth, in sixteenths, -0.5..0.5
};

/** What differs between the full-band fit and the high-band fit. */
struct BeatGridVariant
{
    double lowPassHz;           // the high band removes this two-pole low-pass; 0 for full band
    double strongFraction;      // of the largest onset strength
    double toleranceSixteenths; // assignment tolerance
};

extern const BeatGridVariant fullBandBeatGrid;
extern const BeatGridVariant highBandBeatGrid;

struct BeatGridSettings
{
    int minSamples;
    double minSampleRate;
    int minOnsets;
    double strengthFloor;
    double phaseLimitSixteenths, phaseLimitSec;
    double phaseStepSec;
    double sigmaSec;
    double firstScale, scaleStep, scaleLimit, scaleSkip;
    double scaleGainFactor;        // a later scale must beat the best by this factor
    double minScaleSearchScore;    // of the strongest onset: the comb must find this much at the
                                   // loop's own tempo before another tempo is tried
    double ambiguousLow, ambiguousHigh;   // place after an even sixteenth that counts as ambiguous
    double ambiguousShare;         // of the strong onsets
    double minAssignedShare;       // of the strong onsets
    int minAnchorsFloor;           // also at least two per bar
    double swingDelay;             // of a sixteenth, at full swing
    double minSourceGapSec;
    double minGapRatio, maxGapRatio;
    double minShiftSec;            // below it the loop already sits on the grid
};

extern const BeatGridSettings beatGridSettings;

/** The signal less its two-pole low-pass at cornerHz: what is left once kicks and bass are removed.
    Non-finite samples count as silence. */
std::vector<float> removeLowBand (const float* samples, int n, double sampleRate, double cornerHz);

/** Drops anchors that would squeeze or stretch time implausibly, wrapping round the loop end. */
void pruneAnchors (std::vector<WarpAnchor>& anchors, int n, double sampleRate);

/** Warp anchors that put the loop's hits on its (swung) sixteenth grid; empty when no usable grid
    was found or nothing needs correcting. */
std::vector<WarpAnchor> fitBeatGrid (const float* samples, int n, double sampleRate, int bars,
                                     double swing, bool highBand);
