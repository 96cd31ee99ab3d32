#include "engine/VantrelAudioProcessor.h"

#include "generation/LaneContentHistory.h"
#include "library/LoopTempoRules.h"

void VantrelAudioProcessor::assignPreparedSample (int lane, SharedPreparedSample sample, SharedAudioBuffer rendered,
                                                  double renderSemitones, double renderBpm)
{
    if (! isValidLane (lane) || sample == nullptr)
        return;
    auto& state = lanes[(size_t) lane];
    const auto newBuffer = rendered != nullptr ? rendered : sample->buffer;

    if (state.playBuffer != nullptr && state.playBuffer->getNumSamples() > 1 && state.playBuffer != newBuffer)
        pushLaneContentHistory (state);

    bumpCounter (state.restartCounter);
    state.playBuffer = newBuffer;
    state.sourceBuffer = newBuffer;
    state.prepared = sample->isLoop ? sample->buffer : SharedAudioBuffer();

    state.renderSemitones = rendered != nullptr ? renderSemitones : 0.0;
    state.renderBpm = rendered != nullptr ? renderBpm : 0.0;
    state.renderSwing = swing.load();
    bumpCounter (state.renderSerial);

    state.keyKnown = sample->keyValid;
    state.centsKnown = sample->keyIsRootNote;
    state.detectedRoot = sample->keyPitchClass;
    state.detectedMinor = sample->keyMinor;
    state.detectedCents = sample->keyCents;

    clearLaneEditState (state);

    state.overviewMin = sample->overviewMin;
    state.overviewMax = sample->overviewMax;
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

    updateLaneAutoTranspose (lane);

    if (loopRenderOutdated (lane))
        rerenderPending = true;
}

bool VantrelAudioProcessor::loopRenderOutdated (int lane) const
{
    const auto& state = lanes[(size_t) lane];
    return state.isLoop
           && (std::abs (state.renderSemitones - (state.semitones + state.autoTranspose)) > 0.005
               || std::abs (state.renderSwing - swing.load()) > 0.01f
               || loopNeedsRerender (state.fileBpm, hostBpm.load(), hostTempoKnown.load(), state.renderBpm));
}
