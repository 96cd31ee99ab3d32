#include "engine/VantrelAudioProcessor.h"

#include "generation/LaneContentHistory.h"
#include "library/LoopTempoRules.h"
#include "library/LoopWarpEngine.h"
#include "library/WaveOverview.h"

namespace
{
double laneTuning (const LaneState& lane)
{
    return juce::jlimit (-18.0, 18.0, lane.semitones + lane.autoTranspose);
}
} // namespace

void VantrelAudioProcessor::reRenderLoops()
{
    for (int i = 0; i < laneCount; ++i)
    {
        if (abortRequested.load())
            return;

        SharedAudioBuffer prepared;
        int32_t serial = 0;
        double tuning = 0.0, fileBpm = 0.0, rate = 44100.0, target = 0.0;
        {
            const juce::ScopedLock lock (laneLock);
            const auto& lane = lanes[(size_t) i];
            if (! lane.isLoop || lane.prepared == nullptr)
                continue;

            tuning = laneTuning (lane);
            target = warpTargetBpm (lane.fileBpm, hostBpm.load(), hostTempoKnown.load());
            const bool upToDate = std::abs (tuning - lane.renderSemitones) < 0.005
                                  && std::abs (lane.renderSwing - swing.load()) < 0.01f
                                  && ! loopNeedsRerender (lane.fileBpm, hostBpm.load(), hostTempoKnown.load(), lane.renderBpm);
            if (upToDate)
                continue;

            prepared = lane.prepared;
            serial = lane.renderSerial;
            fileBpm = lane.fileBpm;
            rate = lane.sampleRate;
        }

        const float renderSwing = swing.load();
        auto rendered = renderWarpedLoop (*prepared, tuning, fileBpm, target, rate, nullptr, renderSwing, false);
        if (abortRequested.load())
            return;   // the render was cut short by the close; nothing of it is used

        const juce::ScopedLock lock (laneLock);
        auto& lane = lanes[(size_t) i];
        if (lane.renderSerial != serial || lane.prepared != prepared)
        {
            // A new sample arrived meanwhile; the next pass looks at it.
            rerenderPending = true;
            continue;
        }
        if (std::abs (laneTuning (lane) - tuning) > 0.005)
            rerenderPending = true;

        const bool hasRender = rendered != nullptr && rendered->getNumSamples() > 0;
        const auto buffer = hasRender ? rendered : prepared;
        // The clip edits follow the new render; a replay that runs out of memory leaves the lane as it was.
        lane.replayEditLog (buffer);
        lane.sourceBuffer = buffer;
        computeWaveOverview (*lane.playBuffer, lane.overviewMin, lane.overviewMax);
        lane.renderSemitones = tuning;
        lane.renderBpm = hasRender ? target : 0.0;
        lane.renderSwing = renderSwing;
        bumpCounter (lane.renderSerial);
        markNewLaneContent (lane);
        publishSnapshot();
    }
    completedRequests.fetch_add (1);
}
