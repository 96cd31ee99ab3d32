#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

/** Thresholds of the warp engine's self-check and corrections. */
struct LoopWarpSettings
{
    double maxSemitones;          // transpositions are clamped to +-this
    int minTargetLength;          // samples; shorter renders are padded to this length
    int minAnalysisSamples;       // no grid, onsets or drift on shorter sources
    int maxBars;                  // a longer reading of a loop's length is not a bar count
    int minRealignSamples;        // renders shorter than this are not realigned
    double noPitchSemitones;      // a transposition this small counts as none
    double onsetAnchorStrength;   // of the largest onset strength
    double onsetAnchorGapSec;     // between two onset anchors
    int minOnsetAnchors;
    double strengthFloor;         // largest onset strength at least this
    double closedLoopAboveMs;     // a drum render missing the grid by more tries other anchors
    double minImprovementMs;      // a candidate or a bias fix must win by more than this
    double errorCapMs;            // errors beyond it count as this and leave the median
    double strongHighBand, strongFullBand;   // strong-hit thresholds, of the largest strength
    int minMeasuredHits;
    double consistentWithinMs;    // a hit this close to the median error agrees with it
    double minConsistentShare;
    int minBiasHitsDrum, minBiasHitsOther;
    double minBiasDrumMs, minBiasOtherMs, maxBiasMs;
    double swingDelay;            // of a sixteenth, at full swing
};

extern const LoopWarpSettings loopWarpSettings;

/** How far the strong hits of a render lie from the target sixteenth grid. */
struct GridErrorStats
{
    double meanAbsMs = 0.0;          // mean of the absolute errors, each capped
    double medianMs = 0.0;           // signed median of the errors within the cap
    double within2msFraction = 0.0;  // share of those within 2 ms of the median
    int32_t count = 0;               // strong hits measured; 0 when too few
};

/** Measures a render against the sixteenths of bpm, optionally swung (odd sixteenths late by
    0.48 x swing of a sixteenth) and optionally on its high band only. */
GridErrorStats measureGridError (const juce::AudioBuffer<float>& render, double sampleRate, double bpm,
                                 double swing, bool highBand, bool swingAware);

/** Measurements of the last warp on this thread, for its log line. The engine only writes them;
    the caller resets them before each call. */
extern thread_local int32_t warpDriftState;
extern thread_local double warpClosedLoopFirstMs;
extern thread_local double warpClosedLoopBestMs;
extern thread_local double warpBiasFixMs;
extern thread_local double warpDriftMaxMs;
extern thread_local double warpDriftMedianMs;

/** Closed-loop values to -1, the others to 0. */
void resetWarpStatistics() noexcept;

/** Renders a loop at targetBpm (0: keep its length), transposed by semis, with its hits moved onto
    the target sixteenth grid with the given swing, then checks and corrects its own timing.
    drumLane measures on the high band and allows retries with other anchor sets.

    Null when there is nothing to render, the render failed, or the thread's cancel flag was set:
    the caller then uses the source as it is. alignMsOut (may be null) receives the last
    realignment shift in ms. Never throws.
*/
std::shared_ptr<juce::AudioBuffer<float>> renderWarpedLoop (const juce::AudioBuffer<float>& source, double semis,
                                                            double fileBpm, double targetBpm, double sampleRate,
                                                            double* alignMsOut, double swing, bool drumLane);
