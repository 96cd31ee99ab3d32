/*
 * Checks how the processor takes a sample rate from the host and what a second prepareToPlay
 * clears. One test feeds unusable rates and then renders real audio, one calls the rate filter
 * directly with pairs of requested and last good rates, and one prepares again while voices play
 * and a crossfade is running. The rendering goes through RenderRun, whose constructor already
 * calls prepareToPlay, so the rate given there is the first one the processor sees.
 */
#include "RenderHarness.h"
#include "engine/HostSampleRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A one-shot whose value tells where the voice reads: 0.1 at its top, rising by 1e-5 a frame.
VantrelAudioProcessor::PreparedSample rampOneShot (int frames)
{
    return makeSample (frames, 1, 48000.0, false, [] (int, int i) { return 0.1f + (float) i * 1.0e-5f; });
}

// Makes both a loop and sequenced hits sound, with every step of lane 0 switched on, so a bad rate
// would reach resampling, step timing and an effect at once.
void installLoudLanes (RenderTestProcessor& p)
{
    p.installPreparedSampleForTesting (8, makeSample (48000, 2, 48000.0, true, [] (int, int i) { return std::sin (i * 0.01f); }));
    p.installPreparedSampleForTesting (0, makeDc (2000, 0.8f));
    p.changeLane (0, [] (LaneState& l) { l.steps.fill (1); });
    p.setSequencer (0, true);
    p.changeLane (8, [] (LaneState& l) { l.fxSlots[4].on = true; });   // a reverb sized from the rate
}
} // namespace

TEST (ProcessorLifecycle, hostileSampleRatesKeepTheLastGoodRateAndEveryBlockReturnsFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double hostile : { nan, inf, -inf, 0.0, -44100.0, 1.0e300, 1.0e-300 })
        for (const bool preparedBefore : { false, true })
        {
            RenderTestProcessor p;
            // RenderRun prepares the processor itself. Without an earlier good rate the hostile
            // value is the very first one; otherwise 48000 comes first and the hostile value
            // follows below.
            RenderRun run (p, preparedBefore ? 48000.0 : hostile, 512);
            run.head.sampleRate = 48000.0;   // the scripted host itself moves on sanely
            if (preparedBefore)
                p.prepareToPlay (hostile, 512);
            // A processor that has never had a usable rate falls back to 44100; one prepared at
            // 48000 keeps that.
            EXPECT_EQ (p.sharedSampleRate.load(), preparedBefore ? 48000.0 : 44100.0) << hostile;

            installLoudLanes (p);
            // 20000 is not a multiple of 512, so the run ends with a short block of 32 samples
            // after 39 full ones.
            run.samples (20000, 512);
            float peak = 0.0f;
            for (size_t i = 0; i < run.left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (run.left[i]) && std::isfinite (run.right[i])) << hostile << " sample " << i;
                peak = std::max (peak, std::abs (run.left[i]));
            }
            // Pure silence would also be finite, so the peak shows that the lanes really played.
            EXPECT_GT (peak, 0.1f) << hostile;
        }
}

TEST (ProcessorLifecycle, sanitizedRatesAreRealRatesOrTheLastGoodOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double requested, lastGood, expected; };
    // A finite positive rate can still be refused, as with 1.0 and 1.0e300. In the last two rows
    // the last good rate is unusable as well, so the result is 44100.
    const Case cases[] = {
        { 48000.0, 44100.0, 48000.0 }, { 192000.0, 48000.0, 192000.0 }, { 8000.0, 48000.0, 8000.0 },
        { nan, 96000.0, 96000.0 },     { 0.0, 96000.0, 96000.0 },        { -48000.0, 22050.0, 22050.0 },
        { 1.0e300, 48000.0, 48000.0 }, { 1.0, 48000.0, 48000.0 },        { nan, nan, 44100.0 },
        { 0.0, 1.0e300, 44100.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sanitizeSampleRate (c.requested, c.lastGood), c.expected) << c.requested << " after " << c.lastGood;
}

TEST (ProcessorLifecycle, prepareToPlayResetsTheTransportTheVoicesAndWhatTheEditorReads)
{
    RenderTestProcessor p;
    RenderRun run (p, 48000.0, 512);
    // At 200000 frames the one-shot is still sounding after the 3072 rendered here, so its play
    // position is live when the processor is prepared again.
    installSample (p, 3, rampOneShot (200000));
    installDcLoop (p, 8, 0.5f);
    run.samples (3072, 512);
    // These two checks make sure there is something to reset; otherwise the -1 values expected
    // later would prove nothing.
    ASSERT_NE (p.currentStep.load(), -1);
    ASSERT_NE (p.playPosition[3].load(), -1.0f);

    // Half-way through the crossfade to new loop content on lane 8.
    p.deliverContent (8, dcLoop (0.25f).buffer, true);
    run.block (64);

    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.currentStep.load(), -1);
    EXPECT_EQ (p.sharedSampleRate.load(), 44100.0);
    for (int lane = 0; lane < laneCount; ++lane)
        EXPECT_EQ (p.playPosition[(size_t) lane].load(), -1.0f) << lane;
    // Filling the scope with ones means the zeros found below must have been written by
    // copyLaneScope.
    std::vector<float> scope (2048, 1.0f);
    ASSERT_TRUE (p.copyLaneScope (8, scope.data()));
    EXPECT_EQ (*std::max_element (scope.begin(), scope.end()), 0.0f);
    EXPECT_EQ (*std::min_element (scope.begin(), scope.end()), 0.0f);

    // The next block is a transport start: the free one-shot plays from its top again, and the
    // crossfade is gone, so lane 8 plays only its new content.
    run.head.sampleRate = 44100.0;
    // RenderRun appends every block to the same vectors, so the size before rendering is the index
    // of the next block's first sample.
    const size_t next = run.left.size();
    run.block (64);
    // The sum is the ramp's first frame plus the new loop. A rest of the old 0.5 loop, or a ramp
    // that had kept its place, would make it larger.
    EXPECT_NEAR (run.left[next], 0.1f + 0.25f, 1.0e-6f);
    // Ten output samples at 44.1 kHz cover 10 * 48000 / 44100 = 10.88 source frames, so the ramp
    // has risen by about 0.000109.
    EXPECT_NEAR (run.left[next + 10], 0.1f + 10 * 48000.0f / 44100.0f * 1.0e-5f + 0.25f, 1.0e-5f);
}
