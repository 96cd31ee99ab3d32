#pragma once

#include "engine/LaneView.h"

#include <cstdint>

/** Timing rules of the sequencer and the voices, shared by the block renderer and its tests. */
namespace GrooveTiming
{
constexpr double minimumBpm = 20.0;
constexpr double maximumBpm = 400.0;
constexpr int32_t crossfadeSamples = 128;    // switch to new content
constexpr int32_t pendingFadeSamples = 192;  // fade of a lane being regenerated
constexpr double swingShiftBeats = 0.12;     // full swing delays the second sixteenth this far

/** Beats advanced per output sample. */
double beatsPerSample (double bpm, double sampleRate) noexcept;

/** A host tempo limited to what the sequencer plays. */
double clampTempo (double bpm) noexcept;

/** Whole samples from a block position to a grid point this many beats later: the first sample
    at or after the point, so every point of a run of blocks falls into exactly one of them. */
double samplesUntil (double beats, double bps) noexcept;

/** Beat of the swung (second) sixteenth inside an eighth note. */
double swungSixteenthBeat (int64_t eighth, float swing) noexcept;

/** Beats a step's micro-delay (in 1/480 beat) holds its hit back. */
double stepDelayBeats (uint8_t delay) noexcept;

/** Beat a global sixteenth step's hit is due: its point on the swung grid plus its micro-delay.
    The one step timing of the sequencer's grid and the offline render. */
double stepBeat (int64_t step, float swing, uint8_t delay = 0) noexcept;

/** Where a segment starting at a beat lies on the swung sixteenth grid. */
struct GridPosition
{
    int64_t step = 0;            // global sixteenth index
    bool atStepBoundary = false; // the segment starts on that sixteenth
    int32_t length = 1;          // samples until the next sixteenth or bar line, within samplesLeft
};

GridPosition gridPositionAt (double beat, double bps, float swing, int32_t samplesLeft) noexcept;

/** Non-negative remainder of a step index. */
int32_t wrapStep (int64_t step, int32_t count) noexcept;

/** The step count the renderer accepts (16 or 32 in practice, never 0). */
int32_t sanitizeStepCount (int32_t stepCount) noexcept;

/** A lane's pattern step at a global step (pattern cut to the global step count). */
int32_t patternStep (int64_t step, int32_t patternLength, int32_t stepCount) noexcept;

/** True when new content may switch in at this segment for the GENERATE quantise setting. */
bool isSyncPoint (int32_t quantize, bool atStepBoundary, int64_t step) noexcept;

/** Samples a step's micro-delay (in 1/480 beat) holds its hit back; truncated. */
int32_t stepDelaySamples (uint8_t delay, double bpm, double sampleRate) noexcept;

/** Gain of a step velocity (100 is unity, capped at 1.2). */
float stepVelocityGain (uint8_t velocity) noexcept;

/** True when the host position moved away from where the previous block ended. */
bool hostJumped (double ppq, double expectedPpq, int32_t blockLength, double bps) noexcept;

/** Serial comparison that survives wrapping: has `completed` reached `awaited`? */
bool serialReached (uint32_t completed, uint32_t awaited) noexcept;

/** A beat folded into 0..cycle. */
double wrapBeat (double beat, double cycle) noexcept;

/** Length in beats of the cycle a loop view repeats in. */
double loopCycleBeats (const LaneView& view, int32_t stepCount) noexcept;

/** Length in beats the trimmed region of a loop plays for. */
double loopRegionBeats (int32_t loopBars, float trimStart, float trimEnd) noexcept;

/** A one-shot with REPEAT restarts when a segment starts at the beginning of its cycle. */
bool repeatRestartsAt (double beat, int32_t cycleBeats, double bps) noexcept;

/** Gain of the old content during a switch: 1 at the start, 0 after the last sample. */
inline float crossfadeOldGain (int32_t remaining) noexcept { return (float) remaining / (float) crossfadeSamples; }
} // namespace GrooveTiming
