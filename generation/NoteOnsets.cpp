#include "generation/NoteOnsets.h"

#include "generation/OnsetSearch.h"
#include "generation/PitchEstimation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>

namespace NoteOnsets
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int bins = window / 2;
constexpr double bandEdgesHz[] = { 150.0, 600.0, 4000.0 };
} // namespace

FrameAnalysis analyseFrames (const std::vector<float>& x, double sr)
{
    const auto n = (int64_t) x.size();
    const auto frames = (size_t) (n / hop + 1);
    FrameAnalysis a;
    a.rms.resize (frames);
    a.flux.resize (frames);
    a.centroid.resize (frames);
    for (auto& band : a.bandRms)
        band.resize (frames);

    std::array<float, window> hann {};
    for (int k = 0; k < window; ++k)
        hann[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * k / (window - 1)));
    std::array<int, bins + 1> bandOf {};
    for (int k = 1; k <= bins; ++k)
    {
        const double hz = k * sr / window;
        bandOf[(size_t) k] = (int) (std::upper_bound (std::begin (bandEdgesHz), std::end (bandEdgesHz), hz) - std::begin (bandEdgesHz));
    }

    std::vector<std::complex<float>> spectrum ((size_t) window);
    std::array<float, bins + 1> previous {}, current {};
    for (size_t j = 0; j < frames; ++j)
    {
        const int64_t first = (int64_t) j * hop - window / 2;
        const auto from = (int) std::max<int64_t> (0, -first), to = (int) std::min<int64_t> (window, n - first);
        std::fill (spectrum.begin(), spectrum.end(), std::complex<float>());
        double squares = 0.0;
        for (int k = from; k < to; ++k)
        {
            const float s = x[(size_t) (first + k)];
            squares += (double) s * s;
            spectrum[(size_t) k] = { s * hann[(size_t) k], 0.0f };
        }
        a.rms[j] = (float) std::sqrt (squares / window);

        fftInPlace (spectrum);
        float flux = 0.0f;
        double weighted = 0.0, total = 0.0;
        std::array<double, bandCount> bandEnergy {};
        for (int k = 1; k <= bins; ++k)
        {
            const float power = std::norm (spectrum[(size_t) k]);
            const float m = std::sqrt (power);
            current[(size_t) k] = std::log (1.0f + 100.0f * m);
            const float before = std::max ({ previous[(size_t) k - 1], previous[(size_t) k],
                                             previous[(size_t) std::min (k + 1, bins)] });
            flux += std::max (current[(size_t) k] - before, 0.0f);
            weighted += k * (sr / window) * m;
            total += m;
            bandEnergy[(size_t) bandOf[(size_t) k]] += power;
        }
        a.flux[j] = flux;
        a.centroid[j] = total > 0.0 ? (float) (weighted / total) : 0.0f;
        // The band's share of the windowed spectrum times the plain rms: the window alone makes a
        // held chord's band levels swell and fall with its beats.
        double energy = 0.0;
        for (double e : bandEnergy)
            energy += e;
        for (int b = 0; b < bandCount; ++b)
            a.bandRms[(size_t) b][j] = energy > 0.0 ? (float) (a.rms[j] * std::sqrt (bandEnergy[(size_t) b] / energy)) : 0.0f;
        previous = current;
    }
    return a;
}

float largestIn (const std::vector<float>& v, int64_t from, int64_t to) noexcept   // [from, to], clipped
{
    float best = 0.0f;
    for (int64_t i = std::max<int64_t> (from, 0); i <= std::min<int64_t> (to, (int64_t) v.size() - 1); ++i)
        best = std::max (best, v[(size_t) i]);
    return best;
}

namespace
{
/** The value at rank floor((c - 1) x 0.99) of the c positive values; 0 when there are none. */
float percentile99 (const std::vector<float>& values)
{
    std::vector<float> positive;
    for (float f : values)
        if (f > 0.0f)
            positive.push_back (f);
    if (positive.empty())
        return 0.0f;
    const auto at = positive.begin() + (std::ptrdiff_t) ((double) (positive.size() - 1) * 0.99);
    std::nth_element (positive.begin(), at, positive.end());
    return *at;
}

float smallestIn (const std::vector<float>& v, int64_t from, int64_t to) noexcept   // [from, to], clipped; 0 when empty
{
    from = std::max<int64_t> (from, 0);
    to = std::min<int64_t> (to, (int64_t) v.size() - 1);
    if (from > to)
        return 0.0f;
    float least = v[(size_t) from];
    for (int64_t i = from + 1; i <= to; ++i)
        least = std::min (least, v[(size_t) i]);
    return least;
}

/** A hit is heard when the level rises by 4 dB over its quietest value in the 23 ms before the
    frame: a note after a short gap or a dip. A steady or decaying sound does not rise, whatever
    rang 20..50 ms earlier. On drum lanes a band may rise instead while the whole goes on (an 808
    tail may die away under the hit, but the splatter of a sound that stops is no hit): by
    4 dB when it carries a tenth of the level (a hat over a ringing kick; 8 dB below 150 Hz, where
    two overlapping kicks beat), by 1.6 dB when one of the noise bands above 600 Hz carries a third
    (a hat over a snare's noise or choking an open hat; that much noise hardly wavers within a
    window). On pitched lanes band shares swing with where a low note's wave edges fall in the
    window, so they are not used there. */
bool risesOverWhatRings (const FrameAnalysis& a, int64_t j, bool drums, float floorRms) noexcept
{
    // Well above the slow swell of a held chord or a detuned pad, well below any real re-attack.
    constexpr float riseFactor = 1.6f;
    constexpr std::array<float, bandCount> bandRiseFactor { 2.5f, riseFactor, riseFactor, riseFactor };
    constexpr float noiseBandRiseFactor = 1.2f;
    const float after = largestIn (a.rms, j, j + 4), before = smallestIn (a.rms, j - 8, j - 1);
    if (after > riseFactor * before)
        return true;
    if (! drums || after < 0.9f * before || largestIn (a.rms, j + 4, j + 8) < 0.75f * before)
        return false;
    for (size_t b = 0; b < bandCount; ++b)
    {
        const float bandAfter = largestIn (a.bandRms[b], j, j + 4), bandBefore = smallestIn (a.bandRms[b], j - 8, j - 1);
        if (bandAfter < 4.0f * floorRms)
            continue;
        if ((bandAfter >= 0.1f * after && bandAfter > bandRiseFactor[b] * bandBefore)
            || (b >= highMidBand && bandAfter >= 0.33f * after && bandAfter > noiseBandRiseFactor * bandBefore))
            return true;
    }
    return false;
}

/** Where sound starts again after at least 5 ms below 6 % of the peak of its next 10 ms and below
    a tenth of the 10 ms before (a gap a listener hears between two notes, however short the notes
    are), to the millisecond. The new sound must reach loudEnough (on the rms scale). */
std::vector<int32_t> onsetsAfterGaps (const std::vector<float>& x, double sr, float loudEnough)
{
    const auto block = std::max<int64_t> ((int64_t) (0.001 * sr), 1);
    const auto count = (int64_t) x.size() / block;
    std::vector<float> peaks ((size_t) count);
    for (int64_t b = 0; b < count; ++b)
        for (int64_t i = b * block; i < (b + 1) * block; ++i)
            peaks[(size_t) b] = std::max (peaks[(size_t) b], std::abs (x[(size_t) i]));

    constexpr int64_t quietBlocks = 5, aheadBlocks = 10;
    const float loudPeak = loudEnough * std::sqrt (2.0f);
    std::vector<int32_t> onsets;
    for (int64_t b = quietBlocks; b < count; ++b)
    {
        const float quiet = 0.06f * largestIn (peaks, b, b + aheadBlocks - 1);
        if (peaks[(size_t) b] < quiet || quiet < 0.06f * loudPeak)
            continue;
        // The quiet must also be a drop from what sounded before (or silence all along): near a
        // zero crossing of a low tail the samples dip for a few ms without any gap.
        const float inGap = largestIn (peaks, b - quietBlocks, b - 1);
        const float before = largestIn (peaks, b - quietBlocks - aheadBlocks, b - quietBlocks - 1);
        if (inGap >= quiet || (inGap > 0.1f * before && before >= quiet))
            continue;
        auto i = b * block;
        while (std::abs (x[(size_t) i]) < quiet)
            ++i;
        // Back to where the rise leaves silence (1 % of the peak), within the block before.
        const float silent = quiet / 6.0f;
        while (i > (b - 1) * block && std::abs (x[(size_t) i - 1]) >= silent)
            --i;
        onsets.push_back ((int32_t) i);
    }
    return onsets;
}

/** Both detectors' onsets in time order. Of two closer than the minimum distance the one after a
    gap wins (its position is exact), else the earlier. */
std::vector<int32_t> mergeDetections (const std::vector<int32_t>& fromFlux, const std::vector<int32_t>& afterGaps,
                                      int64_t minimumDistance)
{
    std::vector<std::pair<int32_t, bool>> all;
    for (int32_t p : fromFlux)
        all.push_back ({ p, false });
    for (int32_t p : afterGaps)
        all.push_back ({ p, true });
    std::sort (all.begin(), all.end());

    std::vector<std::pair<int32_t, bool>> kept;
    for (const auto& onset : all)
    {
        if (kept.empty() || (int64_t) onset.first - kept.back().first >= minimumDistance)
            kept.push_back (onset);
        else if (onset.second && ! kept.back().second)
            kept.back() = onset;
    }
    std::vector<int32_t> positions;
    for (const auto& onset : kept)
        positions.push_back (onset.first);
    return positions;
}

} // namespace
/** Frames where a note starts: flux peaks above their surroundings while the level is up. */
std::vector<int32_t> detectOnsets (const std::vector<float>& x, double sr, bool drums, FrameAnalysis& a, float floorRms)
{
    const auto n = (int64_t) x.size();
    const auto frames = (int64_t) a.flux.size();
    auto& flux = a.flux;
    const auto& rms = a.rms;

    for (int64_t j = 0; j < frames; ++j)
        if ((j + 4) * hop > n)
            flux[(size_t) j] = 0.0f;

    const float p99 = percentile99 (flux);
    if (p99 > 0.0f)
        for (float& f : flux)
            f = std::min (f / p99, 1.5f);

    const double minimumGapSeconds = drums ? 0.035 : 0.08;
    const auto gap = (int64_t) std::ceil (sr * minimumGapSeconds / hop);
    const auto minimumDistance = (int64_t) (minimumGapSeconds * sr);
    const OnsetSearch search (x.data(), (int32_t) n, sr);

    std::vector<int32_t> detected;
    int64_t last = -gap;
    for (int64_t j = 0; j + 1 < frames; ++j)
    {
        const float f = flux[(size_t) j];
        if (f < 0.03f || j - last < gap)
            continue;
        if (largestIn (flux, j - 3, j + 3) > f)
            continue;
        const int64_t meanFrom = std::max<int64_t> (j - 12, 0), meanTo = std::min (j + 3, frames - 1);
        double sum = 0.0;
        for (int64_t i = meanFrom; i <= meanTo; ++i)
            sum += flux[(size_t) i];
        // A hat over the noise of a snare adds little flux to a busy stretch; on drum lanes its
        // rise in its own band (below) is evidence enough.
        if (! drums && f < sum / (double) (meanTo - meanFrom + 1) + 0.05)
            continue;
        const float after = largestIn (rms, j, j + 4);
        if (after < 4.0f * floorRms || ! risesOverWhatRings (a, j, drums, floorRms))
            continue;
        // A ripple in a drum's noise tail just ahead of the next hit borrows that hit's rise;
        // the hit itself, with the stronger flux, must not be shut out by the minimum gap.
        if (drums && largestIn (flux, j + 1, j + gap - 1) > f)
            continue;
        last = j;

        int32_t position;
        if (drums)
            position = search.hitStart ((int32_t) (j * hop));
        else
        {
            int64_t b = j;
            const float rj = rms[(size_t) j];
            for (int64_t i = j - 1; i >= std::max<int64_t> (j - (int64_t) (0.2 * sr / hop), 0); --i)
            {
                if (rms[(size_t) i] > 1.02f * rms[(size_t) i + 1] || rms[(size_t) i] < std::max (0.05f * rj, floorRms))
                    break;
                b = i;
            }
            position = b < j && rms[(size_t) b] < 0.7f * rj ? search.attackStart ((int32_t) (b * hop))
                                                             : search.riseStart ((int32_t) (j * hop), smallestIn (rms, j - 8, j - 1));
        }
        if (! detected.empty() && (int64_t) position - detected.back() < minimumDistance)
            continue;
        detected.push_back (position);
    }
    return mergeDetections (detected, onsetsAfterGaps (x, sr, 4.0f * floorRms), minimumDistance);
}

/** Trigger positions first, then the detected onsets that are not within 40 ms of one already kept. */
std::vector<int32_t> mergeWithTriggers (std::vector<int32_t> detected, const std::vector<double>& hitTimes, int64_t n,
                                        double sr)
{
    std::vector<int32_t> onsets;
    if (hitTimes.empty())
        onsets = std::move (detected);
    else
    {
        for (double t : hitTimes)
        {
            const double s = std::round (sr * t);
            if (std::isfinite (s) && s >= 0.0 && s < (double) n)
                onsets.push_back ((int32_t) s);
        }
        const auto near = (int64_t) (0.04 * sr);
        for (int32_t d : detected)
        {
            const bool close = std::any_of (onsets.begin(), onsets.end(),
                                            [d, near] (int32_t x) { return std::abs ((int64_t) d - x) < near; });
            if (! close)
                onsets.push_back (d);
        }
    }
    std::sort (onsets.begin(), onsets.end());
    onsets.erase (std::unique (onsets.begin(), onsets.end()), onsets.end());
    return onsets;
}
} // namespace NoteOnsets
