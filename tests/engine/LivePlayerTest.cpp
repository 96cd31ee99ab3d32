// The live player on its own, given a lane store's snapshot and a host transport: what the
// processor's audio thread does, without a processor.
#include "engine/LaneAccess.h"
#include "engine/LivePlayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int sixteenthAt120 = 6000;   // samples at 48 kHz

struct LivePlayerFixture : ::testing::Test
{
    GrooveSettings groove;
    LaneStore store { groove };
    GenerationProtocol protocol;
    EngineMeters meters;
    std::array<std::atomic<float>, laneCount> playPosition {};
    std::atomic<int32_t> currentStep { 7 };

    LivePlayerFixture()
    {
        // A short click on every step of the kick lane.
        auto click = makeSharedAudioBuffer (2, 64);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (click->getWritePointer (c), 0.5f, 64);
        store.setLaneSequencerEnabled (0, true);
        store.changeLane (0, true, [&] (LaneState& l) {
            l.playBuffer = click;
            l.sourceBuffer = click;
            l.sampleRate = rate;
            l.volume = 1.0f;
            l.steps.fill (1);
        });
    }

    LivePlayer makePlayer() { return LivePlayer ({ protocol, meters, playPosition, currentStep }); }

    /** Plays `total` samples from the bar line at 120 BPM in blocks of `block` samples. */
    std::vector<float> play (LivePlayer& player, int total, int block)
    {
        std::vector<float> left;
        BlockClock clock;
        clock.stepCount = 16;
        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            juce::AudioBuffer<float> out (2, n);
            out.clear();
            HostTransport host;
            host.bpm = 120.0;
            host.playing = true;
            host.positionValid = true;
            host.ppq = start / (rate / 2.0);
            player.render (*store.getPublishedSnapshot(), clock, host, 1.0f, out, protocol.completedSerial());
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
        }
        return left;
    }
};

std::vector<int> onsets (const std::vector<float>& samples)
{
    std::vector<int> found;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > 1.0e-3f && (i == 0 || std::abs (samples[i - 1]) <= 1.0e-3f))
            found.push_back ((int) i);
    return found;
}
} // namespace

TEST_F (LivePlayerFixture, AnUnpreparedPlayerRendersNothingAndPreparingStartsAfresh)
{
    auto player = makePlayer();
    const auto silent = play (player, 1024, 512);
    EXPECT_TRUE (onsets (silent).empty());
    EXPECT_EQ (currentStep.load(), 7);   // an unprepared player touches nothing it links to

    playPosition[4] = 0.5f;
    player.prepare (rate, 512);
    EXPECT_EQ (currentStep.load(), -1);
    EXPECT_FLOAT_EQ (playPosition[4].load(), -1.0f);
}

TEST_F (LivePlayerFixture, ABlockLongerThanPreparedPlaysAsTheSameSpanInSmallBlocks)
{
    // Prepared for 512, the work buffer holds 8192 samples: a 30000-sample block (a bounce) is
    // played in pieces, each at its own host position.
    auto longBlocks = makePlayer();
    longBlocks.prepare (rate, 512);
    const auto whole = play (longBlocks, 30000, 30000);

    auto smallBlocks = makePlayer();
    smallBlocks.prepare (rate, 512);
    const auto pieces = play (smallBlocks, 30000, 512);

    const std::vector<int> expected { 0, sixteenthAt120, 2 * sixteenthAt120, 3 * sixteenthAt120, 4 * sixteenthAt120 };
    EXPECT_EQ (onsets (whole), expected);
    EXPECT_EQ (onsets (pieces), expected);
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR (whole[i], pieces[i], 1.0e-6f) << "sample " << i;
    EXPECT_GE (currentStep.load(), 4);
}
