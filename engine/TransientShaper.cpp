#include "engine/TransientShaper.h"

#include "engine/FastMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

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

double onePole (double ms, double sampleRate) noexcept
{
    return std::exp (-1.0 / (std::max (ms, minimumTimeMs) * 0.001 * sampleRate));
}

// The gain law only steers a smoothed gain: the single-precision forms keep the shaper within its
// budget on nine lanes, where library calls did not.
using fastMath::decibelsPerOctave;
using fastMath::log2Of10Over20;

/** The gains the four bands move towards, in dB, from their envelopes. Beyond the range the law
    saturates, so only the bands inside it need a logarithm; those of all four are taken at once
    (a band that needs none takes log2 1 and ignores it), as are the curves of the cuts. */
[[gnu::always_inline]] inline std::array<double, 4> targetGainsDb (const double* fastEnvelopes, const double* slowEnvelopes,
                                                                   const float* attacks, const float* sustains, double rangeDb,
                                                                   double fullRatio) noexcept
{
    std::array<double, 4> targets {};
    fastMath::Float4 ratios = fastMath::Float4 {} + 1.0f;
    bool anyInside = false;
    bool inside[4] = {};
    for (size_t j = 0; j < 4; ++j)
    {
        const double attack = attacks[j], sustain = sustains[j];
        if (! (slowEnvelopes[j] > envelopeFloor) || (attack == 0.0 && sustain == 0.0))
            continue;
        const double fast = fastEnvelopes[j] + 1.0e-9, slow = slowEnvelopes[j] + 1.0e-9;
        if (fast >= fullRatio * slow)
            targets[j] = attack * (attack >= 0.0 ? maximumBoostDb : maximumCutDb);
        else if (slow >= fullRatio * fast)
            targets[j] = sustain * (sustain >= 0.0 ? maximumBoostDb : maximumCutDb);
        else
        {
            ratios[j] = (float) (fast / slow);
            inside[j] = anyInside = true;
        }
    }
    if (! anyInside)
        return targets;

    const auto logs = fastMath::log2 (ratios);
    fastMath::Float4 shares = fastMath::Float4 {} + 1.0f;
    bool anyCurved = false;
    bool curved[4] = {};
    for (size_t j = 0; j < 4; ++j)
    {
        if (! inside[j])
            continue;
        const double d = decibelsPerOctave * logs[j];
        const double amount = d > 0.0 ? attacks[j] : sustains[j];
        const double n = std::min (1.0, std::abs (d) / rangeDb);
        if (amount >= 0.0)
            targets[j] = amount * maximumBoostDb * n;
        else if (n >= 1.0 || ! (n > 0.0))
            targets[j] = amount * maximumCutDb * (n >= 1.0 ? 1.0f : 0.0f);
        else
        {
            targets[j] = amount * maximumCutDb;   // times the curve below
            shares[j] = (float) n;
            curved[j] = anyCurved = true;
        }
    }
    if (anyCurved)
    {
        const auto curves = fastMath::exp2 (0.55f * fastMath::log2 (shares));
        for (size_t j = 0; j < 4; ++j)
            if (curved[j])
                targets[j] *= (double) curves[j];
    }
    return targets;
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

    for (size_t j = 0; j < bands.size(); ++j)
    {
        auto& b = bands[j];
        b.fastAttack = onePole (fastAttackMs, fs);
        b.fastRelease = onePole (fastReleaseMs[j], fs);
        b.slowAttack = onePole (settings.len * slowAttackScale[j], fs);
        b.slowRelease = onePole (slowReleaseMs[j], fs);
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
    double mix, outputGain, rangeDb, fullRatio, knee, width;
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
    b.rangeDb = 18.0 - 14.0 * settings.sens;
    b.fullRatio = std::pow (10.0, b.rangeDb / 20.0);   // envelope ratio of the full effect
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
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        SamplePair split4[chunkLength][bandCount];
        double fastEnvelopes[chunkLength][bandCount], slowEnvelopes[chunkLength][bandCount];
        for (int i = 0; i < n; ++i)
        {
            const double xl = left[start + i], xr = stereo ? (double) right[start + i] : xl;
            split (SamplePair { xl, xr }, b.designs, split4[i]);
            for (int j = 0; j < bandCount; ++j)
            {
                auto& band = bands[(size_t) j];
                const double level = std::max (std::abs (split4[i][j][0]), std::abs (split4[i][j][1]));
                const double fast = level > band.fastEnvelope ? band.fastAttack : band.fastRelease;
                fastEnvelopes[i][j] = band.fastEnvelope = fast * band.fastEnvelope + (1.0 - fast) * level;
                const double slow = level > band.slowEnvelope ? band.slowAttack : band.slowRelease;
                slowEnvelopes[i][j] = band.slowEnvelope = slow * band.slowEnvelope + (1.0 - slow) * level;
            }
        }

        std::array<double, 4> targets[chunkLength];
        for (int i = 0; i < n; ++i)
            targets[i] = targetGainsDb (fastEnvelopes[i], slowEnvelopes[i], settings.a, settings.s, b.rangeDb, b.fullRatio);

        fastMath::Float4 exponents[chunkLength];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < bandCount; ++j)
            {
                auto& band = bands[(size_t) j];
                const double target = targets[i][(size_t) j];
                const double g = std::abs (target) > std::abs (band.gainDb) ? gainRise : gainFall;
                band.gainDb = g * band.gainDb + (1.0 - g) * target;
                exponents[i][j] = (float) band.gainDb * log2Of10Over20;
            }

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
    for (const auto& b : bands)
        if (b.fastEnvelope != 0.0 || b.slowEnvelope != 0.0 || b.gainDb != 0.0)
            return false;
    return true;
}

void TransientShaper::flushDenormals() noexcept
{
    for (auto& crossover : crossovers)
        for (auto& section : crossover)
            section.tidy();
    for (auto& b : bands)
    {
        flush (b.fastEnvelope);
        flush (b.slowEnvelope);
        flush (b.gainDb);
    }
}

void TransientShaper::bypassReset() noexcept
{
    for (auto& crossover : crossovers)
        for (auto& section : crossover)
            section.clear();
    for (auto& b : bands)
        b.fastEnvelope = b.slowEnvelope = b.gainDb = 0.0;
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
