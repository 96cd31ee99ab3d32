#include "library/OnsetDetection.h"

#include "library/AnalysisNumerics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace AnalysisNumerics;

const OnsetEnvelopeSettings onsetEnvelopeSettings {
    16384,   // minSamples
    8000.0,  // minSampleRate
    64,      // minFrames
    0.0015,  // frameSeconds
    16,      // minFrameLength
    4,       // minHop
    0.006,   // riseLagSeconds
    2,       // minRiseLag
    1e-9f,   // fluxFloor
    0.25f,   // riseStartFraction
    0.25,    // frameTimeOffset
    0.034,   // holdSeconds: a whole cycle at 30 Hz
    3000.0,   // upperBandHz
    3.0,     // upperBandWeight
    0.06     // lowReferenceSeconds
};

const OnsetScanSettings strongOnsetScan { 0.3, 0.06, false };
const OnsetScanSettings preciseOnsetScan { 0.1, 0.04, true };
const OnsetScanSettings gridOffsetOnsetScan { 0.3, 0.04, true };

const TempoRefinementSettings tempoRefinementSettings {
    70.0, 190.0,        // tempo range
    0.001,              // whole-number tolerance
    10,                 // minOnsets
    0.985, 0.0002, 1.0201,
    0.4,                // minCoherence
    0.015,              // minGain
    0.9875, 1.0185,     // accepted window
    0.3,                // snap distance
    0.01,               // snap coherence loss
    0.0015              // minimum relative change
};

const GridOffsetSettings gridOffsetSettings { 60.0, 0.48, 3, 6, 0.96, 0.9, 0.015 };

const GridOffsetLimits gridOffsetLimitsForLoading { 0.0015, 0.045 };
const GridOffsetLimits gridOffsetLimitsForLog { 0.0, 0.2 };
const GridOffsetLimits gridOffsetLimitsForRealignment { 0.0015, 0.045 };

//==============================================================================
double OnsetEnvelope::frameTimeSec (int64_t frame) const noexcept
{
    return ((double) frame * (double) hop + onsetEnvelopeSettings.frameTimeOffset * (double) frameLength)
           / sampleRate;
}

float OnsetEnvelope::riseOf (size_t band, int64_t frame, int64_t from) const noexcept
{
    return bands[band][(size_t) frame] - bands[band][(size_t) from];
}

int64_t OnsetEnvelope::framesFor (double seconds) const noexcept
{
    if (hop <= 0)
        return 1;

    return std::max<int64_t> (truncToInt64 (sampleRate * seconds) / hop, 1);
}

namespace
{
/** Second-order Butterworth high-pass: the upper band, where hats and snare wires stand out from
    bass notes and the tails of kicks. */
class UpperBandFilter
{
public:
    UpperBandFilter (double cornerHz, double sampleRate)
    {
        constexpr double pi = 3.14159265358979323846;
        const double w = 2.0 * pi * std::min (cornerHz, 0.45 * sampleRate) / sampleRate;
        const double c = std::cos (w), alpha = std::sin (w) / std::sqrt (2.0), a0 = 1.0 + alpha;
        b0 = (1.0 + c) / 2.0 / a0;
        b1 = -(1.0 + c) / a0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b0 * x - a2 * y;
        return y;
    }

    /** Long silences would otherwise decay the state into slow denormals. */
    void flushTinyState() noexcept
    {
        if (std::abs (z1) < 1e-30) z1 = 0.0;
        if (std::abs (z2) < 1e-30) z2 = 0.0;
    }

private:
    double b0 = 0.0, b1 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;
};

/** Squares of one band summed per hop-long block, and over each block's first samples: a frame
    is a few whole blocks and the start of the next. */
struct BlockSums
{
    std::vector<double> whole, head;

    explicit BlockSums (size_t count) : whole (count, 0.0), head (count, 0.0) {}

    void add (int64_t block, int64_t offset, int64_t headLength, double square)
    {
        whole[(size_t) block] += square;
        if (offset < headLength)
            head[(size_t) block] += square;
    }

    std::vector<float> frameRms (const OnsetEnvelope& e) const
    {
        const int64_t blocksPerFrame = e.frameLength / e.hop;
        std::vector<float> out ((size_t) e.frameCount);

        for (int64_t i = 0; i < e.frameCount; ++i)
        {
            double sum = head[(size_t) (i + blocksPerFrame)];

            for (int64_t b = 0; b < blocksPerFrame; ++b)
                sum += whole[(size_t) (i + b)];

            out[(size_t) i] = (float) std::sqrt (sum / (double) e.frameLength);
        }

        return out;
    }
};

/** out[i] = the largest of values[i - span + 1 .. i] (fewer at the start). */
std::vector<float> heldPeaks (const std::vector<float>& values, int64_t span)
{
    std::vector<float> out (values.size());
    std::vector<int32_t> window (values.size());   // frame counts fit: a signal has at most INT_MAX samples
    size_t head = 0, tail = 0;

    for (int64_t i = 0; i < (int64_t) values.size(); ++i)
    {
        while (tail > head && values[(size_t) window[tail - 1]] <= values[(size_t) i])
            --tail;

        window[tail++] = (int32_t) i;

        if (window[head] <= i - span)
            ++head;

        out[(size_t) i] = values[(size_t) window[head]];
    }

    return out;
}
} // namespace

bool buildOnsetEnvelope (const float* samples, int n, double sampleRate, OnsetEnvelope& envelope)
{
    const auto& cfg = onsetEnvelopeSettings;
    envelope = OnsetEnvelope();

    if (samples == nullptr || n < cfg.minSamples || ! isRateAtLeast (sampleRate, cfg.minSampleRate))
        return false;

    const int64_t frameLength = std::max (truncToInt64 (sampleRate * cfg.frameSeconds), cfg.minFrameLength);
    const int64_t hop = std::max (frameLength / 4, cfg.minHop);
    const int64_t frameCount = ((int64_t) n - frameLength) / hop;

    if (frameCount < cfg.minFrames)
        return false;

    envelope.sampleRate = sampleRate;
    envelope.frameLength = frameLength;
    envelope.hop = hop;
    envelope.riseLag = std::max (truncToInt64 (sampleRate * cfg.riseLagSeconds) / hop, cfg.minRiseLag);
    envelope.frameCount = frameCount;

    // Both bands, squared and summed per hop; the last frame ends inside the last block read.
    const int64_t blocksPerFrame = frameLength / hop;
    const int64_t headLength = frameLength - blocksPerFrame * hop;
    const auto blockCount = (size_t) (frameCount + blocksPerFrame);
    const int64_t analysed = (frameCount - 1) * hop + frameLength;
    BlockSums low (blockCount), upper (blockCount);
    UpperBandFilter filter (cfg.upperBandHz, sampleRate);

    // Finite float samples through a filter of bounded gain: no square here can overflow a double.
    for (int64_t block = 0, k = 0; k < analysed; ++block)
    {
        for (int64_t offset = 0; offset < hop && k < analysed; ++offset, ++k)
        {
            const double x = finiteOrZero (samples[k]);
            const double y = filter.process (x);
            low.add (block, offset, headLength, (x - y) * (x - y));
            upper.add (block, offset, headLength, y * y);
        }

        filter.flushTinyState();
    }

    // A steady tone's frame level rises and falls with each cycle; its largest value over a whole
    // cycle does not, while a hit still raises it at once.
    const int64_t hold = std::max<int64_t> (truncToInt64 (std::ceil (sampleRate * cfg.holdSeconds / (double) hop)), 1);
    envelope.bands[0] = heldPeaks (low.frameRms (envelope), hold);
    envelope.bands[1] = heldPeaks (upper.frameRms (envelope), hold);

    // Low tones that beat against each other (a kick's tail over a bass note) swell within a few
    // cycles: the low band must rise above its recent peak, not just above its level a lag ago.
    const int64_t lowReference = std::max<int64_t> (truncToInt64 (std::ceil (sampleRate * cfg.lowReferenceSeconds / (double) hop)), 1);
    const std::array<std::vector<float>, 2> references { heldPeaks (envelope.bands[0], lowReference), envelope.bands[1] };

    // Each band's own rise counts, so a hat still stands out while a kick decays below it.
    const float bandWeights[] = { 1.0f, (float) cfg.upperBandWeight };
    envelope.flux.assign ((size_t) frameCount, 0.0f);
    float maxFlux = cfg.fluxFloor;

    for (int64_t i = envelope.riseLag; i < frameCount; ++i)
    {
        float flux = 0.0f;

        for (size_t b = 0; b < envelope.bands.size(); ++b)
            flux += bandWeights[b] * std::max (envelope.bands[b][(size_t) i] - references[b][(size_t) (i - envelope.riseLag)], 0.0f);

        // Finite floats can still overflow in the difference; such a frame counts as no rise.
        flux = flux <= FLT_MAX ? flux : 0.0f;
        envelope.flux[(size_t) i] = flux;
        maxFlux = std::max (maxFlux, flux);
    }

    envelope.maxFlux = maxFlux;
    return true;
}

std::vector<Onset> scanOnsets (const OnsetEnvelope& envelope, const OnsetScanSettings& settings)
{
    std::vector<Onset> onsets;

    if (envelope.frameCount < onsetEnvelopeSettings.minFrames)
        return onsets;

    const auto& f = envelope.flux;
    const int64_t lag = envelope.riseLag;
    const int64_t gap = envelope.framesFor (settings.minGapSeconds);
    const double threshold = settings.thresholdFactor * (double) envelope.maxFlux;
    int64_t last = -2 * gap;

    for (int64_t k = lag + 1; k <= envelope.frameCount - 2; ++k)
    {
        const float fk = f[(size_t) k];

        if ((double) fk < threshold || fk < f[(size_t) (k - 1)] || fk < f[(size_t) (k + 1)] || k - last < gap)
            continue;

        last = k;
        int64_t placed = k;

        if (settings.placeAtRiseStart)
        {
            // The band that rose most places the hit.
            const int64_t base = std::max<int64_t> (k - lag, 0);
            const auto& r = envelope.riseOf (0, k, base) >= envelope.riseOf (1, k, base) ? envelope.bands[0] : envelope.bands[1];
            const float level = r[(size_t) base] + onsetEnvelopeSettings.riseStartFraction * (r[(size_t) k] - r[(size_t) base]);
            const int64_t lowest = std::max<int64_t> (k - 2 * lag, 0);

            while (placed > lowest && r[(size_t) (placed - 1)] > level)
                --placed;
        }

        onsets.push_back ({ envelope.frameTimeSec (placed), (double) fk });
    }

    return onsets;
}

static std::vector<Onset> detectWith (const float* samples, int n, double sampleRate, const OnsetScanSettings& settings)
{
    OnsetEnvelope envelope;

    if (! buildOnsetEnvelope (samples, n, sampleRate, envelope))
        return {};

    return scanOnsets (envelope, settings);
}

std::vector<Onset> detectOnsets (const float* samples, int n, double sampleRate)
{
    return detectWith (samples, n, sampleRate, strongOnsetScan);
}

std::vector<Onset> detectOnsetsPrecise (const float* samples, int n, double sampleRate)
{
    return detectWith (samples, n, sampleRate, preciseOnsetScan);
}

//==============================================================================
double phaseCoherence (const std::vector<Onset>& onsets, double periodSec)
{
    if (! (std::isfinite (periodSec) && periodSec > 0.0))
        return 0.0;

    constexpr double twoPi = 6.283185307179586476925286766559;
    double c = 0.0, s = 0.0, w = 0.0;

    for (const auto& onset : onsets)
    {
        const double angle = twoPi * std::fmod (onset.timeSec, periodSec) / periodSec;
        c += onset.strength * std::cos (angle);
        s += onset.strength * std::sin (angle);
        w += onset.strength;
    }

    if (! (w > 0.0))
        return 0.0;

    const double coherence = std::sqrt (c * c + s * s) / w;
    return std::isfinite (coherence) ? coherence : 0.0;
}

double refineBpm (const float* samples, int n, double sampleRate, double bpm)
{
    const auto& cfg = tempoRefinementSettings;

    if (! (bpm >= cfg.minBpm && bpm <= cfg.maxBpm))
        return 0.0;

    if (std::abs (bpm - roundHalfAway (bpm)) / bpm < cfg.wholeNumberTolerance)
        return 0.0;

    const auto onsets = detectOnsets (samples, n, sampleRate);

    if ((int) onsets.size() < cfg.minOnsets)
        return 0.0;

    const double base = phaseCoherence (onsets, 60.0 / bpm);
    double bestBpm = bpm, bestCoherence = base;

    // Factors by index rather than by repeated addition, so the last one lands on the limit exactly.
    for (int i = 0;; ++i)
    {
        const double factor = cfg.firstFactor + cfg.factorStep * i;

        if (factor > cfg.factorLimit)
            break;

        const double candidate = factor * bpm;
        const double coherence = phaseCoherence (onsets, 60.0 / candidate);

        if (coherence > bestCoherence)
        {
            bestCoherence = coherence;
            bestBpm = candidate;
        }
    }

    const double ratio = bestBpm / bpm;

    if (bestCoherence < cfg.minCoherence || bestCoherence - base < cfg.minGain
        || ratio < cfg.lowestRatio || ratio > cfg.highestRatio)
        return 0.0;

    double result = bestBpm;
    const double whole = roundHalfAway (bestBpm);

    if (std::abs (whole - bestBpm) <= cfg.snapDistanceBpm
        && phaseCoherence (onsets, 60.0 / whole) >= bestCoherence - cfg.snapCoherenceLoss)
        result = whole;

    if (std::abs (result - bpm) / bpm < cfg.minRelativeChange)
        return 0.0;

    return result;
}

//==============================================================================
static double swungDeviation (double t, double sixteenth, double swungDelay)
{
    const double m = std::floor (t / sixteenth);
    double best = 0.0;
    bool first = true;

    for (int step = -1; step <= 2; ++step)
    {
        const double q = m + step;
        const bool odd = std::fmod (q, 2.0) != 0.0;
        const double gridTime = odd ? (q + swungDelay) * sixteenth : q * sixteenth;
        const double deviation = t - gridTime;

        if (first || std::abs (deviation) < std::abs (best))
            best = deviation;

        first = false;
    }

    return best;
}

double estimateGridOffset (const float* samples, int n, double sampleRate, double bpm,
                           double minSec, double maxSec, double swing)
{
    const auto& cfg = gridOffsetSettings;

    if (! (std::isfinite (bpm) && bpm >= cfg.minBpm))
        return 0.0;

    OnsetEnvelope envelope;

    if (! buildOnsetEnvelope (samples, n, sampleRate, envelope))
        return 0.0;

    const auto onsets = scanOnsets (envelope, gridOffsetOnsetScan);
    constexpr double twoPi = 6.283185307179586476925286766559;
    const double sixteenth = 60.0 / bpm / 4.0;
    const bool swung = swing > 0.0;
    const double swungDelay = cfg.swingDelay * swing;
    double c = 0.0, q = 0.0, w = 0.0;
    int counted = 0;

    for (const auto& onset : onsets)
    {
        const double t = onset.timeSec;
        const double deviation = swung ? swungDeviation (t, sixteenth, swungDelay) : std::fmod (t, sixteenth);
        const double angle = twoPi * deviation / sixteenth;
        c += onset.strength * std::cos (angle);
        q += onset.strength * std::sin (angle);
        w += onset.strength;
        ++counted;
    }

    if (counted < cfg.minOnsets || ! (w > 0.0))
        return 0.0;

    const double coherence = std::sqrt (c * c + q * q) / w;

    if (! std::isfinite (coherence)
        || (coherence < cfg.strictCoherence && counted < cfg.manyOnsets)
        || coherence < cfg.looseCoherence)
        return 0.0;

    double offset = std::atan2 (q, c) / twoPi * sixteenth;

    if (offset > sixteenth / 2.0)
        offset -= sixteenth;

    const double magnitude = std::abs (offset);

    // Written so that NaN limits or a NaN offset reject rather than accept.
    if (! (magnitude >= minSec && magnitude <= maxSec))
        return 0.0;

    if (magnitude > cfg.largeShiftSec && coherence < cfg.strictCoherence)
        return 0.0;

    return offset;
}
