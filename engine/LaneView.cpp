#include "engine/LaneView.h"

#include "library/LoopTempoRules.h"

LaneView LaneView::fromLane (const LaneState& lane, int laneIndex)
{
    LaneView v;
    v.sample = lane.playBuffer;
    v.frames = lane.playBuffer != nullptr ? lane.playBuffer->getNumSamples() : 0;
    v.sampleRate = lane.sampleRate;
    v.fadeIn = lane.fadeIn;
    v.fadeOut = lane.fadeOut;
    v.trimStart = lane.trimStart;
    v.trimEnd = lane.trimEnd;
    v.isLoop = lane.isLoop;
    v.repeatEnabled = lane.repeatEnabled;
    v.sequencerEnabled = lane.sequencerEnabled;
    v.playbackEnabled = lane.playbackEnabled;
    v.mute = lane.mute;
    v.solo = lane.solo;
    v.repeatCycleBeats = lane.repeatCycleBeats;
    // A loop warped in double or half time spans twice or half its own bars.
    v.loopBars = playedLoopBars (lane.loopBars, lane.fileBpm, lane.renderBpm);
    v.patternLength = lane.patternLength;
    v.semitones = lane.semitones;
    // A loop's transpose is already in its render; one-shots are pitched while playing.
    v.pitch = lane.isLoop ? (double) lane.semitones : lane.semitones + lane.autoTranspose;
    v.eqOn = lane.eqOn;
    v.eqBands = lane.eqBands;
    v.eqCounter = lane.eqCounter;
    v.eqOutDb = lane.eqOutDb;
    v.eqAdaptiveQ = lane.eqAdaptiveQ;
    v.fxSlots = lane.fxSlots;
    v.transientShaper = lane.transientShaper;
    v.shaperCounter = lane.shaperCounter;
    v.volume = lane.volume;
    v.pan = lane.pan;
    v.effectiveCategory = lane.category >= 0 ? lane.category : laneIndex;
    v.steps = lane.steps;
    v.stepVel = lane.stepVel;
    v.stepDelay = lane.stepDelay;
    v.pump = lane.pump;
    v.restartCounter = lane.restartCounter;
    v.switchCounter = lane.switchCounter;
    v.triggerCounter = lane.triggerCounter;
    v.trimCounter = lane.trimCounter;
    v.sampleCounter = lane.sampleCounter;
    v.switchAtBoundary = lane.switchAtBoundary;
    return v;
}
