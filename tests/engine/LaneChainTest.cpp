/*
 * Renders lanes through a test processor in blocks and compares the output samples with the
 * meters, play positions and scope data the processor publishes. Most cases install a known loop,
 * render long enough to settle, then read the last sample and the atomics; some change a gain,
 * mute, solo or host parameter between two renders. The last two cases need no processor: they
 * call the tail length calculation and the effect chain directly. Signals are constants, ramps or
 * sines, so the expected values can be worked out by hand.
 */
#include "RenderHarness.h"
#include "engine/LaneFxChain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate48 = 48000.0;
} // namespace

TEST (LaneChain, metersFollowTheLaneAndTheMasterGain)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // A constant 0.5 makes level, RMS and peak the same number, so one expected value of 1.0
    // serves for the lane meters.
    installDcLoop (p, 6, 0.5f);
    p.grooveSettings.setMasterGain (2.0f);
    run.samples (4096, 512);

    auto& m = p.meters;
    EXPECT_FLOAT_EQ (run.left.back(), 1.0f);
    EXPECT_FLOAT_EQ (m.laneLevel[6].load(), 1.0f);   // 0.5 x 2, at most 1
    EXPECT_FLOAT_EQ (m.laneRms[6].load(), 1.0f);
    EXPECT_FLOAT_EQ (m.lanePeak[6].load(), 1.0f);
    EXPECT_FLOAT_EQ (m.peakHold[6].load(), 1.0f);
    EXPECT_FLOAT_EQ (m.peakHold[laneCount].load(), 1.0f);
    EXPECT_FLOAT_EQ (m.outputPeak[0].load(), 1.0f);
    EXPECT_GT (m.outputRms[1].load(), 0.0f);
    EXPECT_EQ (m.laneLevel[0].load(), 0.0f);
    // The position belongs to the last sample rendered, index 4095 of the 4096, as a fraction of
    // 96000. A lane with nothing playing reports -1.
    EXPECT_FLOAT_EQ (p.playPosition[6].load(), (float) (4095.0 / 96000.0));
    EXPECT_FLOAT_EQ (p.playPosition[0].load(), -1.0f);

    p.grooveSettings.setMasterGain (0.0f);
    // Both still hold 1.0 from the first render, so they are cleared by hand; a value above zero
    // afterwards could only come from the blocks rendered at zero gain.
    m.lanePeak[6].store (0.0f);
    m.peakHold[6].store (0.0f);
    run.left.clear();
    run.samples (1024, 512);
    for (float s : run.left)
        ASSERT_EQ (s, 0.0f);
    EXPECT_EQ (m.laneLevel[6].load(), 0.0f);
    EXPECT_EQ (m.laneRms[6].load(), 0.0f);
    EXPECT_EQ (m.lanePeak[6].load(), 0.0f);
    EXPECT_EQ (m.peakHold[6].load(), 0.0f);
}

TEST (LaneChain, mutedLaneShowsNoLevelAndHoldsNoPeak)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installDcLoop (p, 7, 0.5f, [] (LaneState& l) { l.mute = true; });
    // If the mute failed, the output would read 0.75 instead of 0.25.
    installDcLoop (p, 8, 0.25f);
    run.samples (2048, 512);
    EXPECT_EQ (p.meters.laneLevel[7].load(), 0.0f);
    EXPECT_EQ (p.meters.peakHold[7].load(), 0.0f);
    EXPECT_FLOAT_EQ (run.left.back(), 0.25f);

    p.changeLane (8, [] (LaneState& l) { l.solo = true; });
    p.changeLane (7, [] (LaneState& l) { l.mute = false; });
    run.samples (512, 512);
    EXPECT_EQ (p.meters.laneLevel[7].load(), 0.0f);   // another lane is solo
    EXPECT_FLOAT_EQ (run.left.back(), 0.25f);
}

TEST (LaneChain, monoOutputSumsOnlyTheLeftChannelsAndMetersItTwice)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // Folding the right channel into mono would bring in this lane's 0.5. The other lane, half
    // left, keeps its full 0.25 on the left side, so the sum must be exactly 0.25.
    installDcLoop (p, 5, 0.5f, [] (LaneState& l) { l.pan = 1.0f; });   // right only
    installDcLoop (p, 6, 0.25f, [] (LaneState& l) { l.pan = -0.5f; });
    for (int b = 0; b < 8; ++b)
        run.block (512, 1);

    EXPECT_FLOAT_EQ (run.left.back(), 0.25f);
    EXPECT_FLOAT_EQ (p.meters.outputRms[0].load(), p.meters.outputRms[1].load());
    EXPECT_FLOAT_EQ (p.meters.outputPeak[1].load(), 0.25f);
}

TEST (LaneChain, scopeRingsHoldTheLastSamplesOldestFirst)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // The rising ramp gives each sample its own value. The scope holds the mean of both channels,
    // half of the left here, and its steps of about 5.2e-6 exceed the tolerance of 1e-6, so a
    // shift by one sample would fail.
    installSample (p, 2, makeSample (96000, 2, rate48, true, [] (int c, int i) {
        return c == 0 ? (float) i / 96000.0f : 0.0f;
    }));
    run.samples (3000, 512);

    std::vector<float> scope ((size_t) EngineMeters::scopeLength, -7.0f);
    ASSERT_TRUE (p.copyLaneScope (2, scope.data()));
    for (int i = 0; i < EngineMeters::scopeLength; ++i)
        ASSERT_NEAR (scope[(size_t) i], run.left[(size_t) (3000 - EngineMeters::scopeLength + i)] * 0.5f, 1.0e-6f);

    // A lane out of range or a null destination must return false and leave the caller's buffer as
    // it was.
    std::vector<float> untouched ((size_t) EngineMeters::scopeLength, -7.0f);
    EXPECT_FALSE (p.copyLaneScope (9, untouched.data()));
    EXPECT_FALSE (p.copyLaneScope (-1, untouched.data()));
    EXPECT_FALSE (p.copyLaneScope (0, nullptr));
    EXPECT_EQ (untouched.front(), -7.0f);
    EXPECT_EQ (untouched.back(), -7.0f);
}

TEST (LaneChain, stereoHostParameterActsInTheNextBlockWithoutANewSnapshot)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // With 0.4 left and 0 right the mid is 0.2. At MIX 50 half of the dry signal meets half of the
    // mid: 0.2 + 0.1 = 0.3 on the left and 0 + 0.1 = 0.1 on the right.
    installSample (p, 3, makeSample (96000, 2, rate48, true, [] (int c, int) { return c == 0 ? 0.4f : 0.0f; }));
    p.getStereoParameter (3, 0)->setValueNotifyingHost (1.0f);   // on
    p.getStereoParameter (3, 7)->setValueNotifyingHost (0.0f);   // OPEN 0: the mid on both sides
    run.samples (4096, 512);
    EXPECT_NEAR (run.left.back(), 0.2f, 1.0e-5f);
    EXPECT_NEAR (run.right.back(), 0.2f, 1.0e-5f);

    // Taken after the first settings, so the comparison at the end covers the MIX change alone.
    const auto* snapshot = p.getPublishedSnapshot();
    p.getStereoParameter (3, 5)->setValueNotifyingHost (0.5f);   // MIX 50
    run.samples (512, 512);
    EXPECT_GT (run.left.back(), 0.25f) << "the first block after the change already moves";
    run.samples (8192, 512);
    EXPECT_NEAR (run.left.back(), 0.3f, 1.0e-4f);
    EXPECT_NEAR (run.right.back(), 0.1f, 1.0e-4f);
    EXPECT_EQ (p.getPublishedSnapshot(), snapshot);
}

TEST (LaneChain, stereoMetersReportAnInvertedChannelAndItsRepair)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // The right channel is the exact negative of the left, so the mono sum is zero and has no
    // finite level; the -24 expected below is the bottom of that meter.
    installSample (p, 4, makeSample (96000, 2, rate48, true, [] (int c, int i) {
        const auto x = 0.4f * (float) std::sin (2.0 * 3.141592653589793 * 300.0 * i / rate48);
        return c == 0 ? x : -x;
    }));
    p.getStereoParameter (4, 0)->setValueNotifyingHost (1.0f);

    auto& meters = p.meters.stereoMeters[4];
    run.samples (9600, 512);   // 0.2 s
    EXPECT_LT (meters[0].load(), -0.9f) << "correlation";
    EXPECT_EQ (meters[1].load(), -24.0f) << "mono compatibility";
    EXPECT_EQ (meters[3].load(), 0.0f) << "not flipped yet";

    run.samples (14400, 512);   // 0.5 s
    EXPECT_EQ (meters[3].load(), 1.0f);
    EXPECT_GT (meters[0].load(), 0.3f);
    EXPECT_GT (meters[1].load(), -3.0f);
}

TEST (LaneChain, tailLengthFollowsDelayAndReverbSettings)
{
    auto slots = defaultFxSlots();
    EXPECT_DOUBLE_EQ (fxTailSeconds (slots, 120.0), 0.0);

    slots[fxReverb].on = true;   // DECAY 2 s
    EXPECT_DOUBLE_EQ (fxTailSeconds (slots, 120.0), 2.0 * 1.3 + 0.3);

    slots[fxDelay].on = true;    // 1/8 synced, TIME 375 ms, FEEDBACK 40 %
    // With 40 % feedback the echoes need ln 0.001 / ln 0.4, about 7.54 repeats, to fall by 60 dB,
    // which gives 0.75 x 7.54 + 2 = 7.65 s.
    const double echoes = 2.0 * 0.375 * std::log (0.001) / std::log (0.4) + 2.0;
    EXPECT_NEAR (fxTailSeconds (slots, 120.0), echoes, 1.0e-9);

    slots[fxDelay].p[2] = 0.0f;  // no feedback: the synced allowance of 0.1 x 8 s
    slots[fxReverb].on = false;
    EXPECT_NEAR (fxTailSeconds (slots, 120.0), 0.8, 1.0e-9);
}

TEST (LaneChain, silenceCounterSaturatesInsteadOfOverflowing)
{
    LaneFxChain chain;
    chain.prepare (rate48);
    auto slots = defaultFxSlots();
    slots[fxReverb].on = true;

    std::vector<float> left (4096), right (4096);
    EXPECT_TRUE (chain.runTails (left.data(), right.data(), 4096, slots, true, 120.0));
    EXPECT_EQ (chain.silentSamples, 0);

    // Starting 100 samples short of the limit, the first block of 4096 would already overshoot it
    // by 3996, so the count has to stop at the limit there and stay through the remaining 999
    // blocks.
    chain.silentSamples = LaneFxChain::longSilent - 100;
    for (int b = 0; b < 1000; ++b)
        EXPECT_FALSE (chain.runTails (left.data(), right.data(), 4096, slots, false, 120.0));
    EXPECT_EQ (chain.silentSamples, LaneFxChain::longSilent);
}
