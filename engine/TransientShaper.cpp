#include "engine/TransientShaper.h"

#include "engine/FastMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Per band 0..3: release times of the envelopes and the scale of the attack window.
constexpr double fastAttackMs = 0.5;
constexpr double fastReleaseMs[4] = { 20.0, 14.0, 10.0, 6.0 };
constexpr double slowAttackScale[4] = { 2.0, 1.4, 1.0, 0.6 };
constexpr double slowReleaseMs[4] = { 300.0, 210.0, 150.0, 90.0 };
constexpr double gainFallMs = 1.0;
constexpr double minimumTimeMs = 0.01;
constexpr double envelopeFloor = 0.00031623;   // -70 dB: quieter bands relax to unity
constexpr double maximumBoostDb = 12.0;
constexpr double maximumCutDb = 60.0;
constexpr double kneeShare = 0.7079;
constexpr double denormalFloor = 1.0e-20;
constexpr int flushInterval = 256;
constexpr int chunkLength = 64;   // divides the flush interval
constexpr int targetGroup = 4;    // samples whose gain targets are found side by side

double onePole (double ms, double sampleRate) noexcept
{
    return std::exp (-1.0 / (std::max (ms, minimumTimeMs) * 0.001 * sampleRate));
}

// The gain law only steers a smoothed gain: the single-precision forms keep the shaper within its
// budget on nine lanes, where library calls did not.
using fastMath::decibelsPerOctave;
using fastMath::log2Of10Over20;

using fastMath::Double4;
using fastMath::Float4;
using fastMath::Int4;
using fastMath::Long4;

// The vectors go by reference: passed by value, their calling convention would differ between
// the baseline and the AVX build.
void loadBands (const std::array<double, 4>& values, Double4& v) noexcept
{
    std::memcpy (&v, values.data(), sizeof v);
}

void storeBands (std::array<double, 4>& values, const Double4& v) noexcept
{
    std::memcpy (values.data(), &v, sizeof v);
}

constexpr long long magnitudeBits = 0x7fffffffffffffffLL;

/** What the gain law holds for a block, for the four bands at once. */
struct GainLaw
{
    Double4 attacks, sustains, attackTargets, sustainTargets;
    Long4 shaping;   // a band with an attack or a sustain
    double rangeDb, fullRatio;
};

/** The gains the four bands move towards, in dB, from their envelopes, every band as the others:
    every branch of the law is taken for all four and the band's own one chosen. Beyond the range
    the law saturates; inside it, it needs a logarithm, and the cuts a curve. K samples go step by
    step side by side: one sample's way through the curves is long, and the processor overlaps
    only what lies close together. */
template <int K>
[[gnu::always_inline]] inline void targetGainsDb (const Double4* fastEnvelopes, const Double4* slowEnvelopes, const GainLaw& law,
                                                  Double4* targets) noexcept
{
    const Float4 one = Float4 {} + 1.0f;
    Long4 active[(size_t) K], full[(size_t) K], sustained[(size_t) K];
    Int4 inside[(size_t) K];
    Float4 logs[(size_t) K];
    for (int s = 0; s < K; ++s)
    {
        const Double4 fast = fastEnvelopes[s] + 1.0e-9, slow = slowEnvelopes[s] + 1.0e-9;
        active[s] = (slowEnvelopes[s] > envelopeFloor) & law.shaping;
        full[s] = fast >= law.fullRatio * slow;
        sustained[s] = slow >= law.fullRatio * fast;
        inside[s] = __builtin_convertvector (active[s] & ~full[s] & ~sustained[s], Int4);
        logs[s] = inside[s] ? __builtin_convertvector (fast / slow, Float4) : one;
    }
    for (auto& v : logs)
        v = fastMath::log2 (v);

    Double4 amount[(size_t) K], n[(size_t) K];
    Long4 boost[(size_t) K], edge[(size_t) K];
    Float4 curves[(size_t) K];
    for (int s = 0; s < K; ++s)
    {
        const Double4 d = __builtin_convertvector (decibelsPerOctave * logs[s], Double4);
        amount[s] = d > 0.0 ? law.attacks : law.sustains;
        const Double4 share = (Double4) ((Long4) d & magnitudeBits) / law.rangeDb;
        n[s] = share < 1.0 ? share : Double4 {} + 1.0;
        boost[s] = amount[s] >= 0.0;
        edge[s] = (n[s] >= 1.0) | ~(n[s] > 0.0);
        const Int4 curved = inside[s] & __builtin_convertvector (~boost[s] & ~edge[s], Int4);
        curves[s] = curved ? __builtin_convertvector (n[s], Float4) : one;
    }
    for (auto& v : curves)
        v = fastMath::exp2 (0.55f * fastMath::log2 (v));

    for (int s = 0; s < K; ++s)
    {
        const Double4 cut = amount[s] * maximumCutDb;
        const Double4 edgeTargets = cut * (n[s] >= 1.0 ? Double4 {} + 1.0 : Double4 {});
        const Double4 insideTargets = boost[s] ? amount[s] * maximumBoostDb * n[s]
                                               : (edge[s] ? edgeTargets : cut * __builtin_convertvector (curves[s], Double4));
        const Double4 beyond = full[s] ? law.attackTargets : (sustained[s] ? law.sustainTargets : insideTargets);
        // Masked rather than chosen: the compiler takes a choice against zero apart lane by lane.
        targets[s] = (Double4) ((Long4) beyond & active[s]);
    }
}

bool isSilent (const float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}

void flush (double& v) noexcept
{
    if (std::abs (v) < denormalFloor)
        v = 0.0;
}
} // namespace

void TransientShaper::configure (const TransientShaperSettings& newSettings, int32_t counter, double sampleRate) noexcept
{
    if (counter == lastCounter && sampleRate == lastSampleRate)
        return;
    lastCounter = counter;
    lastSampleRate = sampleRate;
    settings = sanitizeTransientShaperSettings (newSettings);

    const double fs = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        const double f = std::min ((double) settings.x[i], 0.45 * fs);
        const double w0 = 2.0 * juce::MathConstants<double>::pi * f / fs;
        const double cosW = std::cos (w0), alpha = std::sin (w0) / std::sqrt (2.0);
        const double a0 = 1.0 + alpha;
        const double b0 = (1.0 - cosW) * 0.5 / a0;
        for (auto& section : crossovers[i])
            static_cast<BiquadCoefficients&> (section) = { b0, 2.0 * b0, b0, -2.0 * cosW / a0, (1.0 - alpha) / a0 };
    }

    for (size_t j = 0; j < (size_t) bandCount; ++j)
    {
        bands.fastAttack[j] = onePole (fastAttackMs, fs);
        bands.fastRelease[j] = onePole (fastReleaseMs[j], fs);
        bands.slowAttack[j] = onePole (settings.len * slowAttackScale[j], fs);
        bands.slowRelease[j] = onePole (slowReleaseMs[j], fs);
    }
    gainRise = onePole (settings.shape * 8.0 + 0.2, fs);
    gainFall = onePole (gainFallMs, fs);
}

TransientShaper::PairDesigns TransientShaper::pairDesigns() const noexcept
{
    PairDesigns designs;
    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        const auto& c = crossovers[i][0];
        designs[i] = { SamplePair { c.b0, c.b0 }, SamplePair { c.a1, c.a1 }, SamplePair { c.a2, c.a2 } };
    }
    return designs;
}

namespace
{
// A low-pass design has b1 = 2 b0 and b2 = b0, so b0 x serves all three feed-forward terms; the
// doubling is exact, so the result is the general section's to the bit.
[[gnu::always_inline]] inline SamplePair lowPass (BiquadPair& section, SamplePair x, const SamplePair b0, const SamplePair a1, const SamplePair a2) noexcept
{
    const SamplePair bx = b0 * x;
    const SamplePair y = bx + section.z1;
    section.z1 = (bx + bx) - a1 * y + section.z2;
    section.z2 = bx - a2 * y;
    return y;
}
} // namespace

[[gnu::always_inline]] inline void TransientShaper::split (SamplePair x, const PairDesigns& designs, SamplePair* bandsOut) noexcept
{
    // Complementary subtraction: the four bands add up to the input exactly.
    SamplePair rest = x;
    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        const auto& d = designs[i];
        const SamplePair v = lowPass (crossovers[i][1], lowPass (crossovers[i][0], rest, d.b0, d.a1, d.a2), d.b0, d.a1, d.a2);
        bandsOut[i] = v;
        rest -= v;
    }
    bandsOut[3] = rest;
}

struct TransientShaper::BlockSettings
{
    GainLaw law;
    double mix, outputGain, knee, width;
    PairDesigns designs;
};

float TransientShaper::process (float* left, float* right, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    active = true;

    // Silence into a shaper at rest stays silence and leaves it at rest.
    if (isAtRest() && isSilent (left, numSamples) && (! stereo || isSilent (right, numSamples)))
    {
        clipMeterDb *= 0.92;
        return (float) clipMeterDb;
    }

    BlockSettings b;
    b.mix = settings.mix;
    b.outputGain = std::pow (10.0, settings.out / 20.0);
    b.law.rangeDb = 18.0 - 14.0 * settings.sens;
    b.law.fullRatio = std::pow (10.0, b.law.rangeDb / 20.0);   // envelope ratio of the full effect
    for (int j = 0; j < bandCount; ++j)
    {
        const double attack = settings.a[j], sustain = settings.s[j];
        b.law.attacks[j] = attack;
        b.law.sustains[j] = sustain;
        b.law.attackTargets[j] = attack * (attack >= 0.0 ? maximumBoostDb : maximumCutDb);
        b.law.sustainTargets[j] = sustain * (sustain >= 0.0 ? maximumBoostDb : maximumCutDb);
        b.law.shaping[j] = attack == 0.0 && sustain == 0.0 ? 0 : -1;
    }
    const double ceiling = std::pow (10.0, settings.ceil / 20.0);
    b.knee = kneeShare * ceiling;
    b.width = std::max (ceiling - b.knee, 1.0e-6);
    b.designs = pairDesigns();

    // Of the level over the clipped level: the meter takes its log once.
    const double deepestRatio = processorHasAvx() ? runChunksAvx (left, right, numSamples, b)
                                                  : runChunksPlain (left, right, numSamples, b);
    flushDenormals();

    clipMeterDb = std::max (0.92 * clipMeterDb, 20.0 * std::log10 (deepestRatio));
    return (float) clipMeterDb;
}

double TransientShaper::runChunksPlain (float* left, float* right, int numSamples, const BlockSettings& b) noexcept
{
    return runChunks (left, right, numSamples, b);
}

QUILLMOTH_AVX_TARGET double TransientShaper::runChunksAvx (float* left, float* right, int numSamples, const BlockSettings& b) noexcept
{
    return runChunks (left, right, numSamples, b);
}

[[gnu::always_inline]] inline double TransientShaper::runChunks (float* left, float* right, int numSamples,
                                                                 const BlockSettings& b) noexcept
{
    const bool stereo = right != nullptr;
    double deepestRatio = 1.0;

    auto clip = [&] (double y) {
        const double m = std::abs (y);
        if (! settings.clip || ! (m > b.knee))
            return y;
        const double clipped = b.knee + b.width * std::tanh ((m - b.knee) / b.width);
        deepestRatio = std::max (deepestRatio, m / clipped);
        return y < 0.0 ? -clipped : clipped;
    };

    // A chunk at a time, in passes: the recursions (crossovers, envelopes, gains) run alone, and
    // the long computations between them (the gain law, the exponentials, the mix) have no chain
    // from one sample to the next, so the processor overlaps them. Every value is computed as
    // it was sample by sample.
    Double4 fastAttack, fastRelease, slowAttack, slowRelease;
    loadBands (bands.fastAttack, fastAttack);
    loadBands (bands.fastRelease, fastRelease);
    loadBands (bands.slowAttack, slowAttack);
    loadBands (bands.slowRelease, slowRelease);
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        SamplePair split4[chunkLength][bandCount];
        Double4 fastEnvelopes[chunkLength], slowEnvelopes[chunkLength];
        Double4 fastEnvelope, slowEnvelope;
        loadBands (bands.fastEnvelope, fastEnvelope);
        loadBands (bands.slowEnvelope, slowEnvelope);
        for (int i = 0; i < n; ++i)
        {
            const double xl = left[start + i], xr = stereo ? (double) right[start + i] : xl;
            const auto* v = split4[i];
            split (SamplePair { xl, xr }, b.designs, split4[i]);
            const Double4 lefts { v[0][0], v[1][0], v[2][0], v[3][0] }, rights { v[0][1], v[1][1], v[2][1], v[3][1] };
            const Double4 l = (Double4) ((Long4) lefts & magnitudeBits), r = (Double4) ((Long4) rights & magnitudeBits);
            const Double4 level = l < r ? r : l;
            const Double4 fast = level > fastEnvelope ? fastAttack : fastRelease;
            fastEnvelopes[i] = fastEnvelope = fast * fastEnvelope + (1.0 - fast) * level;
            const Double4 slow = level > slowEnvelope ? slowAttack : slowRelease;
            slowEnvelopes[i] = slowEnvelope = slow * slowEnvelope + (1.0 - slow) * level;
        }
        storeBands (bands.fastEnvelope, fastEnvelope);
        storeBands (bands.slowEnvelope, slowEnvelope);

        Double4 targets[chunkLength];
        int grouped = 0;
        for (; grouped + targetGroup <= n; grouped += targetGroup)
            targetGainsDb<targetGroup> (fastEnvelopes + grouped, slowEnvelopes + grouped, b.law, targets + grouped);
        for (; grouped < n; ++grouped)
            targetGainsDb<1> (fastEnvelopes + grouped, slowEnvelopes + grouped, b.law, targets + grouped);

        Float4 exponents[chunkLength];
        Double4 gainDb;
        loadBands (bands.gainDb, gainDb);
        for (int i = 0; i < n; ++i)
        {
            const Double4 target = targets[i];
            const Long4 rising = (Double4) ((Long4) target & magnitudeBits) > (Double4) ((Long4) gainDb & magnitudeBits);
            const Double4 g = rising ? Double4 {} + gainRise : Double4 {} + gainFall;
            gainDb = g * gainDb + (1.0 - g) * target;
            exponents[i] = __builtin_convertvector (gainDb, Float4) * log2Of10Over20;
        }
        storeBands (bands.gainDb, gainDb);

        for (int i = 0; i < n; ++i)
        {
            // The four gains at once; 2^0 is exactly 1, so a band at 0 dB passes unchanged.
            const auto gains = fastMath::exp2 (exponents[i]);
            SamplePair wet {};
            for (int j = 0; j < bandCount; ++j)
                wet += split4[i][j] * (double) gains[j];

            const double xl = left[start + i], xr = stereo ? (double) right[start + i] : xl;
            left[start + i] = (float) clip (((1.0 - b.mix) * xl + b.mix * wet[0]) * b.outputGain);
            if (stereo)
                right[start + i] = (float) clip (((1.0 - b.mix) * xr + b.mix * wet[1]) * b.outputGain);
        }

        if ((start + n) % flushInterval == 0)
            flushDenormals();
    }
    return deepestRatio;
}

bool TransientShaper::isAtRest() const noexcept
{
    for (const auto& crossover : crossovers)
        for (const auto& section : crossover)
            for (int c = 0; c < 2; ++c)
                if (section.z1[c] != 0.0 || section.z2[c] != 0.0)
                    return false;
    for (int j = 0; j < bandCount; ++j)
        if (bands.fastEnvelope[(size_t) j] != 0.0 || bands.slowEnvelope[(size_t) j] != 0.0 || bands.gainDb[(size_t) j] != 0.0)
            return false;
    return true;
}

void TransientShaper::flushDenormals() noexcept
{
    for (auto& crossover : crossovers)
        for (auto& section : crossover)
            section.tidy();
    for (auto* values : { &bands.fastEnvelope, &bands.slowEnvelope, &bands.gainDb })
        for (auto& v : *values)
            flush (v);
}

void TransientShaper::bypassReset() noexcept
{
    for (auto& crossover : crossovers)
        for (auto& section : crossover)
            section.clear();
    for (auto* values : { &bands.fastEnvelope, &bands.slowEnvelope, &bands.gainDb })
        values->fill (0.0);
    clipMeterDb = 0.0;
    lastCounter = -1;
    active = false;
}

bool TransientShaper::shouldRun (const TransientShaperSettings& s) noexcept
{
    if (! s.on)
        return false;
    if (std::abs (s.out) > 0.01f || s.clip)
        return true;
    for (int k = 0; k < 4; ++k)
        if (std::abs (s.a[k]) > 0.001f || std::abs (s.s[k]) > 0.001f)
            return true;
    return false;
}
