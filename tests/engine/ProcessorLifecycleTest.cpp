#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A one-shot whose value is its own read position: the output tells where the voice reads.
VantrelAudioProcessor::PreparedSample rampOneShot (int frames, double rate)
{
    return makeSample (frames, 1, rate, false, [] (int, int i) { return (float) i * 1.0e-5f; });
}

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
            RenderRun run (p, preparedBefore ? 48000.0 : hostile, 512);
            run.head.sampleRate = 48000.0;   // the scripted host itself moves on sanely
            if (preparedBefore)
                p.prepareToPlay (hostile, 512);
            EXPECT_EQ (p.sharedSampleRate.load(), preparedBefore ? 48000.0 : 44100.0) << hostile;

            installLoudLanes (p);
            run.samples (20000, 512);
            float peak = 0.0f;
            for (size_t i = 0; i < run.left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (run.left[i]) && std::isfinite (run.right[i])) << hostile << " sample " << i;
                peak = std::max (peak, std::abs (run.left[i]));
            }
            EXPECT_GT (peak, 0.1f) << hostile;
        }
}
