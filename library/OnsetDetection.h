#pragma once

#include "library/Onset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Fixed sizes of the onset envelope: short RMS frames of a low and an upper band, each held at
    its largest value over one period of the lowest tone to ignore, and the weighted sum of the
    two bands' rises over a fixed lag. */
struct OnsetEnvelopeSettings
{
    int minSamples;           // shorter signals are not analysed
    double minSampleRate;     // Hz
    int64_t minFrames;
    double frameSeconds;      // RMS frame length
    int64_t minFrameLength;   // samples
    int64_t minHop;           // samples; the hop is a quarter frame
    double riseLagSeconds;    // distance over which the rise is measured
    int64_t minRiseLag;       // frames
    float fluxFloor;          // starting maximum, so silence has a tiny non-zero maximum
    float riseStartFraction;  // an onset starts this far up its rise
    double frameTimeOffset;   // a frame's time, as a fraction of the frame after its first sample
    double holdSeconds;       // one period of the lowest steady tone that must give no rise
    double upperBandHz;       // corner of the upper band: above bass notes and most of a snare's body
    double upperBandWeight;   // of its rise: hats carry far less energy than kicks
    double lowReferenceSeconds; // the low band must rise above its peak over this time
};

extern const OnsetEnvelopeSettings onsetEnvelopeSettings;

/** The envelope of one signal, built per call. */
struct OnsetEnvelope
{
    double sampleRate = 0.0;
    int64_t frameLength = 0, hop = 0, riseLag = 0, frameCount = 0;
    std::array<std::vector<float>, 2> bands;   // held frame levels: below and above the upper band's corner
    std::vector<float> flux;
    float maxFlux = 0.0f;

    /** How much a band rose from one frame to another (negative when it fell). */
    float riseOf (size_t band, int64_t frame, int64_t from) const noexcept;

    double frameTimeSec (int64_t frame) const noexcept;
    int64_t framesFor (double seconds) const noexcept;
};

/** Builds the envelope; false (and an empty envelope) when the signal is too short, the rate below
    the floor or the frame count too small. Non-finite samples count as silence. */
bool buildOnsetEnvelope (const float* samples, int n, double sampleRate, OnsetEnvelope& envelope);

/** The three peak scans differ only in these values. */
struct OnsetScanSettings
{
    double thresholdFactor;   // of the largest flux
    double minGapSeconds;     // between accepted peak frames
    bool placeAtRiseStart;    // else at the peak frame
};

extern const OnsetScanSettings strongOnsetScan;     // detectOnsets
extern const OnsetScanSettings preciseOnsetScan;    // detectOnsetsPrecise
extern const OnsetScanSettings gridOffsetOnsetScan; // estimateGridOffset

std::vector<Onset> scanOnsets (const OnsetEnvelope& envelope, const OnsetScanSettings& settings);

/** Strong hits, each at the frame where its rise peaks. */
std::vector<Onset> detectOnsets (const float* samples, int n, double sampleRate);

/** Weaker hits too, each at the start of its rise. */
std::vector<Onset> detectOnsetsPrecise (const float* samples, int n, double sampleRate);

/** Weighted circular concentration of the onset times against a period, 0..1. */
double phaseCoherence (const std::vector<Onset>& onsets, double periodSec);

struct TempoRefinementSettings
{
    double minBpm, maxBpm;
    double wholeNumberTolerance;   // relative: a tempo this close to a whole number stands
    int minOnsets;
    double firstFactor, factorStep, factorLimit;
    double minCoherence;
    double minGain;                // over the unrefined tempo's coherence
    double lowestRatio, highestRatio;
    double snapDistanceBpm;
    double snapCoherenceLoss;
    double minRelativeChange;
};

extern const TempoRefinementSettings tempoRefinementSettings;

/** A better tempo near bpm, found by testing nearby tempos against the hits; 0 keeps bpm. */
double refineBpm (const float* samples, int n, double sampleRate, double bpm);

struct GridOffsetSettings
{
    double minBpm;
    double swingDelay;             // of a sixteenth, at full swing
    int minOnsets;
    int manyOnsets;                // from this count on, the looser coherence applies
    double strictCoherence, looseCoherence;
    double largeShiftSec;          // needs the strict coherence
};

extern const GridOffsetSettings gridOffsetSettings;

/** The limits that the callers of estimateGridOffset pass. */
struct GridOffsetLimits
{
    double minSec, maxSec;
};

extern const GridOffsetLimits gridOffsetLimitsForLoading;
extern const GridOffsetLimits gridOffsetLimitsForLog;
extern const GridOffsetLimits gridOffsetLimitsForRealignment;

/** Signed mean lateness of the hits against the (optionally swung) sixteenth grid, in seconds;
    0 when no reliable offset is found. Positive means the hits come late. */
double estimateGridOffset (const float* samples, int n, double sampleRate, double bpm,
                           double minSec, double maxSec, double swing);
