/*
 * Turns a lane view into the plain numbers a voice needs per sample, and maps host beats to read
 * positions in a loop. Building a source cleans the view's values, then derives region, gains,
 * step, beat mapping and seam ramp in that order, since later values use earlier ones. A beat
 * cursor starts from the source's cycle and region lengths and must be advanced with that same
 * source.
 */
#include "engine/VoiceSource.h"

#include "engine/GrooveTiming.h"

#include <algorithm>
#include <cmath>

namespace
{
// Needed ahead of std::clamp, which hands a NaN back unchanged.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// The product as float, as the trims are stored, then kept inside the buffer before any cast.
int32_t frameAt (int32_t frames, float fraction) noexcept
{
    const float product = (float) frames * fraction;
    return (int32_t) std::clamp (product, 0.0f, (float) frames);
}
} // namespace

VoiceSource VoiceSource::fromView (const LaneView& view, double outputRate, int32_t stepCount) noexcept
{
    VoiceSource s;
    const auto* buffer = view.sample.get();
    if (buffer == nullptr || buffer->getNumChannels() < 1)
        return s;

    const int32_t frames = std::min (view.frames, (int32_t) buffer->getNumSamples());
    if (frames <= 0)
        return s;

    s.frames = frames;
    s.left = buffer->getReadPointer (0);
    s.right = buffer->getNumChannels() > 1 ? buffer->getReadPointer (1) : s.left;

    const float trimStart = std::clamp (finiteOr (view.trimStart, 0.0f), 0.0f, 1.0f);
    const float trimEnd = std::clamp (finiteOr (view.trimEnd, 1.0f), 0.0f, 1.0f);
    s.lo = std::clamp (frameAt (frames, trimStart), 0, frames - 1);
    // Keeps at least one frame in the region. With 1000 frames and both trims at 1, lo is held at
    // 999 and hi becomes 1000.
    s.hi = std::min (std::max (frameAt (frames, trimEnd), s.lo + 1), frames);

    const float pan = std::clamp (finiteOr (view.pan, 0.0f), -1.0f, 1.0f);
    const float volume = finiteOr (view.volume, 0.0f);
    // Pan only lowers the opposite side: at 0.5 the left gain is half the volume and the right
    // keeps all of it.
    s.leftGain = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    s.rightGain = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);

    s.isLoop = view.isLoop;
    const double pitch = std::isfinite (view.pitch) ? view.pitch : 0.0;
    // Pitch bends one-shots only. A 44100 Hz one-shot at pitch 12 and 48000 Hz output steps 44100
    // * 2 / 48000 = 1.8375 frames per sample.
    const double ratio = s.isLoop ? 1.0 : std::pow (2.0, pitch / 12.0);
    const double sourceRate = view.sampleRate > 0.0 && std::isfinite (view.sampleRate) ? view.sampleRate
                                                                                        : std::max (outputRate, 1.0);
    s.step = sourceRate * ratio / std::max (outputRate, 1.0);
    // An absurd pitch or rate must neither freeze a one-shot nor make its position non-finite.
    s.step = std::isfinite (s.step) ? std::clamp (s.step, 1.0e-6, 1.0e6) : 1.0e6;

    s.cycleBeats = GrooveTiming::loopCycleBeats (view, stepCount);
    s.regionBeats = GrooveTiming::loopRegionBeats (view.loopBars, trimStart, trimEnd);
    s.regionStart = (double) ((float) frames * trimStart);
    s.regionLength = std::max ((double) (trimEnd - trimStart) * frames, 1.0);

    // A region of 88200 frames over 4 beats gives 22050 frames per beat, so beat 1.5 reads 33075
    // frames after the region start.
    s.framesPerBeat = s.regionLength / s.regionBeats;
    s.fadeIn = finiteOr (view.fadeIn, 0.0f);
    s.fadeOut = finiteOr (view.fadeOut, 0.0f);

    if (s.isLoop)
    {
        const auto last = (size_t) (s.hi - 1), first = (size_t) s.lo;
        const float jump = std::max (std::abs (s.left[last] - s.left[first]), std::abs (s.right[last] - s.right[first]));
        // Half a percent of the region, at most 32 frames: 4000 frames give 20, while 200 give
        // only 1 and so get no ramp.
        const float ramp = std::min ((float) (s.hi - s.lo) * 0.005f, 32.0f);
        if (jump > 0.015f && ramp > 1.0f)
            s.seamRamp = ramp;
    }
    s.shaped = s.seamRamp > 0.0f || s.fadeIn > 0.0001f || s.fadeOut > 0.0001f;
    return s;
}

double VoiceSource::loopPosition (double beat) const noexcept
{
    // Wraps to the cycle first, then to the region, so the region restarts with each cycle. With a
    // cycle of 4 and a region of 3 beats, beat 7.5 becomes 3.5, then 0.5.
    const double r = GrooveTiming::wrapBeat (beat, cycleBeats);
    return positionInRegion (GrooveTiming::wrapBeat (r, regionBeats));
}

float VoiceSource::shapedGain (double position, bool followsBeat) const noexcept
{
    float gain = 1.0f;
    // Falls to zero towards hi: with a ramp of 32, a position 8 frames before hi gets 0.25.
    if (followsBeat && seamRamp > 0.0f && (double) hi - position < seamRamp)
        gain = std::clamp ((float) ((double) hi - position) / seamRamp, 0.0f, 1.0f);

    if (fadeIn > 0.0001f || fadeOut > 0.0001f)
    {
        // Runs from 0 at lo to 1 at the last frame; the lower bound of 1 avoids dividing by zero
        // in a one-frame region.
        const float rel = std::clamp ((float) ((position - lo) / std::max (hi - lo - 1, 1)), 0.0f, 1.0f);
        const float in = fadeIn > 0.0001f ? std::clamp (rel / fadeIn, 0.0f, 1.0f) : 1.0f;
        const float out = fadeOut > 0.0001f ? std::clamp ((1.0f - rel) / fadeOut, 0.0f, 1.0f) : 1.0f;
        // Where the fades overlap the lower one counts, not their product.
        gain *= std::min (in, out);
    }
    return gain;
}

void BeatCursor::start (const VoiceSource& source, double beat) noexcept
{
    cycleBeat = GrooveTiming::wrapBeat (beat, source.cycleBeats);
    regionBeat = GrooveTiming::wrapBeat (cycleBeat, source.regionBeats);
}

void BeatCursor::advance (const VoiceSource& source, double bps) noexcept
{
    cycleBeat += bps;
    regionBeat += bps;
    if (cycleBeat >= source.cycleBeats)
    {
        // The region beat is taken afresh from the wrapped cycle beat, so both restart together
        // even when the region was only partly played.
        cycleBeat = GrooveTiming::wrapBeat (cycleBeat, source.cycleBeats);
        regionBeat = GrooveTiming::wrapBeat (cycleBeat, source.regionBeats);
    }
    else if (regionBeat >= source.regionBeats)
    {
        regionBeat -= source.regionBeats;
        // Still too large only when one step spans more than a whole region; a full wrap then
        // replaces repeated subtraction.
        if (regionBeat >= source.regionBeats)
            regionBeat = GrooveTiming::wrapBeat (cycleBeat, source.regionBeats);
    }
}
