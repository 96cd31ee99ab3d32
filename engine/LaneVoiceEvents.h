#pragma once

#include "engine/LaneView.h"

#include <algorithm>

/** What happens to one lane's voice at the renderer's decision points (audio thread only). */
namespace LaneVoiceEvents
{
/** The view a voice plays: the old content while new content waits for its switch, and the
    content it switched to last while newer content waits for that switch's crossfade to end. */
inline const LaneView& soundingView (const LaneVoice& voice, const LaneView& snapshotView) noexcept
{
    if (voice.previousActive)
        return voice.previous;
    return voice.contentWaiting ? voice.current : snapshotView;
}

inline bool hasAudio (const LaneView& view) noexcept
{
    return view.sample != nullptr && view.frames > 0 && view.sample->getNumChannels() > 0
        && view.sample->getNumSamples() > 0;
}

/** New content waits for its switch and there is no old content to play meanwhile. */
inline bool waitsWithoutOldContent (const LaneVoice& voice) noexcept
{
    return voice.switchPending && ! voice.previousActive;
}

/** New content that arrived during a crossfade keeps what sounds as its old content once the
    crossfade has ended; until then the switch to it waits. */
void settleWaitingContent (LaneVoice& voice, const LaneView& view);

/** The voice may switch to new content at this sync point. */
inline bool readyToSwitch (const LaneVoice& voice) noexcept
{
    return voice.switchPending && ! voice.contentWaiting;
}

/** Reacts to the change counters of the lane's newest view, in their fixed order. */
void applyChangeCounters (LaneVoice& voice, const LaneView& view);

/** Silences the voice and forgets any hit it was about to play. */
void stop (LaneVoice& voice) noexcept;

/** Transport start or host jump: a free one-shot plays from its start. */
void restartForTransportStart (LaneVoice& voice, const LaneView& view) noexcept;

/** Host stopped: nothing sounds, pending switches are dropped so new content is taken at once. */
void silenceForTransportStop (LaneVoice& voice) noexcept;

/** A lane was asked to regenerate: fade it out and keep it silent. */
void beginPendingFade (LaneVoice& voice) noexcept;

/** The request is finished: a lane still waiting for its new content stays silent until the
    switch; any other lane comes back up. */
void endPendingFade (LaneVoice& voice) noexcept;

/** Takes over the newest view at a sync point, crossfading from the old content if any.
    requestDone: the generation request that silenced the lane has finished. */
void switchToNewContent (LaneVoice& voice, const LaneView& view, bool requestDone);

/** The lane's part of a step: the view, pattern step, tempo and rate it is played with. */
struct StepContext
{
    int32_t patternStep = 0;
    double bpm = 120.0;
    double sampleRate = 44100.0;
    bool audible = true;   // mute and solo allow the lane
};

/** Applies one sequencer step to a voice playing the given view. */
void applyStep (LaneVoice& voice, const LaneView& view, const StepContext& step) noexcept;

/** Gain of the pending-generation fade after the given number of samples; the fade moves with
    time, whether or not the voice sounds, so a hit after the request stays silent too. */
inline float advanceMuteGain (LaneVoice& voice, int32_t samples = 1) noexcept
{
    const float change = (float) samples / 192.0f;
    if (voice.muteFade)
        voice.muteGain = std::max (voice.muteGain - change, 0.0f);
    else if (voice.muteRecovering)
    {
        voice.muteGain = std::min (voice.muteGain + change, 1.0f);
        voice.muteRecovering = voice.muteGain < 1.0f;
    }
    return voice.muteGain;
}

inline bool isMuteFading (const LaneVoice& voice) noexcept
{
    return voice.muteFade || voice.muteRecovering;
}
} // namespace LaneVoiceEvents
