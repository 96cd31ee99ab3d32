// The lane store on its own, without a processor: its hand-off to the audio thread, its lock
// discipline for the editor's paint, and the answers its callers act on.
#include "engine/LaneAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
struct LaneStoreFixture : ::testing::Test
{
    GrooveSettings groove;
    LaneStore store { groove };
};

TEST_F (LaneStoreFixture, PublishesOnlyWhenAskedAndTheSnapshotCarriesTheChange)
{
    {
        const juce::ScopedLock lock (store.laneLock);
        store.publishSnapshot();
    }
    const auto* first = store.getPublishedSnapshot();
    ASSERT_NE (first, nullptr);

    store.setLaneHold (3, true);   // a flag the audio thread never reads: nothing published
    EXPECT_EQ (store.getPublishedSnapshot(), first);
    EXPECT_TRUE (store.isLaneHeld (3));

    store.setLaneVolume (3, 0.25f);
    const auto* second = store.getPublishedSnapshot();
    ASSERT_NE (second, first);
    EXPECT_FLOAT_EQ (second->lanes[3].volume, 0.25f);

    store.setLaneVolume (laneCount, 0.5f);   // a bad lane: no change, no publish
    EXPECT_EQ (store.getPublishedSnapshot(), second);
}

TEST_F (LaneStoreFixture, ReplacedSnapshotsAndBuffersDoNotPileUpWhileNoBlockReads)
{
    auto buffer = makeSharedAudioBuffer (2, 64);
    for (int i = 0; i < 200; ++i)
        store.changeLane (i % laneCount, true, [&] (LaneState& l) { l.playBuffer = (i % 2) != 0 ? buffer : nullptr; });
    buffer.reset();
    store.collectReleasedBuffers();
    EXPECT_LE (store.heldForAudioThread(), (size_t) 2);
}

TEST_F (LaneStoreFixture, PaintReadsFallBackWhileAWorkerHoldsTheLockAndCommandReadsWait)
{
    store.changeLane (2, true, [] (LaneState& l) { l.playBuffer = makeSharedAudioBuffer (2, 480); l.sampleRate = 48000.0; });
    std::array<std::atomic<float>, laneCount> positions {};

    std::atomic<bool> held { false }, release { false };
    std::thread worker ([&]
    {
        const juce::ScopedLock lock (store.laneLock);
        held = true;
        // Bounded, so that a paint read that waits fails the test instead of hanging it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! release && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();

    EXPECT_FALSE (store.getLaneInfo (2).hasSample);
    EXPECT_EQ (store.getLaneWaveform (2, positions).frames, 0);

    std::atomic<bool> answered { false };
    std::thread command ([&] { answered = store.laneHasSample (2); });
    release = true;
    command.join();
    worker.join();
    EXPECT_TRUE (answered.load());
    EXPECT_TRUE (store.getLaneInfo (2).hasSample);
    EXPECT_EQ (store.getLaneWaveform (2, positions).frames, 480);
}

// The processor asks for a re-render or a new row-order version only on these answers.
TEST_F (LaneStoreFixture, TuningSettersReportAValidLaneAndRowOrderReportsARealChange)
{
    EXPECT_TRUE (store.setLaneSemitones (5, 3));
    EXPECT_FALSE (store.setLaneSemitones (-1, 3));
    EXPECT_TRUE (store.lockLaneTuning (0));
    EXPECT_FALSE (store.lockLaneTuning (laneCount));
    EXPECT_TRUE (store.setLaneTargetKey (6, 2, false));
    EXPECT_FALSE (store.setLaneTargetKey (laneCount, 2, false));

    const auto order = store.getRowOrder();
    EXPECT_FALSE (store.setRowOrder (order));
    auto swapped = order;
    std::swap (swapped[0], swapped[8]);
    EXPECT_TRUE (store.setRowOrder (swapped));
    auto repeated = swapped;
    repeated[1] = repeated[0];
    EXPECT_FALSE (store.setRowOrder (repeated));
    EXPECT_EQ (store.getRowOrder(), swapped);
}
} // namespace
