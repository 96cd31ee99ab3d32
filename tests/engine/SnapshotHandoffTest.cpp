/*
 * Tests how engine data passes between a publishing thread and an audio thread, and where the
 * memory is freed. Snapshots go in through publish and are read between acquire and release, or
 * under a ScopedSnapshotRead. A replaced snapshot may be retired only while a reader still holds
 * it. The pool tests do the same for shared buffers, where collect frees a buffer once its other
 * owners are gone.
 */
#include "engine/BufferReleasePool.h"
#include "engine/SnapshotHandoff.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
std::unique_ptr<EngineSnapshot> makeSnapshot (int32_t tag)
{
    auto s = std::make_unique<EngineSnapshot>();
    // One tag goes into both counters and every lane, so a reader can spot a mix of two snapshots
    // by comparing fields.
    s->structureCounter = tag;
    s->sequencerCounter = tag;
    for (auto& lane : s->lanes)
        lane.frames = tag;
    return s;
}
} // namespace

TEST (SnapshotHandoff, snapshotInUseSurvivesPublishesUntilReleased)
{
    SnapshotHandoff handoff;
    handoff.publish (makeSnapshot (1));

    const auto* inUse = handoff.acquire();
    ASSERT_EQ (inUse->structureCounter, 1);

    handoff.publish (makeSnapshot (2));
    EXPECT_EQ (handoff.retiredCount(), 1u);
    handoff.publish (makeSnapshot (3));
    // These publishes replace 2 and 3, which nobody acquired, so the count stays at 1 for snapshot
    // 1.
    handoff.publish (makeSnapshot (4));
    EXPECT_EQ (handoff.retiredCount(), 1u) << "only the snapshot the block reads may stay retired";
    EXPECT_EQ (inUse->lanes[8].frames, 1);

    handoff.release();
    handoff.publish (makeSnapshot (5));
    EXPECT_EQ (handoff.retiredCount(), 0u);
    EXPECT_EQ (handoff.acquire()->structureCounter, 5);
    handoff.release();
}

TEST (SnapshotHandoff, concurrentReaderNeverSeesAFreedOrTornSnapshot)
{
    SnapshotHandoff handoff;
    handoff.publish (makeSnapshot (0));

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, torn { 0 };
    std::thread audio ([&] {
        while (! done.load())
        {
            const ScopedSnapshotRead read (handoff);
            const auto* s = read.get();
            const int32_t tag = s->structureCounter;
            for (const auto& lane : s->lanes)
                if (lane.frames != tag || s->sequencerCounter != tag)
                    ++torn;
            ++blocks;
        }
    });

    constexpr int publishes = 20000;
    for (int i = 1; i <= publishes; ++i)
        handoff.publish (makeSnapshot (i));

    // The publishing loop can end before the reader has done much, so wait for 1000 reads before
    // stopping it.
    while (blocks.load() < 1000)
        std::this_thread::yield();
    done = true;
    audio.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (handoff.current()->structureCounter, publishes);
    handoff.publish (makeSnapshot (publishes + 1));
    EXPECT_EQ (handoff.retiredCount(), 0u);
}

TEST (BufferReleasePool, bufferDroppedByTheAudioThreadIsFreedByCollect)
{
    BufferReleasePool pool;
    // A default id names no thread, so it changes only when the deleter runs.
    std::thread::id freedOn;
    SharedAudioBuffer laneBuffer (new juce::AudioBuffer<float> (2, 64),
                                  [&freedOn] (juce::AudioBuffer<float>* b) { freedOn = std::this_thread::get_id(); delete b; });
    pool.keep (laneBuffer);
    pool.keep (laneBuffer);
    EXPECT_EQ (pool.size(), 1u);

    SharedAudioBuffer voiceCopy = laneBuffer;
    laneBuffer.reset();
    pool.collect();
    EXPECT_EQ (pool.size(), 1u) << "still referenced by the voice";

    std::thread audio ([&] { voiceCopy.reset(); });
    audio.join();
    EXPECT_EQ (freedOn, std::thread::id()) << "the audio thread must not free the buffer";

    pool.collect();
    EXPECT_EQ (pool.size(), 0u);
    EXPECT_EQ (freedOn, std::this_thread::get_id());
}
