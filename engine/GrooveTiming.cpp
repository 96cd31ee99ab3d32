/*
 * Turns beats, swing and sample counts into the sequencer's grid decisions, as functions without
 * shared state. gridPositionAt finds the sixteenth a segment starts in and how many samples remain
 * before the next sixteenth or bar line, using stepBeat for the grid points and samplesUntil for
 * the distances. patternStep and isSyncPoint fold such a global step into a pattern, bar or beat.
 * The bps arguments are beats per sample, as beatsPerSample returns them.
 */
#include "engine/GrooveTiming.h"

#include <algorithm>
#include <cmath>

namespace GrooveTiming
{
double beatsPerSample (double bpm, double sampleRate) noexcept
{
    return bpm / (std::max (sampleRate, 1.0) * 60.0);
}

double clampTempo (double bpm) noexcept
{
    return std::clamp (bpm, minimumBpm, maximumBpm);
}

namespace
{
float sanitizeSwing (float swing) noexcept
{
    return std::isfinite (swing) ? std::clamp (swing, 0.0f, 1.0f) : 0.0f;
}

// A grid point less than this fraction of a sample after a sample's start counts as on that
// sample. Host positions carry rounding noise (a bar line reported 1e-12 beats early must not
// make its step a sample late); the tolerance is far below anything audible.
constexpr double gridToleranceSamples = 0.001;
} // namespace

double samplesUntil (double beats, double bps) noexcept
{
    // With the tolerance, a point 10.0005 samples away gives 10, while 10.5 gives 11.
    return std::ceil (beats / bps - gridToleranceSamples);
}

double swungSixteenthBeat (int64_t eighth, float swing) noexcept
{
    return (double) eighth * 0.5 + 0.25 + (double) sanitizeSwing (swing) * swingShiftBeats;
}

double stepDelayBeats (uint8_t delay) noexcept
{
    return (double) delay / 480.0;
}

double stepBeat (int64_t step, float swing, uint8_t delay) noexcept
{
    // Rounds down for negative steps too, where plain division would round towards zero: step -1
    // gives eighth -1 and is its second sixteenth.
    const int64_t eighth = step >= 0 ? step / 2 : -((1 - step) / 2);
    const double grid = step - 2 * eighth == 1 ? swungSixteenthBeat (eighth, swing) : (double) eighth * 0.5;
    return delay == 0 ? grid : grid + stepDelayBeats (delay);
}

GridPosition gridPositionAt (double beat, double bps, float swing, int32_t samplesLeft) noexcept
{
    GridPosition g;
    const auto eighth = (int64_t) std::floor (2.0 * (beat + gridToleranceSamples * bps));
    const double straight = stepBeat (2 * eighth, swing);
    const double swung = stepBeat (2 * eighth + 1, swing);
    // A start up to about half a sample before the swung point already belongs to it, so next
    // becomes the following eighth.
    const bool second = beat >= swung - 0.51 * bps;

    g.step = 2 * eighth + (second ? 1 : 0);
    // A segment starts on the first sample at or after a grid point, so it can lie almost one
    // sample behind it.
    g.atStepBoundary = std::abs (beat - (second ? swung : straight)) <= 1.01 * bps;

    const double next = second ? straight + 0.5 : swung;
    const double barEnd = (std::floor (beat / 4.0) + 1.0) * 4.0;
    const double length = std::min ({ samplesUntil (next - beat, bps), samplesUntil (barEnd - beat, bps),
                                      (double) std::max (samplesLeft, 1) });
    // Written so that a NaN from a broken tempo or rate still gives a segment of one sample:
    // a length below one would never finish the block.
    g.length = length >= 1.0 ? (int32_t) length : 1;
    return g;
}

int32_t wrapStep (int64_t step, int32_t count) noexcept
{
    const int64_t c = std::max (count, 1);
    const int64_t r = step % c;
    return (int32_t) (r < 0 ? r + c : r);
}

int32_t sanitizeStepCount (int32_t stepCount) noexcept
{
    return std::clamp (stepCount, 1, maxSteps);
}

int32_t patternStep (int64_t step, int32_t patternLength, int32_t stepCount) noexcept
{
    // A 32-step pattern under a count of 16 is cut to 16, so global step 20 plays step 4.
    const int32_t length = std::min (std::clamp (patternLength, 8, maxSteps), sanitizeStepCount (stepCount));
    return wrapStep (step, length);
}

bool isSyncPoint (int32_t quantize, bool atStepBoundary, int64_t step) noexcept
{
    if (quantize >= 3)
        return true;
    if (! atStepBoundary)
        return false;
    if (quantize == 2)
        return wrapStep (step, 16) == 0;
    if (quantize == 1)
        return wrapStep (step, 4) == 0;
    return true;
}

int32_t stepDelaySamples (uint8_t delay, double bpm, double sampleRate) noexcept
{
    const double samples = stepDelayBeats (delay) * 60.0 / clampTempo (bpm) * sampleRate;
    // Negated so that NaN also returns 0 instead of reaching the integer cast.
    if (! (samples > 0.0))
        return 0;
    return (int32_t) std::min (samples, 1.0e9);
}

float stepVelocityGain (uint8_t velocity) noexcept
{
    return std::min ((float) velocity / 100.0f, 1.2f);
}

bool hostJumped (double ppq, double expectedPpq, int32_t blockLength, double bps) noexcept
{
    return std::abs (ppq - expectedPpq) > ((double) blockLength + 4.0) * bps;
}

bool serialReached (uint32_t completed, uint32_t awaited) noexcept
{
    // Read as signed, the difference survives wrapping: completed 1 against awaited 0xFFFFFFFF
    // gives 2, so it counts as reached.
    return (int32_t) (completed - awaited) >= 0;
}

double wrapBeat (double beat, double cycle) noexcept
{
    double r = std::fmod (beat, cycle);
    if (r < 0.0)
        r += cycle;
    // Adding cycle to a tiny negative remainder can round to cycle itself, which must become 0.
    return r < cycle ? r : 0.0;
}

double loopCycleBeats (const LaneView& view, int32_t stepCount) noexcept
{
    if (view.repeatEnabled && view.isLoop)
        return (double) std::max (view.repeatCycleBeats, 1);
    const int32_t bars = std::max (view.loopBars, 1);
    const int32_t patternBars = std::max (sanitizeStepCount (stepCount) / 16, 1);
    // 32 steps make two bars, so a one-bar loop gets a cycle of 8 beats.
    return 4.0 * std::max (bars, patternBars);
}

double loopRegionBeats (int32_t loopBars, float trimStart, float trimEnd) noexcept
{
    const float span = std::clamp (trimEnd - trimStart, 0.001f, 1.0f);
    // A NaN trim passes through the clamp and falls back to the whole loop.
    return std::max (loopBars, 1) * 4.0 * (std::isfinite (span) ? span : 1.0f);
}

bool repeatRestartsAt (double beat, int32_t cycleBeats, double bps) noexcept
{
    const double cycle = std::max (cycleBeats, 1);
    const double r = wrapBeat (beat, cycle);
    // The second test catches a start less than half a sample before the cycle wraps.
    return r < 1.01 * bps || cycle - r < 0.5 * bps;
}
} // namespace GrooveTiming
