/*
 * Publishes meter values and a mono scope ring per lane as relaxed atomics. The constructor sets
 * the resting levels, writeScope appends blocks at a lane's write index, and copyLaneScope unrolls
 * the ring from that index. Relaxed order makes each value whole by itself but promises no
 * consistent snapshot across several.
 */
#include "engine/EngineMeters.h"

namespace
{
template <typename T, size_t N>
void fillAtomics (std::array<std::atomic<T>, N>& values, T value) noexcept
{
    for (auto& v : values)
        v.store (value, std::memory_order_relaxed);
}
} // namespace

EngineMeters::EngineMeters() noexcept
{
    clearScopes();
    for (auto* values : { &laneLevel, &lanePeak, &laneRms, &laneLow, &laneMid, &laneHigh, &shaperClipMeter,
                          &compressorReduction })
        fillAtomics (*values, 0.0f);
    fillAtomics (compressorLevel, -100.0f);
    fillAtomics (peakHold, 0.0f);
    fillAtomics (outputPeak, 0.0f);
    fillAtomics (outputRms, 0.0f);
    for (auto& lane : shaperBandMeter)
        fillAtomics (lane, 0.0f);
    for (auto& lane : stereoMeters)
        fillAtomics (lane, 0.0f);
}

void EngineMeters::clearScopes() noexcept
{
    for (auto& ring : scopeRings)
        fillAtomics (ring, 0.0f);
    fillAtomics (scopeWrite, 0);
}

void EngineMeters::writeScope (int lane, const float* left, const float* right, int numSamples) noexcept
{
    auto& ring = scopeRings[(size_t) lane];
    int32_t w = scopeWrite[(size_t) lane].load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) w].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
        w = w + 1 < scopeLength ? w + 1 : 0;
    }
    // Stored once after the loop, so a reader sees the block's start position until the whole
    // block is in.
    scopeWrite[(size_t) lane].store (w, std::memory_order_relaxed);
}

bool EngineMeters::copyLaneScope (int lane, float* destination) const noexcept
{
    if (! isValidLane (lane) || destination == nullptr)
        return false;

    const auto& ring = scopeRings[(size_t) lane];
    // w is the next slot to be overwritten, hence the oldest sample: with w = 5 the copy runs 5 ..
    // 2047, then 0 .. 4.
    const int32_t w = scopeWrite[(size_t) lane].load (std::memory_order_relaxed);
    for (int i = 0; i < scopeLength; ++i)
        destination[i] = ring[(size_t) ((w + i) % scopeLength)].load (std::memory_order_relaxed);
    return true;
}

void EngineMeters::raiseMax (std::atomic<float>& target, float value) noexcept
{
    float current = target.load (std::memory_order_relaxed);
    // A failed exchange reloads current, so the test repeats against the newest value, even one
    // just reset. A NaN fails the test and is dropped.
    while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}
