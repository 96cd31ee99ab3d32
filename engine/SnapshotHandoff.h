#pragma once

#include "engine/LaneView.h"

#include <atomic>
#include <memory>
#include <vector>

/**
    Hands immutable engine snapshots from the writers (under the lane lock) to the audio thread
    without locks. The audio thread marks the snapshot it reads; the writer frees a replaced
    snapshot only once it is no longer marked, so the audio thread never frees anything.
*/
class SnapshotHandoff
{
public:
    SnapshotHandoff() = default;
    ~SnapshotHandoff();

    /** Writer side; the caller serialises publishers (the lane lock). */
    void publish (std::unique_ptr<EngineSnapshot> snapshot);

    /** Audio thread, start of a block: the snapshot to read until release(). */
    const EngineSnapshot* acquire() noexcept;

    /** Audio thread, end of a block. */
    void release() noexcept { snapshotInUse.exchange (nullptr); }

    /** The published snapshot, for writers and tests. */
    const EngineSnapshot* current() const noexcept { return currentSnapshot.load(); }

    /** Number of replaced snapshots not yet freed (writer side). */
    size_t retiredCount() const noexcept { return retiredSnapshots.size(); }

    /** Frees the published and every retired snapshot; only once no block can run. */
    void clear();

private:
    std::atomic<EngineSnapshot*> currentSnapshot { nullptr };
    std::atomic<EngineSnapshot*> snapshotInUse { nullptr };
    std::vector<std::unique_ptr<EngineSnapshot>> retiredSnapshots;

    JUCE_DECLARE_NON_COPYABLE (SnapshotHandoff)
};

/** RAII acquire/release of one block's snapshot; releases even when the block is left early. */
class ScopedSnapshotRead
{
public:
    explicit ScopedSnapshotRead (SnapshotHandoff& h) noexcept : handoff (h), snapshot (h.acquire()) {}
    ~ScopedSnapshotRead() { handoff.release(); }

    const EngineSnapshot* get() const noexcept { return snapshot; }

private:
    SnapshotHandoff& handoff;
    const EngineSnapshot* snapshot;

    JUCE_DECLARE_NON_COPYABLE (ScopedSnapshotRead)
};
