#include "library/BeatGridFit.h"

#include "library/AnalysisNumerics.h"
#include "library/OnsetDetection.h"

#include <algorithm>
#include <cmath>

using namespace AnalysisNumerics;

const BeatGridVariant fullBandBeatGrid { 0.0, 0.1, 0.25 };
const BeatGridVariant highBandBeatGrid { 2500.0, 0.12, 0.4 };

const BeatGridSettings beatGridSettings {
    16384, 8000.0,      // minSamples, minSampleRate
    4,                  // minOnsets
    1e-9,               // strengthFloor
    0.12, 0.012,        // phase limit
    0.00025,            // phase step
    0.003,              // sigma
    0.97, 0.0005, 1.0301, 0.0004,
    1.15,               // scale gain factor
    0.05,               // minScaleSearchScore
    0.55, 0.85, 0.12,   // ambiguous odd sixteenths
    0.45,               // minAssignedShare
    4,                  // minAnchorsFloor
    0.48,               // swing delay
    0.004,              // minSourceGapSec
    0.4, 2.5,           // gap ratios
    0.0008              // minShiftSec
};

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double expUnderflow = -746.0;

struct StrongOnset
{
    double position, strength;
};

/** Comb of one tooth every two sixteenths, scored over the phase window at one tempo scale. */
class CombPhaseScore
{
public:
    CombPhaseScore (double nominalSixteenth, double limit, double sampleRate, const std::vector<StrongOnset>& strongOnsets,
                    double sigma)
        : sixteenth (nominalSixteenth), phaseLimit (limit), phaseStep (beatGridSettings.phaseStepSec * sampleRate),
          onsets (strongOnsets), inverseSigmaSquared (1.0 / (sigma * sigma))
    {
        // The last phase lands on the limit in exact arithmetic; keep it despite rounding.
        const double lastPhase = phaseLimit + 1e-9 * phaseStep;

        while (phaseLimit >= 0.0 && -phaseLimit + (double) phaseCount * phaseStep <= lastPhase)
            ++phaseCount;
    }

    double operator() (double scale, double& bestPhase) const
    {
        bestPhase = 0.0;

        if (phaseLimit < 0.0)
            return -1.0;

        const double half = scale * sixteenth;
        const double period = 2.0 * half;
        scores.assign ((size_t) phaseCount, 0.0);

        // Onsets outside, phases inside: each phase still sums its onsets in time order, and the
        // distance to the nearest tooth only needs one reduction per onset.
        for (const auto& onset : onsets)
        {
            const double x = onset.position + phaseLimit;
            double first = x - period * std::floor (x / period);

            if (first > half)
                first -= period;

            for (int64_t i = 0; i < phaseCount; ++i)
            {
                // Distance to the nearest tooth, in (-half, half]; the window is shorter than a
                // period, so it wraps at most once.
                double d = first - (double) i * phaseStep;

                if (d <= -half)
                    d += period;

                const double exponent = -d * d * inverseSigmaSquared;

                // exp() is exactly 0 down there; skipping it saves its slow underflow path.
                if (exponent > expUnderflow)
                    scores[(size_t) i] += onset.strength * std::exp (exponent);
            }
        }

        double bestScore = -1.0;

        for (int64_t i = 0; i < phaseCount; ++i)
        {
            if (scores[(size_t) i] > bestScore)
            {
                bestScore = scores[(size_t) i];
                bestPhase = -phaseLimit + (double) i * phaseStep;
            }
        }

        return bestScore;
    }

private:
    double sixteenth, phaseLimit, phaseStep;
    const std::vector<StrongOnset>& onsets;
    double inverseSigmaSquared;
    int64_t phaseCount = 0;
    mutable std::vector<double> scores;
};

std::vector<StrongOnset> strongOnsetsOf (const std::vector<Onset>& onsets, double sampleRate, double fraction)
{
    double largest = beatGridSettings.strengthFloor;

    for (const auto& onset : onsets)
        largest = std::max (largest, onset.strength);

    std::vector<StrongOnset> strong;

    for (const auto& onset : onsets)
        if (onset.strength >= fraction * largest)
            strong.push_back ({ onset.timeSec * sampleRate, onset.strength });

    return strong;
}

} // namespace

void pruneAnchors (std::vector<WarpAnchor>& anchors, int n, double sampleRate)
{
    const auto& cfg = beatGridSettings;
    const double minSourceGap = cfg.minSourceGapSec * sampleRate;

    while (anchors.size() >= 4)
    {
        bool removed = false;
        const size_t count = anchors.size();

        for (size_t i = 0; i < count && ! removed; ++i)
        {
            const size_t j = (i + 1) % count;
            const double wrap = j == 0 ? 1.0 : 0.0;
            const double sourceGap = wrap + anchors[j].sourceFraction - anchors[i].sourceFraction;
            const double targetGap = wrap + anchors[j].targetFraction - anchors[i].targetFraction;

            if ((double) n * sourceGap < minSourceGap || targetGap <= 0.0
                || targetGap / sourceGap < cfg.minGapRatio || targetGap / sourceGap > cfg.maxGapRatio)
            {
                anchors.erase (anchors.begin() + (std::ptrdiff_t) j);
                removed = true;
            }
        }

        if (! removed)
            break;
    }
}

std::vector<float> removeLowBand (const float* samples, int n, double sampleRate, double cornerHz)
{
    if (samples == nullptr || n <= 0)
        return {};

    const double a = std::exp (-twoPi * cornerHz / sampleRate);
    double l1 = 0.0, l2 = 0.0;
    std::vector<float> out ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const double x = finiteOrZero (samples[i]);
        l1 = (1.0 - a) * x + a * l1;
        l2 = (1.0 - a) * l1 + a * l2;

        if (std::abs (l1) < 1e-20) l1 = 0.0;
        if (std::abs (l2) < 1e-20) l2 = 0.0;

        out[(size_t) i] = (float) (x - l2);
    }

    return out;
}

std::vector<WarpAnchor> fitBeatGrid (const float* samples, int n, double sampleRate, int bars,
                                     double swing, bool highBand)
{
    const auto& cfg = beatGridSettings;
    const auto& variant = highBand ? highBandBeatGrid : fullBandBeatGrid;

    if (samples == nullptr || bars < 1 || n < cfg.minSamples || ! isRateAtLeast (sampleRate, cfg.minSampleRate))
        return {};

    std::vector<Onset> onsets;

    if (highBand)
    {
        const auto filtered = removeLowBand (samples, n, sampleRate, variant.lowPassHz);
        onsets = detectOnsetsPrecise (filtered.data(), n, sampleRate);
    }
    else
    {
        onsets = detectOnsetsPrecise (samples, n, sampleRate);
    }

    if ((int) onsets.size() < cfg.minOnsets)
        return {};

    const auto strong = strongOnsetsOf (onsets, sampleRate, variant.strongFraction);
    const int64_t sixteenthsInLoop = 16 * (int64_t) bars;
    const int64_t minAnchors = std::max<int64_t> (cfg.minAnchorsFloor, 2 * (int64_t) bars);

    // Every anchor comes from a distinct strong onset, so too few of them can never succeed; this
    // also keeps absurd bar counts away from the index arithmetic below.
    if ((int) strong.size() < cfg.minOnsets || (int64_t) strong.size() < minAnchors)
        return {};

    const double sixteenth = (double) n / (double) sixteenthsInLoop;
    const double phaseLimit = std::min (cfg.phaseLimitSixteenths * sixteenth, cfg.phaseLimitSec * sampleRate);
    const CombPhaseScore combPhaseScore (sixteenth, phaseLimit, sampleRate, strong, cfg.sigmaSec * sampleRate);

    double bestPhase = 0.0, bestScale = 1.0;
    double bestScore = combPhaseScore (1.0, bestPhase);
    const double ownPhase = bestPhase;

    // A comb that finds nothing at the loop's own tempo (hits only on the off sixteenths, say)
    // would take any other tempo that lines up a few hits by chance and slide the rest of the
    // pattern onto the wrong sixteenths: there is then no tempo to correct.
    double strongest = 0.0;
    for (const auto& onset : strong)
        strongest = std::max (strongest, onset.strength);
    const bool searchScale = bestScore >= cfg.minScaleSearchScore * strongest;

    for (int i = 0; searchScale; ++i)
    {
        const double scale = cfg.firstScale + cfg.scaleStep * i;

        if (scale > cfg.scaleLimit)
            break;

        if (std::abs (scale - 1.0) < cfg.scaleSkip)
            continue;

        double phase = 0.0;
        const double score = combPhaseScore (scale, phase);

        if (score > cfg.scaleGainFactor * bestScore && score > bestScore)
        {
            bestScore = score;
            bestPhase = phase;
            bestScale = scale;
        }
    }

    // The strong onsets placed on the sixteenths of a grid of this phase and scale.
    const auto assignToGrid = [&] (double phase, double scale)
    {
        const double fitted = scale * sixteenth;
        std::vector<BeatGridCandidate> candidates;
        int ambiguous = 0;

        for (const auto& onset : strong)
        {
            const double z = (onset.position - phase) / fitted;
            double u = z - 2.0 * std::floor (z / 2.0);

            if (u >= 1.5)
                u -= 2.0;

            if (u >= cfg.ambiguousLow && u <= cfg.ambiguousHigh)
                ++ambiguous;

            const double nearest = std::floor (z + 0.5);
            const double deviation = z - nearest;
            int32_t index = -1;

            // A hit that sits on a sixteenth of the loop's own grid keeps it whatever tempo the comb
            // took: the fit may take out its few milliseconds, never move it to the next sixteenth.
            // Only a hit that has drifted away from every sixteenth is placed by the fitted tempo.
            const double own = onset.position / sixteenth;
            const bool onOwnGrid = std::abs (own - std::floor (own + 0.5)) <= variant.toleranceSixteenths;
            const bool keepsItsSixteenth = ! onOwnGrid || nearest == std::floor (own + 0.5);

            if (keepsItsSixteenth && std::abs (deviation) <= variant.toleranceSixteenths)
            {
                const int64_t r = truncToInt64 (nearest);
                index = (int32_t) ((sixteenthsInLoop + r % sixteenthsInLoop) % sixteenthsInLoop);
            }

            candidates.push_back ({ onset.position, onset.strength, index, deviation });
        }

        const bool oddAmbiguous = ambiguous > cfg.ambiguousShare * (double) strong.size();
        std::vector<BeatGridCandidate> kept;

        for (const auto& candidate : candidates)
            if (candidate.index >= 0 && ! (oddAmbiguous && candidate.index % 2 != 0))
                kept.push_back (candidate);

        return kept;
    };

    const auto enoughAssigned = [&] (const std::vector<BeatGridCandidate>& kept)
    { return (double) kept.size() >= cfg.minAssignedShare * (double) strong.size(); };

    auto kept = assignToGrid (bestPhase, bestScale);

    // A tempo the comb took because it lined up a few hits by chance, leaving most of the pattern
    // unplaced, explains the loop worse than its own tempo does.
    if (! enoughAssigned (kept) && bestScale != 1.0)
        kept = assignToGrid (ownPhase, 1.0);

    if (! enoughAssigned (kept))
        return {};

    std::sort (kept.begin(), kept.end(),
               [] (const BeatGridCandidate& a, const BeatGridCandidate& b) { return a.position < b.position; });

    std::vector<BeatGridCandidate> merged;

    for (const auto& candidate : kept)
    {
        if (merged.empty() || merged.back().index != candidate.index)
            merged.push_back (candidate);
        else if (std::abs (candidate.deviation) < std::abs (merged.back().deviation))
            merged.back() = candidate;
    }

    if ((int64_t) merged.size() < minAnchors)
        return {};

    const double swingDelay = cfg.swingDelay * (std::isfinite (swing) ? std::clamp (swing, 0.0, 1.0) : 0.0);
    std::vector<WarpAnchor> anchors;

    for (const auto& candidate : merged)
    {
        const double swung = candidate.index % 2 != 0 ? swingDelay : 0.0;
        anchors.push_back ({ ((double) candidate.index + swung) / (double) sixteenthsInLoop,
                             candidate.position / (double) n });
    }

    pruneAnchors (anchors, n, sampleRate);

    if ((int64_t) anchors.size() < minAnchors)
        return {};

    double maxShift = 0.0;

    for (const auto& anchor : anchors)
        maxShift = std::max (maxShift, (double) n * std::abs (anchor.sourceFraction - anchor.targetFraction));

    if (maxShift < cfg.minShiftSec * sampleRate)
        return {};

    return anchors;
}
