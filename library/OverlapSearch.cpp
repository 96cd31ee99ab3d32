#include "library/OverlapSearch.h"
#include "library/TimeStretch.h"

#include "library/VectorKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

using OverlapSearch::OverlapScratch;
using OverlapSearch::Placement;

namespace
{
//==============================================================================
// Overlap search

constexpr double noScore = -1.0e30;

struct Candidate
{
    int position;
    double score;
};

double scoreOf (double cross, double energy, double refEnergy, int p, Placement placement) noexcept
{
    const double drift = std::max (0.0, std::abs (p - placement.expected) - placement.freeZone) / 32.0;
    return cross / std::sqrt ((energy + 1e-9) * refEnergy) - 0.2 * drift * drift;
}

constexpr double maxFreeZone = 2048.0;       // half a period of 4096 samples, 11 Hz at 44.1 kHz
constexpr double minFreeZone = 32.0;         // smaller zones are left out
constexpr float crossingHysteresis = 0.25f;  // of the block's RMS

// Half the period of the reference block's dominant tone, from its crossings of +-a quarter of
// its RMS: the longest half period that fits the count, as a block holds one crossing more or
// less than its length in half periods. A continuation that keeps the phase of a low tone may lie
// up to half a period from the map's position; a penalty from the first sample would pull every
// frame off that phase, and a stretched bass would come out detuned and rough. Drums, noise and
// high tones cross often and get no free zone, which holds their frames close to the map.
double freeZoneFor (const std::vector<float>& everySecondSample) noexcept
{
    double energy = 0.0;
    for (float x : everySecondSample)
        energy += (double) x * x;
    const auto level = (float) (crossingHysteresis * std::sqrt (energy / (double) std::max<size_t> (1, everySecondSample.size())));
    if (! (level > 0.0f))
        return 0.0;

    int crossings = 0, side = 0;
    for (float x : everySecondSample)
    {
        const int now = x > level ? 1 : (x < -level ? -1 : 0);
        if (now != 0 && now != side)
        {
            crossings += side != 0 ? 1 : 0;
            side = now;
        }
    }
    if (crossings <= 1)
        return maxFreeZone;
    const double halfPeriod = 2.0 * (double) everySecondSample.size() / (crossings - 1);
    return halfPeriod > minFreeZone ? std::min (halfPeriod, maxFreeZone) : 0.0;
}

// Copies every `stride`-th sample, so that strided sums become plain dot products.
void gather (const float* from, int stride, int count, std::vector<float>& to)
{
    to.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
        to[(size_t) i] = from[(std::ptrdiff_t) i * stride];
}

// Every position in lo..hi against every second sample of the reference. Scores are taken in
// ascending position, so the lowest position wins a tie.
Candidate searchFine (const float* signal, int lo, int hi, int count, Placement placement, Candidate best,
                      OverlapScratch& scratch)
{
    const int terms = (count + 1) / 2;
    const float* ref = scratch.fineRef.data();
    const double refEnergy = 1e-9 + (double) dotProduct (ref, ref, terms);

    std::array<double, 32> scores {};
    const int positions = hi - lo + 1;
    for (int parity = 0; parity < 2 && parity < positions; ++parity)
    {
        const int base = lo + parity;
        const int steps = (hi - base) / 2 + 1;
        gather (signal + base, 2, steps + terms - 1, scratch.fineGathered);
        for (int q = 0; q < steps; ++q)
        {
            const float* x = scratch.fineGathered.data() + q;
            const int p = base + 2 * q;
            scores[(size_t) (p - lo)] = scoreOf (dotProduct (x, ref, terms), dotProduct (x, x, terms), refEnergy, p, placement);
        }
    }

    for (int p = lo; p <= hi; ++p)
        if (scores[(size_t) (p - lo)] > best.score)
            best = { p, scores[(size_t) (p - lo)] };
    return best;
}

// Keeps the three best coarse candidates, best first; a newcomer must beat the third strictly.
void rankCandidate (std::array<Candidate, 3>& best, Candidate c) noexcept
{
    if (! (c.score > best[2].score))
        return;
    int slot = 2;
    while (slot > 0 && c.score > best[(size_t) slot - 1].score)
    {
        best[(size_t) slot] = best[(size_t) slot - 1];
        --slot;
    }
    best[(size_t) slot] = c;
}

// Every fourth position against every fourth sample: a sliding dot product over the gathered
// samples, with the energies from running sums.
std::array<Candidate, 3> searchCoarse (const float* signal, int lo, int hi, const float* ref, int count,
                                       Placement placement, OverlapScratch& scratch)
{
    std::array<Candidate, 3> best;
    best.fill ({ placement.expected, noScore });

    const int positions = (hi - lo) / 4 + 1;
    const int terms = (count + 3) / 4;
    gather (signal + lo, 4, positions + terms - 1, scratch.gathered);
    gather (ref, 4, terms, scratch.gatheredRef);

    auto& prefix = scratch.prefixEnergy;
    prefix.resize (scratch.gathered.size() + 1);
    prefix[0] = 0.0;
    for (size_t j = 0; j < scratch.gathered.size(); ++j)
        prefix[j + 1] = prefix[j] + (double) scratch.gathered[j] * scratch.gathered[j];

    scratch.cross.resize ((size_t) positions);
    slidingDotProducts (scratch.gathered.data(), scratch.gatheredRef.data(), terms, positions, scratch.cross.data());

    const float* r = scratch.gatheredRef.data();
    const double refEnergy = 1e-9 + (double) dotProduct (r, r, terms);
    for (int k = 0; k < positions; ++k)
    {
        const double energy = prefix[(size_t) (k + terms)] - prefix[(size_t) k];
        const int p = lo + 4 * k;
        rankCandidate (best, { p, scoreOf (scratch.cross[(size_t) k], energy, refEnergy, p, placement) });
    }
    return best;
}
} // namespace

double OverlapSearch::prepareReference (const float* signal, int refIndex, int count, OverlapScratch& scratch)
{
    gather (signal + refIndex, 2, (count + 1) / 2, scratch.fineRef);
    return freeZoneFor (scratch.fineRef);
}

int OverlapSearch::searchBestOverlap (const float* signal, int lo, int hi, int refIndex, Placement placement, int count,
                       OverlapScratch& scratch)
{
    const int expected = placement.expected;
    if (hi - lo < 24)
        return searchFine (signal, lo, hi, count, placement, { expected, noScore }, scratch).position;

    const float* ref = signal + refIndex;

    const auto coarse = searchCoarse (signal, lo, hi, ref, count, placement, scratch);
    Candidate best { coarse[0].position, noScore };
    for (const auto& c : coarse)
        if (c.score >= -1.0e29)
            best = searchFine (signal, std::max (lo, c.position - 3), std::min (hi, c.position + 3), count,
                               placement, best, scratch);
    return best.position;
}

int findBestOverlap (const float* signal, int lo, int hi, int refIndex, int expected, int count)
{
    try
    {
        if (signal == nullptr || count < 1 || hi < lo)
            return expected;
        OverlapScratch scratch;
        const double freeZone = OverlapSearch::prepareReference (signal, refIndex, count, scratch);
        return OverlapSearch::searchBestOverlap (signal, lo, hi, refIndex, { expected, freeZone }, count, scratch);
    }
    catch (...)
    {
        return expected;
    }
}
