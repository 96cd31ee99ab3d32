#include "engine/LaneVoiceRenderer.h"

#include "engine/GrooveTiming.h"
#include "engine/LaneVoiceEvents.h"
#include "engine/VoiceSource.h"

using namespace LaneVoiceEvents;

namespace
{
// Segment-start decisions that depend on the beat: loops sound while the host plays, and a
// one-shot with REPEAT restarts at the start of its cycle.
void startSegment (LaneVoice& voice, const LaneView& v, const SegmentContext& segment) noexcept
{
    if (! segment.hostPlaying || waitsWithoutOldContent (voice))
        return;

    if (v.isLoop && ! v.sequencerEnabled && v.playbackEnabled)
    {
        voice.playing = true;
        voice.velocityGain = 1.0f;
    }

    if (v.repeatEnabled && ! v.isLoop && ! v.sequencerEnabled && v.playbackEnabled && hasAudio (v)
        && GrooveTiming::repeatRestartsAt (segment.beatAt (0), v.repeatCycleBeats, segment.bps))
    {
        voice.position = 0.0;
        voice.playing = true;
        voice.velocityGain = 1.0f;
    }
}

// The sample of the segment at which a micro-delayed hit starts, or -1.
int32_t takeDelayedHit (LaneVoice& voice, int32_t length) noexcept
{
    if (! voice.delayedHitPending)
        return -1;
    if (voice.delaySamples < length)
    {
        const int32_t at = voice.delaySamples;
        voice.delaySamples = 0;
        voice.delayedHitPending = false;
        return at;
    }
    // Reaching exactly 0 leaves the hit pending for the first sample of the next segment.
    voice.delaySamples -= length;
    return -1;
}

// Moves a voice's position into its region; false when a one-shot has run out.
bool placeInRegion (LaneVoice& voice, const VoiceSource& src, bool followsBeat) noexcept
{
    if (voice.position >= (double) src.frames || voice.position >= (double) src.hi)
    {
        if (! followsBeat)
            return false;
        voice.position = src.lo;
    }
    if (voice.position < (double) src.lo)
        voice.position = src.lo;
    return true;
}
} // namespace

void renderVoiceSegment (LaneVoice& voice, const LaneView& snapshotView, const SegmentContext& segment,
                         float* left, float* right, LaneVoiceOutput& output) noexcept
{
    const LaneView& v = soundingView (voice, snapshotView);
    startSegment (voice, v, segment);

    if (! voice.playing && voice.crossfadeRemaining == 0 && ! voice.delayedHitPending)
    {
        if (isMuteFading (voice))
            advanceMuteGain (voice, segment.length);
        return;
    }

    const auto src = VoiceSource::fromView (v, segment.sampleRate, segment.stepCount);
    if (! src.hasAudio())
    {
        voice.playing = false;
        voice.delayedHitPending = false;
        if (voice.crossfadeRemaining == 0)
        {
            if (isMuteFading (voice))
                advanceMuteGain (voice, segment.length);
            return;
        }
    }

    VoiceSource old;
    if (voice.crossfadeRemaining > 0 && voice.previousPlaying)
        old = VoiceSource::fromView (voice.previous, segment.sampleRate, segment.stepCount);
    const bool oldFollowsBeat = old.isLoop && segment.hostPlaying;

    const bool followsBeat = src.isLoop && segment.hostPlaying;
    const int32_t delayedStart = src.hasAudio() ? takeDelayedHit (voice, segment.length) : -1;

    const bool muteFading = isMuteFading (voice);
    for (int32_t i = 0; i < segment.length; ++i)
    {
        const float mute = muteFading ? advanceMuteGain (voice) : 1.0f;
        if (i == delayedStart)
        {
            voice.position = 0.0;
            voice.playing = true;
            voice.triggered = false;
            voice.velocityGain = voice.delayedVelocity;
        }

        const bool crossfading = voice.crossfadeRemaining > 0;
        if (! voice.playing && ! crossfading)
            continue;

        const double beat = segment.beatAt (i);
        float outL = 0.0f, outR = 0.0f;
        bool wrote = false;

        // The new side sounds only while it plays; a crossfade never revives it.
        bool newSide = voice.playing && src.hasAudio();
        if (newSide)
        {
            if (followsBeat)
                voice.position = src.loopPosition (beat);
            if (! placeInRegion (voice, src, followsBeat))
            {
                voice.playing = false;
                newSide = false;
            }
        }

        if (newSide)
        {
            if (segment.audible && mute > 0.0f)
            {
                src.read (voice.position, outL, outR);
                const float g = src.regionGain (voice.position, followsBeat) * voice.velocityGain * mute;
                outL *= g;
                outR *= g;
                wrote = true;
            }
        }

        if (crossfading)
        {
            // The crossfade runs on whether or not either side sounds, so it always finishes.
            const float t = GrooveTiming::crossfadeOldGain (voice.crossfadeRemaining);
            outL *= 1.0f - t;
            outR *= 1.0f - t;

            if (old.hasAudio())
            {
                const double q = oldFollowsBeat ? old.loopPosition (beat) : voice.previousPosition;
                if (segment.audible && q >= (double) old.lo && q < (double) old.hi)
                {
                    float oldL, oldR;
                    old.read (q, oldL, oldR);
                    const float g = t * voice.previousGain * old.regionGain (q, oldFollowsBeat);
                    outL += oldL * g;
                    outR += oldR * g;
                    wrote = true;
                }
                if (! oldFollowsBeat)
                    voice.previousPosition += old.step;
            }

            if (--voice.crossfadeRemaining == 0)
            {
                voice.previous.sample.reset();   // the release pool still owns the buffer
                voice.previous.frames = 0;
                voice.previousPlaying = false;
            }
        }

        if (wrote)
        {
            const auto k = (size_t) (segment.start + i);
            left[k] = outL;
            right[k] = outR;
            output.active = true;
            output.energy += segment.stereoOutput ? 0.5 * ((double) outL * outL + (double) outR * outR)
                                                  : (double) outL * outL;
        }

        if (newSide && ! followsBeat)
            voice.position += src.step;
    }
}
