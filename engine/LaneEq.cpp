#include "engine/LaneEq.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
using BandMemory = LaneEq::BandMemory;

constexpr double denormalFloor = 1.0e-20;
constexpr int midSideFirstBand = eqSetMid * eqBandsPerSet;
constexpr uint64_t midSideMask = ((uint64_t (1) << (2 * eqBandsPerSet)) - 1) << midSideFirstBand;

template <int N>
struct Cascade
{
    double b0[(size_t) N], b1[(size_t) N], b2[(size_t) N], a1[(size_t) N], a2[(size_t) N];

    explicit Cascade (const EqBandFilter& f) noexcept
    {
        for (int k = 0; k < N; ++k)
        {
            const auto& s = f.sections[(size_t) k];
            b0[k] = s.b0;
            b1[k] = s.b1;
            b2[k] = s.b2;
            a1[k] = s.a1;
            a2[k] = s.a2;
        }
    }

    /** One sample through every section, transposed direct form II, kept in double between sections. */
    double tick (double v, double* z1, double* z2) const noexcept
    {
        for (int k = 0; k < N; ++k)
        {
            const double y = b0[k] * v + z1[k];
            z1[k] = b1[k] * v - a1[k] * y + z2[k];
            z2[k] = b2[k] * v - a2[k] * y;
            v = y;
        }
        return v;
    }
};

template <int N, typename Memories>
void load (const Memories& m, double* z1, double* z2) noexcept
{
    for (int k = 0; k < N; ++k)
    {
        z1[k] = m[(size_t) k].z1;
        z2[k] = m[(size_t) k].z2;
    }
}

template <int N, typename Memories>
void store (Memories& m, const double* z1, const double* z2) noexcept
{
    for (int k = 0; k < N; ++k)
    {
        m[(size_t) k].z1 = z1[k];
        m[(size_t) k].z2 = z2[k];
    }
}

/** Runs cascade A over channel a and, when NB > 0, cascade B over channel b in the same loop:
    two independent chains overlap well. */
template <int NA, int NB>
void runTwo (const EqBandFilter& fa, BandMemory& ma, float* a, const EqBandFilter& fb, BandMemory& mb, float* b, int n) noexcept
{
    const Cascade<NA> ca (fa);
    double za1[(size_t) NA], za2[(size_t) NA];
    load<NA> (ma, za1, za2);
    if constexpr (NB == 0)
    {
        juce::ignoreUnused (fb, mb, b);
        for (int i = 0; i < n; ++i)
            a[i] = (float) ca.tick (a[i], za1, za2);
    }
    else
    {
        const Cascade<NB> cb (fb);
        double zb1[(size_t) NB], zb2[(size_t) NB];
        load<NB> (mb, zb1, zb2);
        for (int i = 0; i < n; ++i)
        {
            a[i] = (float) ca.tick (a[i], za1, za2);
            b[i] = (float) cb.tick (b[i], zb1, zb2);
        }
        store<NB> (mb, zb1, zb2);
    }
    store<NA> (ma, za1, za2);
}

using PairRunner = void (*) (const EqBandFilter&, BandMemory&, float*, const EqBandFilter&, BandMemory&, float*, int);

template <int NA>
PairRunner pairRunner (int nb) noexcept
{
    switch (nb)
    {
        case 1: return runTwo<NA, 1>;
        case 2: return runTwo<NA, 2>;
        case 4: return runTwo<NA, 4>;
        default: return runTwo<NA, 0>;
    }
}

/** One band on channel a and one on channel b; a side with no filter or no channel is skipped. */
void runPair (const EqBandFilter* fa, BandMemory* ma, float* a, const EqBandFilter* fb, BandMemory* mb, float* b, int n) noexcept
{
    int na = fa != nullptr && a != nullptr ? fa->sectionCount : 0;
    int nb = fb != nullptr && b != nullptr ? fb->sectionCount : 0;
    if (na == 0)
    {
        std::swap (fa, fb);
        std::swap (ma, mb);
        std::swap (a, b);
        std::swap (na, nb);
    }
    PairRunner runner = nullptr;
    switch (na)
    {
        case 1: runner = pairRunner<1> (nb); break;
        case 2: runner = pairRunner<2> (nb); break;
        case 4: runner = pairRunner<4> (nb); break;
        default: return;
    }
    runner (*fa, *ma, a, nb > 0 ? *fb : *fa, nb > 0 ? *mb : *ma, b, n);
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

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        float* l = left != nullptr ? left + start : nullptr;
        float* r = right != nullptr ? right + start : nullptr;
        runSets (eqSetStereo, l, eqSetStereo, r, n);
        runSets (eqSetLeft, l, eqSetRight, r, n);
        if ((activeMask & midSideMask) != 0 && l != nullptr && r != nullptr)
            runMidSide (l, r, n);
        flushDenormals();
    }
}

void LaneEq::runSets (int setA, float* a, int setB, float* b, int n) noexcept
{
    // Each channel sees its set's bands in order; the two channels run side by side.
    for (int band = 0; band < eqBandsPerSet; ++band)
    {
        const auto ia = (size_t) (setA * eqBandsPerSet + band), ib = (size_t) (setB * eqBandsPerSet + band);
        const bool onA = bandIsActive (activeMask, (int) ia), onB = bandIsActive (activeMask, (int) ib);
        if (onA || onB)
            runPair (onA ? &filters[ia] : nullptr, &memories[ia][0], a, onB ? &filters[ib] : nullptr,
                     &memories[ib][1], b, n);
    }
}

void LaneEq::runMidSide (float* left, float* right, int n) noexcept
{
    float mid[chunkLength], side[chunkLength];
    for (int i = 0; i < n; ++i)
    {
        mid[i] = 0.5f * (left[i] + right[i]);
        side[i] = 0.5f * (left[i] - right[i]);
    }
    runSets (eqSetMid, mid, eqSetSide, side, n);
    for (int i = 0; i < n; ++i)
    {
        left[i] = mid[i] + side[i];
        right[i] = mid[i] - side[i];
    }
}

void LaneEq::flushDenormals() noexcept
{
    for (int index = 0; index < eqBandCount; ++index)
    {
        if (! bandIsActive (activeMask, index))
            continue;
        for (auto& channel : memories[(size_t) index])
            for (auto& m : channel)
            {
                if (std::abs (m.z1) < denormalFloor)
                    m.z1 = 0.0;
                if (std::abs (m.z2) < denormalFloor)
                    m.z2 = 0.0;
            }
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
