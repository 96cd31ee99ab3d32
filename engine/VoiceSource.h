#pragma once

#include "engine/LaneView.h"

#include <algorithm>

/**
    What a voice reads from one lane view while rendering a segment: the audio, the played region,
    the pan gains and the loop's beat mapping. Built once per segment so that the per-sample work
    is arithmetic only.
*/
struct VoiceSource
{
    const float* left = nullptr;
    const float* right = nullptr;
    int32_t frames = 0;
    int32_t lo = 0, hi = 0;          // played region [lo, hi)
    float leftGain = 0.0f, rightGain = 0.0f;
    bool isLoop = false;
    double step = 1.0;               // source frames per output sample
    double cycleBeats = 4.0;         // a loop repeats on this cycle of the host beat
    double regionBeats = 4.0;        // the region plays for this many beats
    double regionStart = 0.0;        // first frame of the region (unrounded)
    double regionLength = 1.0;       // frames of the region (unrounded)
    float fadeIn = 0.0f, fadeOut = 0.0f;
    float seamRamp = 0.0f;           // samples faded before the loop point, 0 for none

    /** An empty source (frames 0) when the view has no usable audio. */
    static VoiceSource fromView (const LaneView& view, double outputRate, int32_t stepCount) noexcept;

    bool hasAudio() const noexcept { return frames > 0; }

    /** Read position of a loop at a host beat. */
    double loopPosition (double beat) const noexcept;

    /** Read position of a loop at a beat inside its region's cycle (see BeatCursor). */
    double positionInRegion (double regionBeat) const noexcept { return regionStart + regionBeat * framesPerBeat; }

    /** Fade-in, fade-out and (for a loop following the beat) seam gain at a position. */
    float regionGain (double position, bool followsBeat) const noexcept
    {
        if (! shaped)
            return 1.0f;
        return shapedGain (position, followsBeat);
    }

    /** Linear interpolation at a position inside the region, with the pan gains applied. */
    void read (double position, float& outLeft, float& outRight) const noexcept
    {
        const int32_t idx = std::clamp ((int32_t) position, lo, hi - 1);
        const int32_t next = std::min (idx + 1, hi - 1);
        const float frac = (float) (position - idx);
        outLeft = (left[idx] + (left[next] - left[idx]) * frac) * leftGain;
        outRight = (right[idx] + (right[next] - right[idx]) * frac) * rightGain;
    }

    double framesPerBeat = 0.0;      // regionLength / regionBeats
    bool shaped = false;             // fades or a seam ramp apply

private:
    float shapedGain (double position, bool followsBeat) const noexcept;
};

/**
    A loop's place in its cycle and region, moved on sample by sample inside a segment: the exact
    remainder is taken once at the segment start, then kept by adding and wrapping.
*/
struct BeatCursor
{
    double cycleBeat = 0.0;    // 0..cycleBeats
    double regionBeat = 0.0;   // 0..regionBeats

    void start (const VoiceSource& source, double beat) noexcept;
    void advance (const VoiceSource& source, double bps) noexcept;
};
