#include "library/TimeStretch.h"

#include "engine/CancelFlag.h"
#include "library/OverlapSearch.h"
#include "library/SincResampler.h"
#include "library/VectorKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>

using OverlapSearch::OverlapScratch;
using OverlapSearch::prepareReference;
using OverlapSearch::searchBestOverlap;

namespace
{
//==============================================================================
// Warp map

constexpr int frameLength = 2048;
constexpr int hop = 1024;
constexpr int padding = 8192;
constexpr int searchRadius = 512;
constexpr int cancelCheckFrames = 8;

struct MapPoint
{
    double out, in;
    bool pinned = false;   // the segment to the next point copies a hit's attack or approach
};

using WarpMap = std::vector<MapPoint>;

WarpMap buildUniformMap (int n, int outLen)
{
    WarpMap map;
    for (int k = -1; k <= 2; ++k)
        map.push_back ({ (double) k * outLen, (double) k * n });
    return map;
}

// Three periods of the loop, so frames reaching past either end still follow the anchors.
// `hits` tells, per anchor, whether frames around it are held to the map (see attackAt).
WarpMap buildAnchorMap (const std::vector<WarpAnchor>& anchors, const std::vector<bool>& hits, int n, int outLen,
                        double sampleRate)
{
    const size_t count = anchors.size();
    const double leadMax = 0.04 * sampleRate;
    const double tailMax = 0.024 * sampleRate;

    WarpMap map;
    map.reserve (count * 9 + 1);
    for (int k = -1; k <= 1; ++k)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const size_t j = (i + 1) % count;
            const int w = j == 0 ? 1 : 0;
            const double o0 = (k + anchors[i].targetFraction) * outLen;
            const double i0 = (k + anchors[i].sourceFraction) * n;
            const double o1 = (k + w + anchors[j].targetFraction) * outLen;
            const double i1 = (k + w + anchors[j].sourceFraction) * n;
            const double span = std::min (o1 - o0, i1 - i0);
            const double lead = std::min (0.4 * span, leadMax);
            const double tail = std::min (0.3 * span, tailMax);

            map.push_back ({ o0, i0, hits[i] });
            map.push_back ({ o0 + lead, i0 + lead });
            map.push_back ({ o1 - tail, i1 - tail, hits[j] });
        }
    }
    map.push_back ({ (anchors[0].targetFraction + 2) * outLen, (anchors[0].sourceFraction + 2) * n });
    return map;
}

struct MappedCentre
{
    double in;
    bool pinned;
};

MappedCentre mapToInput (const WarpMap& map, double centre) noexcept
{
    size_t a = 0, b = 1;
    if (centre <= map.front().out)
    {
        a = 0;
        b = 1;
    }
    else if (centre >= map.back().out)
    {
        a = map.size() - 2;
        b = map.size() - 1;
    }
    else
    {
        size_t lo = 0, hi = map.size() - 1;
        while (hi - lo > 1)
        {
            const size_t mid = (lo + hi) / 2;
            (map[mid].out <= centre ? lo : hi) = mid;
        }
        a = lo;
        b = hi;
    }

    const double length = map[b].out - map[a].out;
    const double t = length > 0.0 ? (centre - map[a].out) / length : 0.0;
    return { map[a].in + t * (map[b].in - map[a].in), map[a].pinned };
}

constexpr double attackBeforeSec = 0.025, attackGapSec = 0.005, attackAfterSec = 0.02;
constexpr double attackRise = 2.0;   // RMS after the anchor against RMS before it

double rmsOf (const std::vector<float>& signal, int64_t from, int64_t to) noexcept
{
    from = std::clamp<int64_t> (from, 0, (int64_t) signal.size());
    to = std::clamp<int64_t> (to, from, (int64_t) signal.size());
    double sum = 0.0;
    for (int64_t i = from; i < to; ++i)
        sum += (double) signal[(size_t) i] * signal[(size_t) i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

// Whether the padded analysis signal rises into an attack at an anchor. Frames around an attack
// are placed exactly where the map puts them, so the hit lands on its target; around an anchor on
// steady material (a low tone whose ripple reads as onsets) they stay free to keep the tone's phase,
// since holding them there would bend its pitch with the tempo.
bool attackAt (const std::vector<float>& analysis, double sourcePosition, double sampleRate)
{
    const auto at = (int64_t) std::llround (sourcePosition) + padding;
    const auto samples = [sampleRate] (double sec) { return (int64_t) std::llround (sec * sampleRate); };
    const double before = rmsOf (analysis, at - samples (attackBeforeSec), at - samples (attackGapSec));
    const double after = rmsOf (analysis, at, at + samples (attackAfterSec));
    return after > 0.0 && after > attackRise * before;
}

std::vector<bool> attacksAt (const std::vector<WarpAnchor>& anchors, const std::vector<float>& analysis, int n,
                             double sampleRate)
{
    std::vector<bool> hits;
    for (const auto& a : anchors)
        hits.push_back (attackAt (analysis, a.sourceFraction * n, sampleRate));
    return hits;
}

//==============================================================================
// Helpers

int64_t nearest (double x) noexcept
{
    return (int64_t) std::llround (x);
}

bool anchorsUsable (const std::vector<WarpAnchor>& anchors) noexcept
{
    return std::all_of (anchors.begin(), anchors.end(), [] (const WarpAnchor& a) {
        return std::isfinite (a.targetFraction) && std::isfinite (a.sourceFraction)
               && std::abs (a.targetFraction) <= 2.0 && std::abs (a.sourceFraction) <= 2.0;
    });
}

bool pointersUsable (const float* const* channels, int numChannels) noexcept
{
    if (channels == nullptr || numChannels < 1)
        return false;
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] == nullptr)
            return false;
    return true;
}

// The source read as a loop, padded on both sides: index i stands for sample (i - padding) mod n.
// Non-finite samples read as silence; only a source that has some is copied to clean it.
class CyclicSource
{
public:
    CyclicSource (const float* const* channels, int numChannels, int length)
        : n (length)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const float* data = channels[c];
            if (std::all_of (data, data + n, [] (float s) { return std::isfinite (s); }))
            {
                pointers.push_back (data);
                continue;
            }
            cleaned.emplace_back (data, data + n);
            for (auto& s : cleaned.back())
                if (! std::isfinite (s))
                    s = 0.0f;
            pointers.push_back (cleaned.back().data());
        }
    }

    /** The average of the channels over the whole padded range. */
    std::vector<float> paddedMix() const
    {
        std::vector<float> mix;
        mix.reserve ((size_t) n + 2 * padding);
        const auto scale = 1.0f / (float) pointers.size();
        auto src = (int) (((int64_t) -padding % n + n) % n);
        for (int64_t i = 0; i < (int64_t) n + 2 * padding; ++i)
        {
            float sum = 0.0f;
            for (const float* p : pointers)
                sum += p[src];
            mix.push_back (sum * scale);
            src = src + 1 == n ? 0 : src + 1;
        }
        return mix;
    }

    /** `count` samples of a channel from padded index `start`: straight from the source when
        they do not cross its ends, else gathered into `buffer`. */
    const float* read (int channel, int start, int count, std::vector<float>& buffer) const
    {
        const float* data = pointers[(size_t) channel];
        const int from = start - padding;
        if (from >= 0 && from + count <= n)
            return data + from;

        buffer.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
            buffer[(size_t) i] = data[((from + i) % n + n) % n];
        return buffer.data();
    }

private:
    int n;
    std::vector<const float*> pointers;
    std::list<std::vector<float>> cleaned;
};

std::array<float, frameLength> hannWindow()
{
    std::array<float, frameLength> w;
    for (int i = 0; i < frameLength; ++i)
        w[(size_t) i] = (1.0f - (float) std::cos (2.0 * 3.14159265358979323846 * i / frameLength)) * 0.5f;
    return w;
}

void resampleChannels (const float* const* channels, int numChannels, int inLen, int outLen,
                       std::vector<std::vector<float>>& out)
{
    out.assign ((size_t) numChannels, {});
    std::vector<float> input;
    for (int c = 0; c < numChannels; ++c)
    {
        input.assign (channels[c], channels[c] + inLen);
        resampleSincCyclic (input, inLen, out[(size_t) c], outLen);
    }
}

std::vector<const float*> pointersTo (const std::vector<std::vector<float>>& channels)
{
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    return pointers;
}

//==============================================================================
// Stretch plan: one WSOLA pass covers 0.3..3 of length change on 8192 samples or more. A larger
// change is split into two equal passes; a loop too short for a pass is first resampled up and
// brought back by the final resample, which keeps the pitch (both resamples cancel out).

constexpr double passMinRatio = 0.3;
constexpr double passMaxRatio = 3.0;
constexpr int passMinLength = 8192;
constexpr double planMinRatio = 0.1;   // two passes reach 0.09..9; these bounds leave rounding room
constexpr double planMaxRatio = 8.0;

struct StretchPlan
{
    bool valid = false;
    std::vector<int> lengths;   // working source length, then the output of each pass
};

StretchPlan planStretch (int n, int outLen)
{
    StretchPlan plan;
    const double total = outLen / (double) n;
    if (! (total >= planMinRatio && total <= planMaxRatio))
        return plan;

    const bool onePass = total >= passMinRatio && total <= passMaxRatio;
    const int passes = onePass ? 1 : 2;
    const double perPass = std::pow (total, 1.0 / passes);
    const double shortestFactor = std::min ({ 1.0, perPass, total });

    if (n * shortestFactor >= passMinLength)
    {
        plan.lengths.push_back (n);
        if (passes == 2)
            plan.lengths.push_back ((int) nearest (n * perPass));
        plan.lengths.push_back (outLen);
    }
    else
    {
        const auto work = (int) std::ceil ((passMinLength + 1) / shortestFactor);
        plan.lengths.push_back (work);
        for (int p = 1; p <= passes; ++p)
            plan.lengths.push_back ((int) nearest (work * std::pow (perPass, p)));
    }

    plan.valid = true;
    for (size_t p = 1; p < plan.lengths.size(); ++p)
    {
        const double ratio = plan.lengths[p] / (double) plan.lengths[p - 1];
        plan.valid = plan.valid && ratio >= passMinRatio && ratio <= passMaxRatio
                     && plan.lengths[p] >= passMinLength && plan.lengths[p - 1] >= passMinLength;
    }
    return plan;
}

// Runs a plan; `out` receives the last pass, which is longer than finalLen by the plan's resample
// factor when the loop had to be resampled up first. Later passes keep each hit where the first
// pass put it, with their attacks again copied at slope 1.
bool runStretchPlan (const float* const* channels, int numChannels, int n, int finalLen,
                     const std::vector<WarpAnchor>& anchors, double sampleRate,
                     std::vector<std::vector<float>>& out)
{
    const auto plan = planStretch (n, finalLen);
    if (! plan.valid)
        return false;

    std::vector<std::vector<float>> current;
    std::vector<const float*> source (channels, channels + numChannels);
    const int workLen = plan.lengths.front();
    if (workLen != n)
    {
        resampleChannels (channels, numChannels, n, workLen, current);
        source = pointersTo (current);
    }

    const double workRate = sampleRate * workLen / n;
    std::vector<WarpAnchor> settled;
    for (const auto& a : anchors)
        settled.push_back ({ a.targetFraction, a.targetFraction });

    for (size_t p = 1; p < plan.lengths.size(); ++p)
    {
        std::vector<std::vector<float>> next;
        if (! timeStretchWsola (source.data(), numChannels, plan.lengths[p - 1], next, plan.lengths[p],
                                p == 1 ? &anchors : &settled, workRate))
            return false;
        current = std::move (next);
        source = pointersTo (current);
    }

    out = std::move (current);
    return true;
}

// Brings a stretch result to the wanted length; a no-op when it already has it.
void resampleTo (std::vector<std::vector<float>>& channels, int outLen)
{
    for (auto& c : channels)
    {
        if ((int) c.size() == outLen)
            continue;
        std::vector<float> resampled;
        resampleSincCyclic (c, (int) c.size(), resampled, outLen);
        c = std::move (resampled);
    }
}
} // namespace

//==============================================================================
bool timeStretchWsola (const float* const* channels, int numChannels, int n, std::vector<std::vector<float>>& out,
                       int outLen, const std::vector<WarpAnchor>* anchors, double sampleRate)
{
    try
    {
        if (! pointersUsable (channels, numChannels) || n < passMinLength || outLen < passMinLength)
            return false;
        const double ratio = outLen / (double) n;
        if (ratio < passMinRatio || ratio > passMaxRatio)
            return false;

        const bool useAnchors = anchors != nullptr && anchors->size() >= 2;
        if (useAnchors && (! anchorsUsable (*anchors) || ! std::isfinite (sampleRate) || sampleRate <= 0.0))
            return false;

        const CyclicSource source (channels, numChannels, n);
        const auto analysis = source.paddedMix();
        const auto window = hannWindow();
        const auto map = useAnchors ? buildAnchorMap (*anchors, attacksAt (*anchors, analysis, n, sampleRate), n, outLen, sampleRate)
                                    : buildUniformMap (n, outLen);

        // Frame f covers output samples f x hop .. f x hop + 2 x hop - 1; the part of frame -1
        // before the start is dropped, the part of the last frames after the end cut off below.
        const int lastFrame = (outLen - 1) / hop;
        const auto accumulatorLen = (size_t) ((int64_t) (lastFrame + 2) * hop);
        out.resize ((size_t) numChannels);
        for (auto& o : out)
            o.assign (accumulatorLen, 0.0f);

        const int maxStart = (int) (analysis.size() - frameLength);
        int previousStart = 0, firstStart = 0;
        bool cancelled = false;
        OverlapScratch scratch;
        std::vector<float> frame;

        for (int f = -1; f <= lastFrame; ++f)
        {
            if (f >= 0 && f % cancelCheckFrames == 0 && cancelRequested())
            {
                cancelled = true;
                break;
            }

            const auto mapped = mapToInput (map, (double) f * hop + hop);
            const int nominal = (int) std::clamp (std::round (mapped.in - hop) + padding, 0.0, (double) maxStart);

            int start = nominal;
            if (f < 0)
                firstStart = nominal;
            else if (mapped.pinned)
                start = nominal;   // a hit lands exactly on its target
            else
            {
                // The search reaches at least half a period of a low tone either way.
                const int natural = std::min (previousStart + hop, maxStart);
                const double freeZone = prepareReference (analysis.data(), natural, frameLength, scratch);
                const int radius = std::max (searchRadius, (int) std::ceil (freeZone));
                start = searchBestOverlap (analysis.data(), std::max (0, nominal - radius), std::min (nominal + radius, maxStart),
                                           natural, { nominal, freeZone }, frameLength, scratch);
            }
            previousStart = start;

            const int skip = f < 0 ? hop : 0;
            const auto first = (size_t) ((std::ptrdiff_t) f * hop + skip);
            for (int c = 0; c < numChannels; ++c)
            {
                const float* src = source.read (c, start, frameLength, frame);
                float* dst = out[(size_t) c].data() + first;
                for (int i = skip; i < frameLength; ++i)
                    dst[i - skip] += window[(size_t) i] * src[i];
            }
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto& o = out[(size_t) c];
            o.resize ((size_t) outLen);

            // In a cyclic loop the first frame's rising half lies just before the end. Folding it
            // onto the end makes the seam one more frame join: the last sample then runs straight
            // into the first, which the two independently placed chains of frames would not.
            if (! cancelled)
            {
                const float* pre = source.read (c, firstStart, hop, frame);
                float* tail = o.data() + (outLen - hop);
                for (size_t i = 0; i < (size_t) hop; ++i)
                    tail[i] += window[i] * (pre[i] - tail[i]);
            }
        }
        return true;
    }
    catch (...)
    {
        out.clear();
        return false;
    }
}

bool stretchAndTranspose (const float* const* channels, int numChannels, int n, int targetLen, double semis,
                          std::vector<std::vector<float>>& out, const std::vector<WarpAnchor>* anchors,
                          double sampleRate)
{
    try
    {
        if (! pointersUsable (channels, numChannels) || n < 4096 || targetLen < 4096)
            return false;

        if (! std::isfinite (semis))
            semis = 0.0;

        static const std::vector<WarpAnchor> noAnchors;
        const bool useAnchors = anchors != nullptr && anchors->size() >= 4;
        const auto& anchorList = useAnchors ? *anchors : noAnchors;

        if (std::abs (semis) <= 0.01)
        {
            if (! useAnchors)
            {
                const double d = std::abs (targetLen / (double) n - 1.0);
                if (d < 5e-5)
                    return false;
                if (d < 0.004)
                {
                    // A pitch change of under 0.4 % is accepted instead of a stretch.
                    resampleChannels (channels, numChannels, n, targetLen, out);
                    return true;
                }
            }
            if (! runStretchPlan (channels, numChannels, n, targetLen, anchorList, sampleRate, out))
                return false;
            resampleTo (out, targetLen);
            return true;
        }

        // Make the loop longer by the pitch ratio without changing pitch, then squeeze it back.
        const double ratio = std::pow (2.0, semis / 12.0);
        const double stretchTarget = ratio * targetLen;
        if (! (stretchTarget <= planMaxRatio * n && stretchTarget <= (double) std::numeric_limits<int>::max()))
            return false;
        const auto stretchLen = (int) nearest (stretchTarget);

        // Without anchors a length change this small is left to the resampler; anchored hits
        // still need the stretch to reach their targets.
        if (! useAnchors && std::abs (stretchLen / (double) n - 1.0) < 0.002)
        {
            resampleChannels (channels, numChannels, n, targetLen, out);
            return true;
        }

        if (! runStretchPlan (channels, numChannels, n, stretchLen, anchorList, sampleRate, out))
            return false;
        resampleTo (out, targetLen);
        return true;
    }
    catch (...)
    {
        out.clear();
        return false;
    }
}
