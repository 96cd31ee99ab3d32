/*
 * Turns a lane's voice state into samples for one segment of a block. Starts that depend on the
 * beat are settled first, then the sounding view becomes a source, and a loop over the samples
 * mixes it with the old content while a crossfade runs. A loop under a playing host takes its read
 * position from the beat, while other sounds step theirs along. The voice carries positions, fades
 * and pending hits between calls, so a lane's segments have to be rendered in time order.
 */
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

    // A sequenced loop is left out because applyStep decides when it sounds.
    if (v.isLoop && ! v.sequencerEnabled && v.playbackEnabled)
    {
        voice.playing = true;
        voice.velocityGain = 1.0f;
    }

    if (v.repeatEnabled && ! v.isLoop && ! v.sequencerEnabled && v.playbackEnabled && hasAudio (v)
        && GrooveTiming::repeatRestartsAt (segment.beatAt (0), v.repeatCycleBeats, segment.bps))
    {
        // Position 0 may lie before the trimmed region; placeInRegion then moves it up to the
        // region's start.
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
    // With 100 samples to wait and segments of 64, the first call leaves 36 and returns -1, and
    // the second returns 36.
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

// Moves a read position into the region; false when a one-shot has run out.
bool placeInRegion (double& position, const VoiceSource& src, bool followsBeat) noexcept
{
    // A loop on the beat goes back to the region's start. With the host stopped followsBeat is
    // false, so a loop ends here just like a one-shot.
    if (position >= (double) src.hi)
    {
        if (! followsBeat)
            return false;
        position = src.lo;
    }
    if (position < (double) src.lo)
        position = src.lo;
    return true;
}
} // namespace

void renderVoiceSegment (LaneVoice& voice, const LaneView& snapshotView, const SegmentContext& segment,
                         float* left, float* right, LaneVoiceOutput& output) noexcept
{
    const LaneView& v = soundingView (voice, snapshotView);
    startSegment (voice, v, segment);

    // A pending delayed hit keeps a silent voice going, because its countdown runs in
    // takeDelayedHit further down.
    if (! voice.playing && voice.crossfadeRemaining == 0 && ! voice.delayedHitPending)
    {
        // The fade catches up on the whole segment at once: 96 skipped samples move the gain by 96
        // / 192 = 0.5.
        if (isMuteFading (voice))
            advanceMuteGain (voice, segment.length);
        return;
    }

    const auto src = VoiceSource::fromView (v, segment.sampleRate, segment.stepCount);
    if (! src.hasAudio())
    {
        // Without audio the pending hit is dropped, but a running crossfade still has to play the
        // old content out.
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

    BeatCursor cursor;
    if (followsBeat)
        cursor.start (src, segment.beatAt (0));

    // Kept in locals through the loop: the output stores could otherwise alias them.
    double position = voice.position;
    bool playing = voice.playing;
    float velocity = voice.velocityGain;
    double energy = 0.0;
    bool active = false;

    // Reading this once is enough: if a recovery completes midway, advanceMuteGain goes on
    // returning 1.
    const bool muteFading = isMuteFading (voice);
    for (int32_t i = 0; i < segment.length; ++i)
    {
        // Fade and beat cursor move before the skip of silent samples below, so both stay in time
        // while nothing sounds.
        const float mute = muteFading ? advanceMuteGain (voice) : 1.0f;
        if (followsBeat && i > 0)
            cursor.advance (src, segment.bps);
        if (i == delayedStart)
        {
            position = 0.0;
            playing = true;
            voice.triggered = false;
            velocity = voice.delayedVelocity;
        }

        const bool crossfading = voice.crossfadeRemaining > 0;
        if (! playing && ! crossfading)
            continue;

        float outL = 0.0f, outR = 0.0f;
        bool wrote = false;

        // The new side sounds only while it plays; a crossfade never revives it.
        bool newSide = playing && src.hasAudio();
        if (newSide)
        {
            if (followsBeat)
                position = src.positionInRegion (cursor.regionBeat);
            if (! placeInRegion (position, src, followsBeat))
            {
                playing = false;
                newSide = false;
            }
        }

        // A muted lane skips only the reading; its position still moves on, so the sound continues
        // in time once unmuted.
        if (newSide && segment.audible && mute > 0.0f)
        {
            src.read (position, outL, outR);
            const float g = src.regionGain (position, followsBeat) * velocity * mute;
            outL *= g;
            outR *= g;
            wrote = true;
        }

        if (crossfading)
        {
            // The crossfade runs on whether or not either side sounds, so it always finishes.
            const float t = GrooveTiming::crossfadeOldGain (voice.crossfadeRemaining);
            outL *= 1.0f - t;
            outR *= 1.0f - t;

            if (old.hasAudio())
            {
                // An old one-shot steps its own position on even when unheard, and falls silent
                // past its region instead of wrapping.
                const double q = oldFollowsBeat ? old.loopPosition (segment.beatAt (i)) : voice.previousPosition;
                if (segment.audible && q >= (double) old.lo && q < (double) old.hi)
                {
                    float oldL, oldR;
                    old.read (q, oldL, oldR);
                    // The current mute gain does not touch the old side, whose level was captured
                    // in previousGain at the switch.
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

        // Samples are assigned, not added, and one that neither side wrote keeps what the channel
        // held before.
        if (wrote)
        {
            const auto k = (size_t) (segment.start + i);
            left[k] = outL;
            right[k] = outR;
            active = true;
            // Averaging the channels keeps the mono scale: 0.5 on both sides gives 0.25, as a
            // single channel at 0.5 does.
            energy += segment.stereoOutput ? 0.5 * ((double) outL * outL + (double) outR * outR) : (double) outL * outL;
        }

        if (newSide && ! followsBeat)
            position += src.step;
    }

    voice.position = position;
    voice.playing = playing;
    voice.velocityGain = velocity;
    output.active = output.active || active;
    output.energy += energy;
}
