#include "generation/GrooveGenerator.h"

#include "generation/LaneContentHistory.h"
#include "library/WaveOverview.h"

void GrooveGenerator::assignPreparedSample (int lane, SharedPreparedSample sample, SharedAudioBuffer rendered,
                                                  const LoopRenderFacts& renderedWith)
{
    if (! isValidLane (lane) || sample == nullptr)
        return;
    auto& state = laneStore.lanes[(size_t) lane];
    const auto newBuffer = rendered != nullptr ? rendered : sample->buffer;

    if (state.playBuffer != nullptr && state.playBuffer->getNumSamples() > 1 && state.playBuffer != newBuffer)
    {
        pushLaneContentHistory (state);
        trimContentHistories (laneStore.lanes.data(), laneStore.lanes.size(), MemoryBudget::instanceContentUndoBytes);
    }

    bumpCounter (state.restartCounter);
    state.playBuffer = newBuffer;
    state.sourceBuffer = newBuffer;
    state.prepared = sample->isLoop ? sample->buffer : SharedAudioBuffer();

    // What the render was really made with, so that settings that moved while it was made (or
    // that a generation undo restores afterwards) show it as out of date.
    state.renderSemitones = rendered != nullptr ? renderedWith.semitones : 0.0;
    state.renderBpm = rendered != nullptr ? renderedWith.bpm : 0.0;
    state.renderSwing = rendered != nullptr ? renderedWith.swing : grooveSettings.swing();
    bumpCounter (state.renderSerial);

    state.keyKnown = sample->keyValid;
    state.centsKnown = sample->keyIsRootNote;
    state.detectedRoot = sample->keyPitchClass;
    state.detectedMinor = sample->keyMinor;
    state.detectedCents = sample->keyCents;

    clearLaneEditState (state);

    // The lane draws what it plays: a warped render has its own overview; the prepared one only
    // fits when the lane plays the prepared buffer itself.
    if (newBuffer == sample->buffer)
    {
        state.overviewMin = sample->overviewMin;
        state.overviewMax = sample->overviewMax;
    }
    else if (newBuffer != nullptr)
    {
        computeWaveOverview (*newBuffer, state.overviewMin, state.overviewMax);
    }
    else
    {
        state.overviewMin.fill (0.0f);
        state.overviewMax.fill (0.0f);
    }
    if (! state.volumeTouched)
        state.volume = defaultLaneVolume (lane);

    state.sampleRate = sample->sampleRate;
    state.isLoop = sample->isLoop;
    state.loopBars = sample->bars;
    state.fileBpm = sample->bpm;
    state.trimStart = 0.0f;
    state.trimEnd = 1.0f;
    state.name = sample->fileName;
    state.samplePath = sample->file.getFullPathName();
    state.preparedCategory = sample->role.category;
    state.preparedSubtype = sample->role.subtype;

    laneStore.updateLaneAutoTranspose (lane);

    if (loopRenderOutOfDate (state))
        generationProtocol.askRerender();
}
