/*
 * Reads lane state for display by passing a lambda to readLane or tryReadLane, which check the
 * index and run it under the lane lock. Results are returned by value, and an invalid index gives
 * an empty value or false. Only the waveform getter uses the try-lock: it returns a blank result
 * rather than wait while another thread holds the lock. getRowOrder has no lane index and takes
 * the lock itself.
 */
#include "engine/LaneAccess.h"

#include <cmath>

namespace
{
/** A value restored from a state may be anything: keep display data finite and in range. */
float finiteInRange (float value, float fallback, float low, float high) noexcept
{
    // Finiteness is tested first because a NaN fails both of the limiter's comparisons and would
    // pass through.
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}
} // namespace

LaneWaveform LaneStore::getLaneWaveform (int lane, const std::array<std::atomic<float>, laneCount>& playPositions) const
{
    // Read by the editor's refresh.
    return tryReadLane (lane, LaneWaveform {}, [&playPositions, lane] (const LaneState& l)
    {
        LaneWaveform w;
        w.name = l.name;
        w.fadeIn = finiteInRange (l.fadeIn, 0.0f, 0.0f, 0.49f);
        w.fadeOut = finiteInRange (l.fadeOut, 0.0f, 0.0f, 0.49f);
        w.trimStart = finiteInRange (l.trimStart, 0.0f, 0.0f, 1.0f);
        // The checked start is the lower limit, so the range is never reversed: start 0.6 with end
        // 0.4 gives 0.6 for both.
        w.trimEnd = finiteInRange (l.trimEnd, 1.0f, w.trimStart, 1.0f);
        w.frames = l.playBuffer != nullptr ? l.playBuffer->getNumSamples() : 0;
        if (w.frames <= 0)
            return w;

        for (size_t i = 0; i < (size_t) overviewColumns; ++i)
        {
            w.overviewMin[i] = finiteInRange (l.overviewMin[i], 0.0f, -1.0f, 1.0f);
            w.overviewMax[i] = finiteInRange (l.overviewMax[i], 0.0f, -1.0f, 1.0f);
        }
        const float position = playPositions[(size_t) lane].load (std::memory_order_relaxed);
        // -1 stands for no position, whether the stored value is negative or not finite.
        w.playPosition = std::isfinite (position) && position >= 0.0f ? (double) position : -1.0;
        return w;
    });
}

std::array<int, laneCount> LaneStore::getRowOrder() const
{
    const juce::ScopedLock lock (laneLock);
    std::array<int, laneCount> order;
    for (size_t r = 0; r < order.size(); ++r)
        order[r] = rowOrder[r];
    return order;
}

std::vector<float> LaneStore::getLaneCuts (int lane) const
{
    return readLane (lane, std::vector<float>(), [] (const LaneState& l) { return l.cuts; });
}

juce::String LaneStore::getLaneKeyText (int lane) const
{
    return readLane (lane, juce::String(), [lane] (const LaneState& l) -> juce::String
    {
        // A negative category falls back to the lane index, so lane 5 with category -1 counts as
        // melodic.
        const int category = l.category >= 0 ? l.category : lane;
        const bool melodic = category == 5 || category == 6 || category == 7;
        if (! melodic || l.playBuffer == nullptr || l.playBuffer->getNumSamples() <= 0)
            return {};
        if (! l.keyKnown)
            return "?";
        static const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        // Root 9 with detectedMinor set gives "A min"; the limit keeps a bad root inside the
        // table.
        return juce::String (noteNames[juce::jlimit (0, 11, (int) l.detectedRoot)]) + (l.detectedMinor ? " min" : " maj");
    });
}

bool LaneStore::isLaneMuted (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.mute; });
}

bool LaneStore::isLanePlaybackEnabled (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.playbackEnabled; });
}

bool LaneStore::isLaneRepeatEnabled (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.repeatEnabled; });
}
