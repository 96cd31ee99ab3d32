#include "generation/LaneContentHistory.h"

#include "engine/LaneFields.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace
{
// Shared by every instance in the process: only the order within one instance matters.
std::atomic<uint64_t> nextPushOrder { 0 };

void dropOldestSteps (std::vector<EditUndoEntry>& steps)
{
    if (steps.size() > laneContentEditStepsKept)
        steps.erase (steps.begin(), steps.end() - (std::ptrdiff_t) laneContentEditStepsKept);
}

/** Calls fn (lane field, snapshot field) for every field a content snapshot holds. */
template <typename Lane, typename Fn>
void forEachContentField (Lane& lane, LaneContentSnapshot& s, Fn&& fn)
{
    forEachLaneField ([&] (const auto& field) {
        if constexpr (std::decay_t<decltype (field)>::content)
            fn (field.access (lane), field.access (s));
    });
}
} // namespace

LaneContentSnapshot captureLaneContent (const LaneState& lane)
{
    LaneContentSnapshot s;
    forEachContentField (lane, s, [] (const auto& from, auto& to) { to = from; });
    dropOldestSteps (s.editUndo);
    dropOldestSteps (s.editRedo);
    return s;
}

void swapLaneContent (LaneState& lane, LaneContentSnapshot& content) noexcept
{
    forEachContentField (lane, content, [] (auto& a, auto& b) { std::swap (a, b); });
}

void pushLaneContentHistory (LaneState& lane)
{
    pushReplacedLaneContent (lane, captureLaneContent (lane));
}

void pushReplacedLaneContent (LaneState& lane, LaneContentSnapshot&& replaced)
{
    dropOldestSteps (replaced.editUndo);
    dropOldestSteps (replaced.editRedo);
    if (lane.contentUndo.size() >= MemoryBudget::laneContentUndoSteps)
        lane.contentUndo.erase (lane.contentUndo.begin(),
                                lane.contentUndo.end() - (std::ptrdiff_t) MemoryBudget::laneContentUndoSteps + 1);
    replaced.pushOrder = ++nextPushOrder;
    lane.contentUndo.push_back (std::move (replaced));
    lane.contentRedo.clear();

    // Long loops make big entries: fewer steps are kept rather than memory without bound.
    auto& undo = lane.contentUndo;
    size_t drop = 0;
    while (undo.size() - drop > 1
           && laneContentHistoryBytesHeld (undo, drop) > MemoryBudget::laneContentUndoBytes)
        ++drop;
    undo.erase (undo.begin(), undo.begin() + (std::ptrdiff_t) drop);
}

namespace
{
/** Sums the bytes of distinct audio buffers without allocating: a push must not fail half done.
    Beyond the room kept, a buffer may be counted twice, which only errs towards keeping fewer steps. */
class DistinctBufferBytes
{
public:
    void add (const juce::AudioBuffer<float>* buffer)
    {
        const auto end = seen.begin() + (std::ptrdiff_t) seenCount;
        if (buffer == nullptr || std::find (seen.begin(), end, buffer) != end)
            return;
        if (seenCount < seen.size())
            seen[seenCount++] = buffer;
        bytes += (size_t) buffer->getNumChannels() * (size_t) buffer->getNumSamples() * sizeof (float);
    }

    void add (const LaneContentSnapshot& e)
    {
        for (const auto* shared : { &e.playBuffer, &e.sourceBuffer, &e.prepared, &e.flipSource, &e.flipResult })
            add (shared->get());
        for (const auto* steps : { &e.editUndo, &e.editRedo })
            for (const auto& step : *steps)
                add (step.buffer.get());
        add (&e.clipboard);
    }

    size_t bytes = 0;

private:
    std::array<const juce::AudioBuffer<float>*, 2048> seen {};
    size_t seenCount = 0;
};
} // namespace

size_t laneContentHistoryBytesHeld (const std::vector<LaneContentSnapshot>& entries, size_t first)
{
    DistinctBufferBytes sum;
    for (size_t i = first; i < entries.size(); ++i)
        sum.add (entries[i]);
    return sum.bytes;
}

size_t contentHistoryBytesHeld (const LaneState* lanes, size_t count)
{
    DistinctBufferBytes sum;
    for (size_t l = 0; l < count; ++l)
        for (const auto& e : lanes[l].contentUndo)
            sum.add (e);
    return sum.bytes;
}

void trimContentHistories (LaneState* lanes, size_t count, size_t budget)
{
    // Each lane is kept to its own limits on push; together nine lanes of long loops still hold
    // too much, so the steps furthest back, whichever lane made them, go first.
    while (contentHistoryBytesHeld (lanes, count) > budget)
    {
        LaneState* oldest = nullptr;
        for (size_t l = 0; l < count; ++l)
        {
            auto& undo = lanes[l].contentUndo;
            if (undo.size() > 1 && (oldest == nullptr || undo.front().pushOrder < oldest->contentUndo.front().pushOrder))
                oldest = &lanes[l];
        }
        if (oldest == nullptr)
            return;
        oldest->contentUndo.erase (oldest->contentUndo.begin());
    }
}

void markNewLaneContent (LaneState& lane) noexcept
{
    bumpCounter (lane.sampleCounter);
    lane.switchAtBoundary = lane.playbackEnabled;
    bumpCounter (lane.restartCounter);
    bumpCounter (lane.switchCounter);
}

void clearLaneEditState (LaneState& lane)
{
    lane.clipboard.setSize (0, 0);
    lane.cuts.clear();
    lane.editUndo.clear();
    lane.editRedo.clear();
    lane.editOps.clear();
    lane.activeOps = 0;
    lane.clipCount = -1;
    lane.flipSource.reset();
    lane.flipResult.reset();
    lane.flipSrc = -1;
    lane.slip = 0.0f;
    lane.slipBase.reset();
    lane.moveBase.reset();
    lane.slipInGesture = 0.0f;
    lane.slipNoWrap = false;
}
