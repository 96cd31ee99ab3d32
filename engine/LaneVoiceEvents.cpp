#include "engine/LaneVoiceEvents.h"

#include "engine/GrooveTiming.h"

namespace LaneVoiceEvents
{
namespace
{
void cancelDelayedHit (LaneVoice& voice) noexcept
{
    voice.delaySamples = 0;
    voice.delayedHitPending = false;
}

bool playsFreeOneShot (const LaneView& view) noexcept
{
    return ! view.sequencerEnabled && ! view.isLoop && view.playbackEnabled && hasAudio (view);
}

// New content is coming: what sounds now becomes the old content, which plays on until the
// switch and is then crossfaded out. While an earlier crossfade still runs, its mix is what
// sounds, so the new content waits for it to end rather than cut the fading sound off.
void keepOldContent (LaneVoice& voice, const LaneView& view)
{
    if (voice.crossfadeRemaining > 0)
    {
        voice.contentWaiting = true;
        return;
    }
    voice.contentWaiting = false;
    voice.previous = voice.current;
    voice.previousPosition = voice.position;
    voice.previousPlaying = voice.playing;
    voice.previousActive = hasAudio (voice.previous) && view.playbackEnabled;
}
} // namespace

void settleWaitingContent (LaneVoice& voice, const LaneView& view)
{
    if (voice.contentWaiting && ! voice.previousActive)
        keepOldContent (voice, view);
}

void stop (LaneVoice& voice) noexcept
{
    voice.crossfadeRemaining = 0;
    voice.contentWaiting = false;
    cancelDelayedHit (voice);
    voice.playing = false;
    voice.position = 0.0;
    voice.previousActive = false;
}

void applyChangeCounters (LaneVoice& voice, const LaneView& view)
{
    const bool sampleChanged = view.sampleCounter != voice.lastSampleCounter;
    if ((sampleChanged || voice.contentWaiting) && ! voice.previousActive)
        keepOldContent (voice, view);

    if (view.restartCounter != voice.lastRestartCounter && ! sampleChanged)
        stop (voice);

    if (! voice.previousActive && voice.crossfadeRemaining == 0)
        voice.current = view;

    if (view.switchCounter != voice.lastSwitchCounter)
        voice.switchPending = view.switchAtBoundary;

    if (view.trimCounter != voice.lastTrimCounter && hasAudio (view))
    {
        const float start = view.trimStart * (float) view.frames;
        const float end = view.trimEnd * (float) view.frames;
        if (voice.position < start || voice.position >= end)
            voice.position = start;
    }

    if (view.triggerCounter != voice.lastTriggerCounter && hasAudio (view))
    {
        voice.position = 0.0;
        voice.playing = true;
        voice.triggered = true;
        voice.velocityGain = 1.0f;
        cancelDelayedHit (voice);
    }

    voice.lastSampleCounter = view.sampleCounter;
    voice.lastRestartCounter = view.restartCounter;
    voice.lastSwitchCounter = view.switchCounter;
    voice.lastTrimCounter = view.trimCounter;
    voice.lastTriggerCounter = view.triggerCounter;
}

void restartForTransportStart (LaneVoice& voice, const LaneView& view) noexcept
{
    voice.position = 0.0;
    voice.playing = ! voice.switchPending && playsFreeOneShot (view);
}

void silenceForTransportStop (LaneVoice& voice) noexcept
{
    voice.playing = false;
    voice.switchPending = false;
    voice.previousActive = false;
    voice.crossfadeRemaining = 0;
    voice.contentWaiting = false;
    cancelDelayedHit (voice);
    voice.position = 0.0;
}

void beginPendingFade (LaneVoice& voice) noexcept
{
    // A lane already fading (or coming back) keeps its level, so a second request never
    // brings it back up in between.
    voice.muteFade = true;
    voice.muteRecovering = false;
}

void endPendingFade (LaneVoice& voice) noexcept
{
    if (! voice.muteFade || voice.switchPending)
        return;
    voice.muteFade = false;
    voice.muteRecovering = voice.muteGain < 1.0f;
}

void switchToNewContent (LaneVoice& voice, const LaneView& view, bool requestDone)
{
    const bool silenced = voice.muteFade || voice.muteRecovering;
    const bool crossfades = voice.previousActive;

    voice.switchPending = false;
    if (crossfades)
    {
        voice.previousPosition = voice.position;
        voice.previousPlaying = voice.playing;
        voice.previousGain = voice.velocityGain * (silenced ? voice.muteGain : 1.0f);
        voice.crossfadeRemaining = GrooveTiming::crossfadeSamples;
        voice.previousActive = false;
    }

    voice.current = view;
    voice.position = 0.0;
    voice.playing = view.playbackEnabled && ! view.sequencerEnabled && hasAudio (view);
    voice.velocityGain = 1.0f;
    cancelDelayedHit (voice);
    voice.triggered = false;

    if (voice.muteFade && requestDone)
    {
        // The new content is what the silence waited for: the crossfade brings it in, or
        // without old content the fade runs back up from silence.
        voice.muteFade = false;
        voice.muteRecovering = ! crossfades && voice.muteGain < 1.0f;
        if (crossfades)
            voice.muteGain = 1.0f;
    }
}

void applyStep (LaneVoice& voice, const LaneView& view, const StepContext& step) noexcept
{
    if (view.sequencerEnabled && view.isLoop)
        voice.playing = false;

    if (! hasAudio (view))
        return;

    const auto p = (size_t) step.patternStep;
    if (! view.playbackEnabled || waitsWithoutOldContent (voice) || ! view.sequencerEnabled
        || ! step.audible || view.steps[p] == 0)
        return;

    voice.triggered = false;
    if (view.isLoop)
    {
        // The position keeps following the beat; the step only lets the loop sound.
        voice.playing = true;
        voice.velocityGain = 1.0f;
        cancelDelayedHit (voice);
        return;
    }

    const float velocity = GrooveTiming::stepVelocityGain (view.stepVel[p]);
    const int32_t delay = GrooveTiming::stepDelaySamples (view.stepDelay[p], step.bpm, step.sampleRate);
    if (delay > 0)
    {
        voice.delaySamples = delay;
        voice.delayedVelocity = velocity;
        voice.delayedHitPending = true;
        return;
    }

    voice.position = 0.0;
    voice.playing = true;
    voice.velocityGain = velocity;
    cancelDelayedHit (voice);
}
} // namespace LaneVoiceEvents
