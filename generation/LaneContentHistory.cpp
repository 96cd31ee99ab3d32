#include "generation/LaneContentHistory.h"

#include "engine/LaneFields.h"

#include <algorithm>
#include <array>

namespace
{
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
    if (lane.contentUndo.size() >= laneContentHistoryLimit)
        lane.contentUndo.erase (lane.contentUndo.begin(),
                                lane.contentUndo.end() - (std::ptrdiff_t) laneContentHistoryLimit + 1);
    lane.contentUndo.push_back (std::move (replaced));
    lane.contentRedo.clear();

    // Long loops make big entries: fewer steps are kept rather than memory without bound.
    auto& undo = lane.contentUndo;
    size_t drop = 0;
    while (undo.size() - drop > 1
           && laneContentHistoryBytesHeld (undo, drop) > laneContentHistoryBytes)
        ++drop;
    undo.erase (undo.begin(), undo.begin() + (std::ptrdiff_t) drop);
}

size_t laneContentHistoryBytesHeld (const std::vector<LaneContentSnapshot>& entries, size_t first)
{
    // Without allocating: a push must not fail half done. Beyond the array's room a buffer may be
    // counted twice, which only errs towards keeping fewer steps.
    std::array<const juce::AudioBuffer<float>*, 256> seen {};
    size_t seenCount = 0, bytes = 0;
    const auto count = [&] (const juce::AudioBuffer<float>* buffer) {
        if (buffer == nullptr || std::find (seen.begin(), seen.begin() + (std::ptrdiff_t) seenCount, buffer) != seen.begin() + (std::ptrdiff_t) seenCount)
            return;
        if (seenCount < seen.size())
            seen[seenCount++] = buffer;
        bytes += (size_t) buffer->getNumChannels() * (size_t) buffer->getNumSamples() * sizeof (float);
    };
    for (size_t i = first; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        for (const auto* shared : { &e.playBuffer, &e.sourceBuffer, &e.prepared, &e.flipSource, &e.flipResult })
            count (shared->get());
        for (const auto* steps : { &e.editUndo, &e.editRedo })
            for (const auto& step : *steps)
                count (step.buffer.get());
        count (&e.clipboard);
    }
    return bytes;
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
