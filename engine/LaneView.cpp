#include "engine/LaneView.h"

#include "engine/LaneFields.h"
#include "library/LoopTempoRules.h"

LaneView LaneView::fromLane (const LaneState& lane, int laneIndex)
{
    LaneView v;
    forEachLaneField ([&] (const auto& field) {
        if constexpr (std::decay_t<decltype (field)>::viewed)
            field.access (v) = field.access (lane);
    });
    v.sample = lane.playBuffer;
    v.frames = lane.playBuffer != nullptr ? lane.playBuffer->getNumSamples() : 0;
    // A loop warped in double or half time spans twice or half its own bars.
    v.loopBars = playedLoopBars (lane.loopBars, lane.fileBpm, lane.renderBpm);
    // A loop's transpose is already in its render; one-shots are pitched while playing.
    v.pitch = lane.isLoop ? (double) lane.semitones : lane.semitones + lane.autoTranspose;
    v.effectiveCategory = lane.category >= 0 ? lane.category : laneIndex;
    return v;
}
