#include "generation/GrooveGenerator.h"

#include "generation/LaneContentHistory.h"
#include "library/SampleCategory.h"
#include "library/LoopTempoRules.h"
#include "library/LoopWarpEngine.h"
#include "library/WaveOverview.h"

namespace
{
// Render settings closer than these to the present ones still count as the same.
constexpr double tuningTolerance = 0.005;
constexpr float swingTolerance = 0.01f;

double laneTuning (const LaneState& lane)
{
    return juce::jlimit (-18.0, 18.0, lane.semitones + lane.autoTranspose);
}
} // namespace

bool GrooveGenerator::loopRenderOutOfDate (const LaneState& lane) const
{
    if (! lane.isLoop || lane.prepared == nullptr)
        return false;
    return std::abs (laneTuning (lane) - lane.renderSemitones) >= tuningTolerance
           || std::abs (lane.renderSwing - grooveSettings.swing()) >= swingTolerance
           || loopNeedsRerender (foldLoopTempo (lane.fileBpm, lane.loopBars, hostBpm.load(), hostTempoKnown.load()).bpm,
                                 hostBpm.load(), hostTempoKnown.load(), lane.renderBpm);
}

void GrooveGenerator::reRenderLoops()
{
    for (int i = 0; i < laneCount; ++i)
    {
        if (sampleLibrary.isAborting())
            return;

        SharedAudioBuffer prepared;
        int32_t serial = 0;
        double tuning = 0.0, fileBpm = 0.0, rate = 44100.0, target = 0.0;
        bool drumLike = false;
        {
            const juce::ScopedLock lock (laneStore.laneLock);
            const auto& lane = laneStore.lanes[(size_t) i];
            if (! loopRenderOutOfDate (lane))
                continue;

            tuning = laneTuning (lane);
            // Warped from the reading nearest the host: double or half time where that is closer.
            fileBpm = foldLoopTempo (lane.fileBpm, lane.loopBars, hostBpm.load(), hostTempoKnown.load()).bpm;
            target = warpTargetBpm (fileBpm, hostBpm.load(), hostTempoKnown.load());

            prepared = lane.prepared;
            serial = lane.renderSerial;
            rate = lane.sampleRate;
            // Warped as a load warps it, so a loop sounds the same whether it was loaded at this
            // tempo or re-rendered for it (a restored project, say).
            drumLike = isDrumLikeLaneType (lane.category < 0 ? i : lane.category);
        }

        const float renderSwing = grooveSettings.swing();
        auto rendered = renderWarpedLoop (*prepared, tuning, fileBpm, target, rate, nullptr, renderSwing, drumLike);
        if (sampleLibrary.isAborting())
            return;   // the render was cut short by the close; nothing of it is used

        const juce::ScopedLock lock (laneStore.laneLock);
        auto& lane = laneStore.lanes[(size_t) i];
        if (lane.renderSerial != serial || lane.prepared != prepared)
        {
            // A new sample arrived meanwhile; the next pass looks at it.
            generationProtocol.askRerender();
            continue;
        }
        if (std::abs (laneTuning (lane) - tuning) > tuningTolerance)
            generationProtocol.askRerender();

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
    generationProtocol.noteCompletedPass();
}
