// A lane draws the audio it plays: its overview is always the one of its played buffer, and an
// edit of what is drawn changes exactly that audio.

#include "generation/DemoPackProcessor.h"
#include "support/DrumLoopFixtures.h"
#include "engine/EditOp.h"
#include "library/WaveOverview.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The lanes whose overview is not the one of the buffer they play. */
std::vector<int> lanesDrawingOtherAudio (GenerationProbe& processor)
{
    std::vector<int> wrong;
    for (int i = 0; i < laneCount; ++i)
    {
        const auto lane = processor.laneCopy (i);
        WaveOverviewColumns min {}, max {};
        if (lane.playBuffer != nullptr)
            computeWaveOverview (*lane.playBuffer, min, max);
        if (min != lane.overviewMin || max != lane.overviewMax)
            wrong.push_back (i);
    }
    return wrong;
}

/** The first loop lane that plays a render of its loop rather than the prepared file. */
int renderedLoopLane (GeneratingProcessor& processor, int after = -1)
{
    for (int i = after + 1; i < laneCount; ++i)
    {
        const auto lane = processor.laneCopy (i);
        if (lane.isLoop && lane.prepared != nullptr && lane.playBuffer != lane.prepared)
            return i;
    }
    return -1;
}

/** Runs one pass of the loop re-render and waits until the worker is idle again. */
bool reRenderNow (GeneratingProcessor& processor)
{
    const auto passes = processor.generationProtocol.completedPasses();
    processor.requestReRender();
    return waitUntil ([&] { return processor.generationProtocol.completedPasses() > passes; }) && processor.waitUntilIdle();
}
} // namespace

TEST (LaneOverview, isThePlayedBuffersOverviewAfterEveryChangeOfIt)
{
    GeneratingProcessor processor (5);
    ASSERT_TRUE (processor.indexed);
    processor.hostBpm = 118.0;   // the renders differ in length and timing from the prepared files
    int lane = -1;

    struct Step
    {
        const char* name;
        std::function<bool()> run;
    };
    const Step steps[] = {
        { "GENERATE ALL", [&] { return processor.run (-1) && (lane = renderedLoopLane (processor)) >= 0; } },
        { "GENERATE ALL from pre-loaded picks", [&] {
              return processor.run (-1) && preRenderedOfLastRun() > 0 && (lane = renderedLoopLane (processor)) >= 0;
          } },
        { "GENERATE on one lane", [&] { return processor.run (lane); } },
        { "a lane's previous content back", [&] { return processor.undoClipEdit (lane, false); } },
        { "a clip edit", [&] { return processor.editClip (lane, clipReverse, 0.98f, 1.0f, 0.0f); } },
        { "FLIP", [&] { return processor.flipLane (lane); } },
        { "re-warp after a tempo change", [&] { processor.hostBpm = 131.0; return reRenderNow (processor); } },
        { "re-warp after a swing change", [&] {
              processor.grooveSettings.setSwingUser (true);
              processor.grooveSettings.setSwing (0.45f);
              return reRenderNow (processor);
          } },
        { "clip undo", [&] { return processor.undoClipEdit (lane, false); } },
        { "clip redo", [&] { return processor.undoClipEdit (lane, true); } },
        { "generation undo", [&] { return processor.run (-3); } },
        { "generation redo", [&] { return processor.run (-4); } },
        { "a lane dropped on another", [&] { return processor.copyLaneContent (lane, renderedLoopLane (processor, lane)); } },
        { "a file dropped on a lane", [&] {
              return processor.loadLaneSample (2, demoPack().getChildFile ("Loops/Drums/DP_124_Hat_Loop_01.wav"));
          } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        ASSERT_TRUE (step.run());
        ASSERT_TRUE (processor.waitUntilIdle());
        EXPECT_EQ (lanesDrawingOtherAudio (processor), std::vector<int> {});
    }

    SCOPED_TRACE ("state restore");
    GeneratingProcessor restored (6);
    restored.hostBpm = processor.hostBpm.load();
    const auto state = savedState (processor);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (restored.waitForRequests() && restored.waitUntilIdle());
    EXPECT_GE (renderedLoopLane (restored), 0);
    EXPECT_EQ (lanesDrawingOtherAudio (restored), std::vector<int> {});
}

namespace
{
/** Column ranges [first, last] where the drawn waveform reaches 30 % of its peak: the hits a
    user sees. */
std::vector<std::pair<int, int>> drawnHits (const LaneWaveform& w)
{
    float peak = 0.0f;
    for (int i = 0; i < overviewColumns; ++i)
        peak = std::max ({ peak, w.overviewMax[(size_t) i], -w.overviewMin[(size_t) i] });

    std::vector<std::pair<int, int>> hits;
    for (int i = 0; i < overviewColumns; ++i)
    {
        const bool loud = std::max (w.overviewMax[(size_t) i], -w.overviewMin[(size_t) i]) >= 0.3f * peak;
        if (! loud)
            continue;
        if (! hits.empty() && hits.back().second >= i - 2)
            hits.back().second = i;
        else
            hits.emplace_back (i, i);
    }
    return hits;
}

/** Onset times (seconds) of the lane's first loop pass, rendered as the user hears it. */
std::vector<double> renderedOnsets (VantrelAudioProcessor& processor, int lane, int loopLength)
{
    juce::AudioBuffer<float> out;
    if (! processor.renderOffline (lane, true, out, nullptr, nullptr))
        return {};
    return drumloops::loopOnsets (out, 0.25, loopLength);
}
} // namespace

TEST (LaneOverview, deletingADrawnHitSilencesThatHitAndLeavesItsNeighbours)
{
    using namespace drumloops;
    // Tight hats on the off sixteenths of a 124 BPM loop, played slower and swung: the render
    // moves every hit against the file, by the tempo and by the swing.
    const auto file = writeKitLoop ("KT_124_HH_Loop_Tight.wav",
                                    oneBarLoop (124.0, onSixteenths ({ 1, 3, 5, 7, 9, 11, 13, 15 }, Sound::closedHat)));
    GenerationProbe processor;
    processor.hostBpm = 96.0;
    processor.hostTempoKnown = true;
    processor.grooveSettings.setSwing (0.6f);
    constexpr int lane = 2;
    ASSERT_TRUE (processor.loadLaneSample (lane, file));
    const int loopLength = processor.laneCopy (lane).playBuffer->getNumSamples();
    const double loopSec = loopLength / rate;

    const auto hits = drawnHits (processor.getLaneWaveform (lane));
    ASSERT_EQ (hits.size(), 8u);
    const auto [first, last] = hits[2];
    const float selStart = (float) (first - 1) / (float) overviewColumns;
    const float selEnd = (float) (last + 2) / (float) overviewColumns;

    const auto before = renderedOnsets (processor, lane, loopLength);
    const auto inSelection = [&] (double t) { return t >= selStart * loopSec && t < selEnd * loopSec; };
    ASSERT_EQ (std::count_if (before.begin(), before.end(), inSelection), 1) << "the drawn hit is the one that plays";

    ASSERT_TRUE (processor.editClip (lane, clipDelete, selStart, selEnd, 0.0f));
    const auto after = renderedOnsets (processor, lane, loopLength);
    EXPECT_EQ (std::count_if (after.begin(), after.end(), inSelection), 0);
    EXPECT_EQ (after.size(), before.size() - 1);
    for (const double t : before)
    {
        if (! inSelection (t))
        {
            EXPECT_LE (cyclicDistance (t, after, loopSec) * 1000.0, 1.0) << "the hit at " << t << " s stays";
        }
    }
}
