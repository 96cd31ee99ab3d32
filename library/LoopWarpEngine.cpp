#include "library/LoopWarpEngine.h"

#include "engine/CancelFlag.h"
#include "engine/SharedAudioBuffer.h"
#include "library/AnalysisNumerics.h"
#include "library/BeatGridFit.h"
#include "library/EnvelopeAlignment.h"
#include "library/OnsetDetection.h"
#include "library/TimeStretch.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cmath>
#include <vector>

using namespace AnalysisNumerics;

const LoopWarpSettings loopWarpSettings {
    18.0,            // maxSemitones
    4096,            // minTargetLength
    16384,           // minAnalysisSamples
    4096,            // maxBars
    8192,            // minRealignSamples
    0.01,            // noPitchSemitones
    0.12, 0.03, 4,   // onset anchors: strength, gap, count
    1e-9,            // strengthFloor
    1.2,             // closedLoopAboveMs
    0.15,            // minImprovementMs
    12.0,            // errorCapMs
    0.2, 0.35,       // strong hits: high band, full band
    4,               // minMeasuredHits
    2.0, 0.6,        // consistency of the median
    4, 6,            // bias fix: hits on drum lanes, elsewhere
    0.6, 0.8, 10.0,  // bias fix: median on drum lanes, elsewhere, largest
    0.48             // swingDelay
};

thread_local int32_t warpDriftState = 0;
thread_local double warpClosedLoopFirstMs = -1.0;
thread_local double warpClosedLoopBestMs = -1.0;
thread_local double warpBiasFixMs = 0.0;
thread_local double warpDriftMaxMs = 0.0;
thread_local double warpDriftMedianMs = 0.0;

void resetWarpStatistics() noexcept
{
    warpDriftState = 0;
    warpClosedLoopFirstMs = -1.0;
    warpClosedLoopBestMs = -1.0;
    warpBiasFixMs = 0.0;
    warpDriftMaxMs = 0.0;
    warpDriftMedianMs = 0.0;
}

namespace
{
using RenderPtr = std::shared_ptr<juce::AudioBuffer<float>>;

std::vector<float> monoMix (const juce::AudioBuffer<float>& buffer, int channels)
{
    const int len = buffer.getNumSamples();
    std::vector<float> mono ((size_t) len, 0.0f);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::add (mono.data(), buffer.getReadPointer (c), len);
    if (channels > 1)
        juce::FloatVectorOperations::multiply (mono.data(), 1.0f / (float) channels, len);
    return mono;
}

// out[i] = in[(i + shift) mod len]: a positive shift moves the audio earlier, its start wrapping to the end.
void rotateCyclic (juce::AudioBuffer<float>& buffer, int64_t shift)
{
    const int len = buffer.getNumSamples();
    if (len <= 0)
        return;
    const auto offset = (int) ((shift % len + len) % len);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        std::rotate (data, data + offset, data + len);
    }
}

double finiteOrNone (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}

// The onset detector needs a lead-in before a hit to see its rise, so a hit on the loop's first
// sample would go unseen and unanchored, and the stretch would move the downbeat off the grid.
// The analyses therefore read the loop preceded by its own last bar, which is what plays before
// the first sample when the loop repeats.
class LeadInLoop
{
public:
    LeadInLoop (const std::vector<float>& loop, int bars)
        : n ((int) loop.size()), barCount (bars),
          lead (bars >= 1 ? (int) std::llround ((double) n / bars) : 0)
    {
        if (lead <= 0 || lead > n)
            return;
        signal.reserve ((size_t) n + (size_t) lead);
        signal.insert (signal.end(), loop.end() - lead, loop.end());
        signal.insert (signal.end(), loop.begin(), loop.end());
    }

    bool usable() const noexcept { return ! signal.empty(); }
    int length() const noexcept { return (int) signal.size(); }

    /** Grid anchors of the loop, fitted over the lead-in and the loop (one bar more), held to
        the fit's own rules on the loop alone. */
    std::vector<WarpAnchor> fitGrid (double sampleRate, double swing, bool highBand) const
    {
        if (! usable())
            return {};
        auto anchors = toLoopAnchors (fitBeatGrid (signal.data(), length(), sampleRate, barCount + 1, swing, highBand));
        return plausible (anchors, sampleRate) ? anchors : std::vector<WarpAnchor> {};
    }

    /** Onsets of the loop, times from its first sample. */
    std::vector<Onset> detectOnsets (double sampleRate) const
    {
        std::vector<Onset> onsets;
        for (auto o : detectOnsetsPrecise (signal.data(), length(), sampleRate))
        {
            o.timeSec -= lead / sampleRate;
            if (o.timeSec >= 0.0)
                onsets.push_back (o);
        }
        return onsets;
    }

private:
    // Drops the lead-in bar's anchors (they repeat the last bar's) and moves the rest back by a
    // bar; a downbeat played early keeps its place just before the loop end, one loop later.
    std::vector<WarpAnchor> toLoopAnchors (const std::vector<WarpAnchor>& extended) const
    {
        const double extendedSixteenths = 16.0 * (barCount + 1);
        const double loopSixteenths = 16.0 * barCount;
        std::vector<WarpAnchor> anchors;
        for (const auto& a : extended)
        {
            const double sixteenth = a.targetFraction * extendedSixteenths - 16.0;
            if (sixteenth < -1e-6)
                continue;
            WarpAnchor converted { sixteenth / loopSixteenths, (a.sourceFraction * length() - lead) / n };
            if (converted.sourceFraction < 0.0)
            {
                converted.sourceFraction += 1.0;
                converted.targetFraction += 1.0;
            }
            anchors.push_back (converted);
        }
        std::sort (anchors.begin(), anchors.end(),
                   [] (const WarpAnchor& x, const WarpAnchor& y) { return x.sourceFraction < y.sourceFraction; });
        return anchors;
    }

    // The lead-in moved the loop's seam into the fitted signal: the pairs next to it get the
    // fit's gap tests here, and the count and shift tests are taken on the loop itself.
    bool plausible (std::vector<WarpAnchor>& anchors, double sampleRate) const
    {
        const auto& cfg = beatGridSettings;
        pruneAnchors (anchors, n, sampleRate);
        if ((int) anchors.size() < std::max (cfg.minAnchorsFloor, 2 * barCount))
            return false;
        double maxShift = 0.0;
        for (const auto& a : anchors)
            maxShift = std::max (maxShift, (double) n * std::abs (a.sourceFraction - a.targetFraction));
        return maxShift >= cfg.minShiftSec * sampleRate;
    }

    int n, barCount, lead;
    std::vector<float> signal;
};

/** One call of renderWarpedLoop: its arguments and the values its steps share. */
class LoopWarp
{
public:
    LoopWarp (const juce::AudioBuffer<float>& sourceIn, double semisIn, double fileBpmIn, double targetBpmIn,
              double rate, double* alignOut, double swingIn, bool drum)
        : source (sourceIn),
          semis (std::clamp (finiteOrNone (semisIn), -loopWarpSettings.maxSemitones, loopWarpSettings.maxSemitones)),
          fileBpm (finiteOrNone (fileBpmIn)), targetBpm (finiteOrNone (targetBpmIn)), sampleRate (rate),
          alignMsOut (alignOut), swing (finiteOrNone (swingIn)), drumLane (drum),
          channels (std::min (2, sourceIn.getNumChannels())), n (sourceIn.getNumSamples())
    {
    }

    RenderPtr run()
    {
        const auto& cfg = loopWarpSettings;
        if (alignMsOut != nullptr)
            *alignMsOut = 0.0;
        if (channels < 1 || n < 1 || ! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return nullptr;

        targetLen = targetLength();
        analyse();

        const bool noPitch = std::abs (semis) <= cfg.noPitchSemitones;
        if (noPitch && targetLen == n && anchors.empty())
        {
            if (targetBpm <= 0.0)
                return nullptr;
            if (alignMsOut != nullptr)
                *alignMsOut = 0.0;
            return finished (realign (copyOfSource(), false));
        }

        auto first = stretchToTarget (anchors, gridFound);
        if (cancelled)
            return nullptr;
        if (first == nullptr)
            return targetBpm <= 0.0 || ! noPitch ? nullptr : finished (copyOfSource());
        if (targetBpm <= 0.0)
            return finished (first);

        const auto e1 = measure (*first, drumLane, gridFound);
        Choice best { first, e1, gridFound };

        if (drumLane && e1.meanAbsMs > cfg.closedLoopAboveMs)
        {
            tryOtherAnchorSets (best);
            if (cancelled)
                return nullptr;
            warpClosedLoopFirstMs = e1.meanAbsMs;
            warpClosedLoopBestMs = best.error.meanAbsMs;
        }

        fixBias (best);

        if (analysed)
        {
            double median = 0.0, largest = 0.0;
            if (alignToSource (*best.render, median, largest))
            {
                warpDriftState = 1;
                warpDriftMedianMs = median;
                warpDriftMaxMs = largest;
            }
        }
        return finished (best.render);
    }

private:
    // A render with its grid error, measured the way the bias fix measures it again.
    struct Choice
    {
        RenderPtr render;
        GridErrorStats error;
        bool swingAware;
    };

    int targetLength() const
    {
        if (! (targetBpm > 0.0 && fileBpm > 0.0))
            return n;
        const double wanted = std::round ((double) n * fileBpm / targetBpm);
        // A length the stretch cannot reach fails there; only keep it representable here.
        return (int) std::clamp (wanted, (double) loopWarpSettings.minTargetLength, (double) (INT_MAX / 2));
    }

    void analyse()
    {
        const auto& cfg = loopWarpSettings;
        if (! (targetBpm > 0.0 && fileBpm > 0.0 && n >= cfg.minAnalysisSamples))
            return;

        analysed = true;
        const double rawBars = std::round ((double) n / std::max (sampleRate, 1.0) * fileBpm / 240.0);
        bars = (int) std::clamp (rawBars, 0.0, (double) cfg.maxBars);
        mono = monoMix (source, channels);
        leadIn = std::make_unique<LeadInLoop> (mono, bars);

        const auto gridAnchors = leadIn->fitGrid (sampleRate, swing, false);
        gridFound = ! gridAnchors.empty();
        anchors = gridFound ? gridAnchors : onsetAnchorList();
    }

    // Found only when the grid fails or the closed loop asks for them.
    const std::vector<WarpAnchor>& onsetAnchorList()
    {
        if (! onsetAnchors)
            onsetAnchors = analysed ? findOnsetAnchors() : std::vector<WarpAnchor> {};
        return *onsetAnchors;
    }

    // One anchor at each strong hit, in place: the stretch stays uniform, but each attack and the
    // approach to it keep their own rate.
    std::vector<WarpAnchor> findOnsetAnchors() const
    {
        const auto& cfg = loopWarpSettings;
        const auto onsets = leadIn->usable() ? leadIn->detectOnsets (sampleRate) : detectOnsetsPrecise (mono.data(), n, sampleRate);
        double maxStrength = cfg.strengthFloor;
        for (const auto& o : onsets)
            maxStrength = std::max (maxStrength, o.strength);

        std::vector<WarpAnchor> found;
        double last = -1e9;
        for (const auto& o : onsets)
        {
            const double p = o.timeSec * sampleRate;
            if (o.strength >= cfg.onsetAnchorStrength * maxStrength && p >= last + cfg.onsetAnchorGapSec * sampleRate)
            {
                found.push_back ({ p / n, p / n });
                last = p;
            }
        }
        if ((int) found.size() < cfg.minOnsetAnchors)
            found.clear();
        return found;
    }

    RenderPtr copyOfSource() const
    {
        auto copy = makeSharedAudioBuffer (channels, n);
        for (int c = 0; c < channels; ++c)
            copy->copyFrom (c, 0, source, c, 0, n);
        return copy;
    }

    // The stretch alone; null when it fails. A stretch cut short by the cancel flag is never used.
    RenderPtr stretch (const std::vector<WarpAnchor>& set)
    {
        const float* pointers[2] = { source.getReadPointer (0), source.getReadPointer (channels > 1 ? 1 : 0) };
        std::vector<std::vector<float>> out;
        if (! stretchAndTranspose (pointers, channels, n, targetLen, semis, out, set.empty() ? nullptr : &set, sampleRate))
            return nullptr;
        if (cancelRequested())
        {
            cancelled = true;
            return nullptr;
        }
        if ((int) out.size() != channels)
            return nullptr;

        auto render = makeSharedAudioBuffer (channels, targetLen);
        for (int c = 0; c < channels; ++c)
        {
            if ((int) out[(size_t) c].size() != targetLen)
                return nullptr;
            render->copyFrom (c, 0, out[(size_t) c].data(), targetLen);
        }
        return render;
    }

    RenderPtr stretchToTarget (const std::vector<WarpAnchor>& set, bool useSwing)
    {
        auto render = stretch (set);
        return render != nullptr ? realign (std::move (render), useSwing) : nullptr;
    }

    // Moves a render whose hits sit consistently early or late onto the target grid.
    RenderPtr realign (RenderPtr render, bool useSwing)
    {
        const int len = render->getNumSamples();
        if (! (targetBpm > 0.0 && len >= loopWarpSettings.minRealignSamples))
            return render;

        const auto renderMono = monoMix (*render, render->getNumChannels());
        const auto& limits = gridOffsetLimitsForRealignment;
        const double offset = finiteOrNone (estimateGridOffset (renderMono.data(), len, sampleRate, targetBpm,
                                                                limits.minSec, limits.maxSec, useSwing ? swing : 0.0));
        const auto shift = (int64_t) std::llround (offset * sampleRate);
        if (shift != 0)
        {
            rotateCyclic (*render, shift);
            if (alignMsOut != nullptr)
                *alignMsOut = offset * 1000.0;
        }
        return render;
    }

    GridErrorStats measure (const juce::AudioBuffer<float>& render, bool highBand, bool swingAware) const
    {
        return measureGridError (render, sampleRate, targetBpm, swing, highBand, swingAware);
    }

    // Drum lanes whose first render misses the grid: other anchor sets, the best render kept.
    void tryOtherAnchorSets (Choice& best)
    {
        const auto& cfg = loopWarpSettings;
        const std::vector<WarpAnchor> highBandAnchors =
            analysed ? leadIn->fitGrid (sampleRate, swing, true) : std::vector<WarpAnchor> {};
        const std::vector<WarpAnchor>* sets[] = { &highBandAnchors, &onsetAnchorList() };

        for (const auto* set : sets)
        {
            if (set->size() == anchors.size())
                continue;
            const bool useGrid = set == &highBandAnchors && ! set->empty();
            auto candidate = stretchToTarget (*set, useGrid);
            if (cancelled)
                return;
            if (candidate == nullptr)
                continue;
            const auto e = measure (*candidate, true, useGrid);
            if (best.error.meanAbsMs > e.meanAbsMs + cfg.minImprovementMs)
                best = { std::move (candidate), e, useGrid };
        }
    }

    // Shifts the whole render by its median grid error when the hits agree on it.
    void fixBias (Choice& best)
    {
        const auto& cfg = loopWarpSettings;
        const auto& s = best.error;
        const int minHits = drumLane ? cfg.minBiasHitsDrum : cfg.minBiasHitsOther;
        const double minMedian = drumLane ? cfg.minBiasDrumMs : cfg.minBiasOtherMs;
        const double median = std::abs (s.medianMs);

        if (s.count >= minHits && s.within2msFraction >= cfg.minConsistentShare && median >= minMedian
            && median <= cfg.maxBiasMs)
        {
            auto rotated = makeSharedAudioCopy (*best.render);
            rotateCyclic (*rotated, std::llround (s.medianMs * 0.001 * sampleRate));
            const auto s2 = measure (*rotated, drumLane, best.swingAware);
            if (s2.count > 0 && s.meanAbsMs > s2.meanAbsMs + cfg.minImprovementMs)
            {
                if (warpClosedLoopFirstMs < 0.0)
                    warpClosedLoopFirstMs = s.meanAbsMs;
                warpClosedLoopBestMs = s2.meanAbsMs;
                warpBiasFixMs = s.medianMs;
                best.render = std::move (rotated);
            }
            return;
        }

        if (warpClosedLoopFirstMs < 0.0 && s.count > 0)
            warpClosedLoopFirstMs = warpClosedLoopBestMs = s.meanAbsMs;
    }

    bool alignToSource (const juce::AudioBuffer<float>& render, double& median, double& largest) const
    {
        const auto renderMono = monoMix (render, render.getNumChannels());
        return findAlignmentOffset (mono.data(), n, renderMono.data(), render.getNumSamples(), sampleRate,
                                    median, largest, warpAlignmentMaxLagFrames);
    }

    // The cancel flag may have been set during the last steps: an unfinished job publishes nothing.
    static RenderPtr finished (RenderPtr render)
    {
        return cancelRequested() ? nullptr : render;
    }

    const juce::AudioBuffer<float>& source;
    const double semis, fileBpm, targetBpm, sampleRate;
    double* const alignMsOut;
    const double swing;
    const bool drumLane;
    const int channels, n;

    int targetLen = 0;
    bool analysed = false, gridFound = false, cancelled = false;
    int bars = 0;
    std::vector<float> mono;
    std::unique_ptr<LeadInLoop> leadIn;
    std::vector<WarpAnchor> anchors;
    std::optional<std::vector<WarpAnchor>> onsetAnchors;
};

double errorToNearestSixteenth (double t, double sixteenth, bool swung, double delay)
{
    if (! swung)
    {
        const double u = t / sixteenth;
        return (u - std::round (u)) * sixteenth;
    }

    const double m = std::floor (t / sixteenth);
    double best = 0.0;
    bool have = false;
    for (double q = m - 1.0; q <= m + 2.0; q += 1.0)
    {
        const bool odd = std::fmod (q, 2.0) != 0.0;
        const double err = t - (q + (odd ? delay : 0.0)) * sixteenth;
        if (! have || std::abs (err) < std::abs (best))
        {
            best = err;
            have = true;
        }
    }
    return best;
}
} // namespace

GridErrorStats measureGridError (const juce::AudioBuffer<float>& render, double sampleRate, double bpm,
                                 double swing, bool highBand, bool swingAware)
{
    const auto& cfg = loopWarpSettings;
    GridErrorStats stats;
    const int len = render.getNumSamples();
    if (len < cfg.minAnalysisSamples || render.getNumChannels() < 1 || ! (std::isfinite (bpm) && bpm > 0.0)
        || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return stats;

    auto mono = monoMix (render, render.getNumChannels());
    if (highBand)
        mono = removeLowBand (mono.data(), len, sampleRate, highBandBeatGrid.lowPassHz);

    const auto onsets = detectOnsetsPrecise (mono.data(), len, sampleRate);
    double maxStrength = cfg.strengthFloor;
    for (const auto& o : onsets)
        maxStrength = std::max (maxStrength, o.strength);

    const double sixteenth = 60.0 / bpm * 0.25;
    const double threshold = (highBand ? cfg.strongHighBand : cfg.strongFullBand) * maxStrength;
    const bool swung = swingAware && swing > 0.0;
    const double delay = cfg.swingDelay * finiteOrZero (swing);

    int count = 0;
    double sum = 0.0;
    std::vector<double> kept;
    for (const auto& o : onsets)
    {
        if (o.strength < threshold)
            continue;
        const double errMs = errorToNearestSixteenth (o.timeSec, sixteenth, swung, delay) * 1000.0;
        ++count;
        sum += std::min (std::abs (errMs), cfg.errorCapMs);
        if (std::abs (errMs) <= cfg.errorCapMs)
            kept.push_back (errMs);
    }

    if (count < cfg.minMeasuredHits)
        return stats;

    stats.meanAbsMs = sum / count;
    stats.count = count;
    if ((int) kept.size() >= cfg.minMeasuredHits)
    {
        std::sort (kept.begin(), kept.end());
        stats.medianMs = kept[kept.size() / 2];
        const auto agreeing = std::count_if (kept.begin(), kept.end(), [&] (double e) {
            return std::abs (e - stats.medianMs) < cfg.consistentWithinMs;
        });
        stats.within2msFraction = (double) agreeing / (double) kept.size();
    }
    return stats;
}

std::shared_ptr<juce::AudioBuffer<float>> renderWarpedLoop (const juce::AudioBuffer<float>& source, double semis,
                                                            double fileBpm, double targetBpm, double sampleRate,
                                                            double* alignMsOut, double swing, bool drumLane)
{
    try
    {
        return LoopWarp (source, semis, fileBpm, targetBpm, sampleRate, alignMsOut, swing, drumLane).run();
    }
    catch (...)
    {
        return nullptr;
    }
}
