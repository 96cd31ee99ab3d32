#include "engine/LaneEq.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double denormalFloor = 1.0e-20;
constexpr int midSideFirstBand = eqSetMid * eqBandsPerSet;
constexpr uint64_t midSideMask = ((uint64_t (1) << (2 * eqBandsPerSet)) - 1) << midSideFirstBand;
constexpr int groupLength = 4;

/** G sections over a chunk of sample pairs in place, with their memories in registers. A group
    of a few sections keeps several independent recursions in flight while one sample's way
    through them stays short. The memory update is ordered so that a sample waits on only one
    addition before the next one's feedback product. */
template <int G, typename Section>
[[gnu::always_inline]] inline void runGroup (const Section* s, SamplePair* z1, SamplePair* z2, SamplePair* samples, int n) noexcept
{
    SamplePair w1[(size_t) G], w2[(size_t) G];
    for (int k = 0; k < G; ++k)
    {
        w1[k] = z1[k];
        w2[k] = z2[k];
    }
    for (int i = 0; i < n; ++i)
    {
        SamplePair v = samples[i];
        for (int k = 0; k < G; ++k)
        {
            const SamplePair y = s[k].b0 * v + w1[k];
            w1[k] = (s[k].b1 * v + w2[k]) - s[k].a1 * y;
            w2[k] = s[k].b2 * v - s[k].a2 * y;
            v = y;
        }
        samples[i] = v;
    }
    for (int k = 0; k < G; ++k)
    {
        z1[k] = w1[k];
        z2[k] = w2[k];
    }
}

using Double4 = double __attribute__ ((vector_size (32)));

// Out by reference: returned by value, the vector's calling convention would differ between the
// baseline and the AVX build.
[[gnu::always_inline]] inline void join (SamplePair low, SamplePair high, Double4& joined) noexcept
{
    joined = __builtin_shufflevector (low, high, 0, 1, 2, 3);
}

/** Two runs of G sections, the second taking the first's output, side by side in one vector: the
    first run's pair in the low half works on sample i while the second's in the high half works
    on sample i - lag, so each vector step moves two sections, which a group of G alone cannot keep
    busy, and a sample's way through the first run is long done when the second needs it. Each
    half computes exactly what runGroup does; the first samples through the first run and the last
    through the second go alone. */
template <int G, typename Section>
[[gnu::always_inline]] inline void runGroupPair (const Section* s, SamplePair* z1, SamplePair* z2, SamplePair* samples, int n) noexcept
{
    constexpr int lag = 4;
    runGroup<G> (s, z1, z2, samples, std::min (n, lag));
    if (n > lag)
    {
        Double4 b0[(size_t) G], b1[(size_t) G], b2[(size_t) G], a1[(size_t) G], a2[(size_t) G], w1[(size_t) G], w2[(size_t) G];
        for (int k = 0; k < G; ++k)
        {
            join (s[k].b0, s[G + k].b0, b0[k]);
            join (s[k].b1, s[G + k].b1, b1[k]);
            join (s[k].b2, s[G + k].b2, b2[k]);
            join (s[k].a1, s[G + k].a1, a1[k]);
            join (s[k].a2, s[G + k].a2, a2[k]);
            join (z1[k], z1[G + k], w1[k]);
            join (z2[k], z2[G + k], w2[k]);
        }
        for (int i = lag; i < n; ++i)
        {
            Double4 v;
            join (samples[i], samples[i - lag], v);
            for (int k = 0; k < G; ++k)
            {
                const Double4 y = b0[k] * v + w1[k];
                w1[k] = (b1[k] * v + w2[k]) - a1[k] * y;
                w2[k] = b2[k] * v - a2[k] * y;
                v = y;
            }
            samples[i] = __builtin_shufflevector (v, v, 0, 1);
            samples[i - lag] = __builtin_shufflevector (v, v, 2, 3);
        }
        for (int k = 0; k < G; ++k)
        {
            z1[k] = __builtin_shufflevector (w1[k], w1[k], 0, 1);
            z2[k] = __builtin_shufflevector (w2[k], w2[k], 0, 1);
            z1[G + k] = __builtin_shufflevector (w1[k], w1[k], 2, 3);
            z2[G + k] = __builtin_shufflevector (w2[k], w2[k], 2, 3);
        }
    }
    const int last = std::max (n - lag, 0);
    runGroup<G> (s + G, z1 + G, z2 + G, samples + last, n - last);
}

bool bandIsActive (uint64_t mask, int index) noexcept
{
    return (mask >> index) & 1u;
}

/** A missing channel counts as silent. */
bool isSilent (const float* samples, int n) noexcept
{
    if (samples != nullptr)
        for (int i = 0; i < n; ++i)
            if (samples[i] != 0.0f)
                return false;
    return true;
}

double flushed (double v) noexcept
{
    return std::abs (v) < denormalFloor ? 0.0 : v;
}
} // namespace

void LaneEq::configure (const EqBandSets& bands, bool adaptiveQ, float outputDb, int32_t counter, double sampleRate) noexcept
{
    if (counter == lastCounter && sampleRate == lastSampleRate)
        return;

    const bool fresh = lastCounter == -1;
    const float db = std::isfinite (outputDb) ? std::min (std::max (outputDb, -15.0f), 15.0f) : 0.0f;
    targetGain = std::pow (10.0f, db / 20.0f);
    if (fresh)
        currentGain = targetGain;   // nothing was heard through the old gain
    lastCounter = counter;
    lastSampleRate = sampleRate;
    activeMask = 0;

    for (int set = 0; set < eqBandSetCount; ++set)
    {
        for (int b = 0; b < eqBandsPerSet; ++b)
        {
            const int index = set * eqBandsPerSet + b;
            const auto& band = bands[(size_t) set][(size_t) b];
            const auto designed = designEqBand (band, sampleRate, adaptiveQ);
            const int32_t type = clampEqBand (band).type;
            auto& old = filters[(size_t) index];
            if (designed.sectionCount > 0
                && (old.sectionCount == 0 || old.sectionCount != designed.sectionCount || designedTypes[(size_t) index] != type))
                memories[(size_t) index] = {};
            old = designed;
            designedTypes[(size_t) index] = type;
            if (designed.sectionCount > 0)
                activeMask |= uint64_t (1) << index;
        }
    }
    buildRoutes();
}

void LaneEq::buildRoutes() noexcept
{
    leftRight.count = midSide.count = 0;
    addSets (leftRight, eqSetStereo, eqSetStereo);
    addSets (leftRight, eqSetLeft, eqSetRight);
    addSets (midSide, eqSetMid, eqSetSide);
}

void LaneEq::addSets (Route& route, int setA, int setB) noexcept
{
    // Each signal sees its set's bands in order; a band on only one side, or with fewer
    // sections, is padded with identities on the other, which pass a sample unchanged.
    const BiquadCoefficients identity;
    for (int band = 0; band < eqBandsPerSet; ++band)
    {
        const int index[2] = { setA * eqBandsPerSet + band, setB * eqBandsPerSet + band };
        int sections[2] = {};
        for (int side = 0; side < 2; ++side)
            if (bandIsActive (activeMask, index[side]))
                sections[side] = filters[(size_t) index[side]].sectionCount;
        for (int k = 0; k < std::max (sections[0], sections[1]); ++k)
        {
            const BiquadCoefficients* c[2];
            auto& memoryIndex = route.memoryIndex[(size_t) route.count];
            for (int side = 0; side < 2; ++side)
            {
                const bool real = k < sections[side];
                c[side] = real ? &filters[(size_t) index[side]].sections[(size_t) k] : &identity;
                memoryIndex[(size_t) side] = real ? (int16_t) ((index[side] * 2 + side) * eqMaxSections + k) : noMemory;
            }
            route.sections[(size_t) route.count++] = { SamplePair { c[0]->b0, c[1]->b0 }, SamplePair { c[0]->b1, c[1]->b1 },
                                                       SamplePair { c[0]->b2, c[1]->b2 }, SamplePair { c[0]->a1, c[1]->a1 },
                                                       SamplePair { c[0]->a2, c[1]->a2 } };
        }
    }
}

LaneEq::Memory& LaneEq::memoryAt (int index) noexcept
{
    const int section = index % eqMaxSections, channel = (index / eqMaxSections) % 2, band = index / (2 * eqMaxSections);
    return memories[(size_t) band][(size_t) channel][(size_t) section];
}

void LaneEq::process (float* left, float* right, int numSamples) noexcept
{
    runBands (left, right, numSamples);

    if (targetGain == 1.0f && currentGain == 1.0f)
        return;
    if (numSamples > 0)
    {
        // The difference of two floats is exact in double, so the last sample gets exactly the target.
        const double start = currentGain, difference = (double) targetGain - currentGain;
        for (float* channel : { left, right })
        {
            if (channel == nullptr)
                continue;
            if (difference == 0.0)
            {
                for (int i = 0; i < numSamples; ++i)
                    channel[i] *= targetGain;
                continue;
            }
            for (int i = 0; i < numSamples; ++i)
                channel[i] *= (float) (start + difference * ((double) (i + 1) / numSamples));
        }
    }
    currentGain = targetGain;
}

void LaneEq::runBands (float* left, float* right, int numSamples) noexcept
{
    if (activeMask == 0 || (isSilent (left, numSamples) && isSilent (right, numSamples) && memoriesAtRest()))
        return;   // silence through filters at rest stays silence and leaves them at rest

    if (processorHasAvx())
        runChunksAvx (left, right, numSamples);
    else
        runChunksPlain (left, right, numSamples);
}

void LaneEq::runChunksPlain (float* left, float* right, int numSamples) noexcept
{
    runChunks (left, right, numSamples);
}

QUILLMOTH_AVX_TARGET void LaneEq::runChunksAvx (float* left, float* right, int numSamples) noexcept
{
    runChunks (left, right, numSamples);
}

[[gnu::always_inline]] inline void LaneEq::runChunks (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        float* l = left != nullptr ? left + start : nullptr;
        float* r = right != nullptr ? right + start : nullptr;
        runRoute (leftRight, l, r, n);
        if ((activeMask & midSideMask) != 0 && l != nullptr && r != nullptr)
            runMidSide (l, r, n);
    }
}

[[gnu::always_inline]] inline void LaneEq::runRoute (const Route& route, float* a, float* b, int n) noexcept
{
    if (route.count == 0)
        return;

    // A missing channel runs as silence and is not written.
    SamplePair samples[chunkLength];
    for (int i = 0; i < n; ++i)
        samples[i] = SamplePair { a != nullptr ? a[i] : 0.0f, b != nullptr ? b[i] : 0.0f };

    SamplePair z1[maxRouteSections], z2[maxRouteSections];
    for (int k = 0; k < route.count; ++k)
        for (int side = 0; side < 2; ++side)
        {
            const int index = route.memoryIndex[(size_t) k][(size_t) side];
            const Memory m = index == noMemory ? Memory {} : memoryAt (index);
            z1[k][side] = m.z1;
            z2[k][side] = m.z2;
        }

    int first = 0;
    for (; first + 2 * groupLength <= route.count; first += 2 * groupLength)
        runGroupPair<groupLength> (&route.sections[(size_t) first], z1 + first, z2 + first, samples, n);
    for (; first < route.count; first += groupLength)
    {
        const auto* s = &route.sections[(size_t) first];
        switch (std::min (groupLength, route.count - first))
        {
            case 1: runGroup<1> (s, z1 + first, z2 + first, samples, n); break;
            case 2: runGroup<2> (s, z1 + first, z2 + first, samples, n); break;
            case 3: runGroup<3> (s, z1 + first, z2 + first, samples, n); break;
            default: runGroup<groupLength> (s, z1 + first, z2 + first, samples, n); break;
        }
    }

    for (int k = 0; k < route.count; ++k)
        for (int side = 0; side < 2; ++side)
            if (const int index = route.memoryIndex[(size_t) k][(size_t) side]; index != noMemory)
                memoryAt (index) = { flushed (z1[k][side]), flushed (z2[k][side]) };

    for (float* channel : { a, b })
        if (channel != nullptr)
        {
            const int side = channel == a ? 0 : 1;
            for (int i = 0; i < n; ++i)
                channel[i] = (float) samples[i][side];
        }
}

[[gnu::always_inline]] inline void LaneEq::runMidSide (float* left, float* right, int n) noexcept
{
    float mid[chunkLength], side[chunkLength];
    for (int i = 0; i < n; ++i)
    {
        mid[i] = 0.5f * (left[i] + right[i]);
        side[i] = 0.5f * (left[i] - right[i]);
    }
    runRoute (midSide, mid, side, n);
    for (int i = 0; i < n; ++i)
    {
        left[i] = mid[i] + side[i];
        right[i] = mid[i] - side[i];
    }
}

bool LaneEq::memoriesAtRest() const noexcept
{
    for (const auto& band : memories)
        for (const auto& channel : band)
            for (const auto& m : channel)
                if (m.z1 != 0.0 || m.z2 != 0.0)
                    return false;
    return true;
}

void LaneEq::clearMemories() noexcept
{
    for (auto& band : memories)
        band = {};
}

void LaneEq::bypassReset() noexcept
{
    if (lastCounter == -1)
        return;
    reset();
}

void LaneEq::prepare() noexcept
{
    reset();
}

void LaneEq::reset() noexcept
{
    clearMemories();
    lastCounter = -1;
    currentGain = targetGain;
}
