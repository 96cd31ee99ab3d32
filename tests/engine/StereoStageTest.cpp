/*
 * Runs StereoStage over generated stereo signals and checks both the samples and the meters it
 * exposes. The signals are chosen by their side content: noise, identical channels with no side,
 * and an inverted right channel that is all side. Each test starts from a new stage, because
 * filters, polarity decision and meters carry over from block to block.
 */
#include "InsertStageHarness.h"
#include "engine/StereoStage.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;
// These values index FxSlot::p, so their order has to match the parameter order the stage reads.
enum Row { character, width, magic, bassHz, mix, autoFix, open, bassMono };

/** WIDTH 100 %, MAGIC 0 %, OPEN 50 %, AUTO FIX 0 %: the side is scaled by exactly one. */
FxSlot neutralSlot()
{
    return slotWith (fxStereo, { { magic, 0.0f }, { open, 50.0f }, { autoFix, 0.0f } });
}

StereoSignal invertedRight (double seconds, double hz = 300.0)
{
    // With right = -left the mid is zero and the correlation is -1, which is the case the polarity
    // repair looks for.
    auto s = StereoSignal::same (fixtures::tone (rate, seconds, hz, 0.5f));
    for (auto& x : s.right)
        x = -x;
    return s;
}

struct PreparedStereo : StereoStage
{
    PreparedStereo() { prepare (rate); }
};
} // namespace

TEST (StereoStage, neutralSettingReproducesTheInput)
{
    const auto input = stereoNoise (8192);
    for (int characterMode = 0; characterMode < StereoStage::characterCount; ++characterMode)
    {
        auto s = input;
        PreparedStereo stage;
        auto slot = neutralSlot();
        slot.p[character] = (float) characterMode;
        runInBlocks (stage, s, slot, 512);
        for (size_t i = 0; i < s.size(); ++i)
        {
            ASSERT_NEAR (s.left[i], input.left[i], 1.0e-6f) << "CHARACTER " << characterMode << ", sample " << i;
            ASSERT_NEAR (s.right[i], input.right[i], 1.0e-6f) << "CHARACTER " << characterMode << ", sample " << i;
        }
    }
}

TEST (StereoStage, openZeroGivesMonoWhateverTheWidth)
{
    auto s = stereoNoise (8192);
    PreparedStereo stage;
    runInBlocks (stage, s, slotWith (fxStereo, { { width, 200.0f }, { open, 0.0f } }), 512);
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_NEAR (s.left[i], s.right[i], 1.0e-6f) << i;
    EXPECT_NEAR (stage.correlation, 1.0f, 1.0e-5f);
    EXPECT_NEAR (stage.monoCompatibilityDb, 0.0f, 1.0e-4f);
}

TEST (StereoStage, defaultsWidenAMonoInputWithinTheBandLimits)
{
    // Both channels get the same noise, so any side in the output was made by the stage.
    auto s = StereoSignal::same (stereoNoise (44100).left);
    PreparedStereo stage;
    runInBlocks (stage, s, slotWith (fxStereo, {}), 512);

    std::vector<float> side (s.size()), mid (s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        side[i] = 0.5f * (s.left[i] - s.right[i]);
        mid[i] = 0.5f * (s.left[i] + s.right[i]);
    }
    // Only the second half second is measured, which keeps the start-up of the filters out of the
    // levels.
    const double sideToMid = rmsDb (side, s.size() / 2, s.size()) - rmsDb (mid, s.size() / 2, s.size());
    EXPECT_GT (sideToMid, -30.0) << "MAGIC synthesises side from a mono input";
    EXPECT_LT (sideToMid, 0.5) << "the second pass keeps each band's side at most at its mid";
    EXPECT_LT (stage.correlation, 0.999f);
    EXPECT_LT (stage.smallestBandGainDb, 0.0f);
    EXPECT_FALSE (stage.polarityFlipped);
}

TEST (StereoStage, autoFixFlipsAnInvertedRightChannelAfterAThirdOfASecond)
{
    constexpr int block = 512;
    auto s = invertedRight (1.5);
    PreparedStereo stage;
    // AUTO FIX is left at its default, so this also relies on that default being on.
    const auto slot = slotWith (fxStereo, { { magic, 0.0f } });
    int flippedAt = -1;
    for (size_t start = 0; start + block <= s.size(); start += block)
    {
        stage.process (s.left.data() + start, s.right.data() + start, block, slot);
        // The flag can only be read between blocks, so this records the end of the first block
        // after which it is set.
        if (flippedAt < 0 && stage.polarityFlipped)
            flippedAt = (int) (start + block);
    }
    const int decision = (int) (0.35 * rate);
    EXPECT_GE (flippedAt, decision);
    // 0.35 s is about 15435 samples. Block 30 ends at 15360, too early, so the flip has to show
    // after block 31 (15872) or block 32 (16384).
    EXPECT_LE (flippedAt, decision + 2 * block);
    EXPECT_GT (stage.correlation, 0.999f) << "the right channel is turned back";

    // The flip holds while the input stays inverted, and returns once it is not.
    auto upright = StereoSignal::same (fixtures::tone (rate, 1.0, 300.0, 0.5f));
    // The same stage goes on without a reset, so the flip from the first signal is still active
    // when the upright tone starts.
    runInBlocks (stage, upright, slot, block);
    EXPECT_FALSE (stage.polarityFlipped);
}

TEST (StereoStage, mixZeroPassesTheInputAfterThePolarityRepair)
{
    auto s = invertedRight (1.0);
    PreparedStereo stage;
    runInBlocks (stage, s, slotWith (fxStereo, { { mix, 0.0f } }), 512);
    EXPECT_TRUE (stage.polarityFlipped);
    // Only the last sample is compared, because the samples before the polarity decision are still
    // inverted.
    EXPECT_NEAR (s.right.back(), s.left.back(), 1.0e-6f);

    auto plain = stereoNoise (4096);
    const auto input = plain;
    PreparedStereo untouched;
    runInBlocks (untouched, plain, slotWith (fxStereo, { { mix, 0.0f }, { autoFix, 0.0f } }), 512);
    // With both MIX and AUTO FIX at zero the output must be bit-identical, so no tolerance is
    // given.
    EXPECT_EQ (plain.left, input.left);
    EXPECT_EQ (plain.right, input.right);
}

TEST (StereoStage, bassMonoRemovesTheLowSide)
{
    auto sideLevelAt40Hz = [] (bool bassMonoOn) {
        auto s = invertedRight (1.0, 40.0);   // all side
        PreparedStereo stage;
        auto slot = neutralSlot();
        slot.p[bassHz] = 120.0f;
        slot.p[bassMono] = bassMonoOn ? 1.0f : 0.0f;
        runInBlocks (stage, s, slot, 512);
        // The signal is all side, so the left channel alone gives the side level. Both runs differ
        // only in the bassMono switch, and their difference is the filter's loss.
        return rmsDb (s.left, s.size() / 2, s.size());
    };
    // One Butterworth section at 120 Hz: 19.2 dB down at 40 Hz.
    EXPECT_NEAR (sideLevelAt40Hz (false) - sideLevelAt40Hz (true), 19.2, 0.3);
}

TEST (StereoStage, silenceKeepsTheMeters)
{
    auto s = invertedRight (0.2);
    PreparedStereo stage;
    const auto slot = slotWith (fxStereo, { { autoFix, 0.0f } });
    runInBlocks (stage, s, slot, 512);
    const float correlation = stage.correlation, mono = stage.monoCompatibilityDb;
    EXPECT_LT (correlation, -0.9f);
    // Opposite channels cancel completely in mono, so the meter stands at its floor of -24 dB
    // instead of going to minus infinity.
    EXPECT_EQ (mono, -24.0f);

    StereoSignal silence { std::vector<float> (4096), std::vector<float> (4096) };
    runInBlocks (stage, silence, slot, 512);
    // Silence has no correlation to measure, so the meters must hold their last values exactly
    // until reset puts them back to neutral.
    EXPECT_EQ (stage.correlation, correlation);
    EXPECT_EQ (stage.monoCompatibilityDb, mono);

    stage.reset();
    EXPECT_EQ (stage.correlation, 1.0f);
    EXPECT_EQ (stage.monoCompatibilityDb, 0.0f);
    EXPECT_EQ (stage.smallestBandGainDb, 0.0f);
    EXPECT_FALSE (stage.polarityFlipped);
}

TEST (StereoStage, unpreparedStageLeavesTheSamplesAlone)
{
    auto s = stereoNoise (512);
    const auto input = s;
    StereoStage stage;
    runInBlocks (stage, s, slotWith (fxStereo, {}), 512);
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
}
