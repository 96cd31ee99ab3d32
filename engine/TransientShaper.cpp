#include "engine/TransientShaper.h"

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

double onePole (double ms, double sampleRate) noexcept
{
    return std::exp (-1.0 / (std::max (ms, minimumTimeMs) * 0.001 * sampleRate));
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
        crossovers[i] = { b0, 2.0 * b0, b0, -2.0 * cosW / a0, (1.0 - alpha) / a0 };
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

void TransientShaper::split (double x, int channel, double* out) noexcept
{
    // Complementary subtraction: the four bands add up to the input exactly.
    double rest = x;
    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        const auto& c = crossovers[i];
        double v = rest;
        for (auto& section : memories[i])
        {
            auto& m = section[(size_t) channel];
            const double y = c.b0 * v + m.z1;
            m.z1 = c.b1 * v - c.a1 * y + m.z2;
            m.z2 = c.b2 * v - c.a2 * y;
            v = y;
        }
        out[i] = v;
        rest -= v;
    }
    out[3] = rest;
}

double TransientShaper::targetGainDb (int j, double rangeDb) const noexcept
{
    const auto& b = bands[(size_t) j];
    const double attack = settings.a[j], sustain = settings.s[j];
    if (! (b.slowEnvelope > envelopeFloor) || (attack == 0.0 && sustain == 0.0))
        return 0.0;
    const double d = 20.0 * std::log10 ((b.fastEnvelope + 1.0e-9) / (b.slowEnvelope + 1.0e-9));
    const double amount = d > 0.0 ? attack : sustain;
    const double n = std::min (1.0, std::abs (d) / rangeDb);
    return amount >= 0.0 ? amount * maximumBoostDb * n : amount * maximumCutDb * std::pow (n, 0.55);
}

float TransientShaper::process (float* left, float* right, int numSamples) noexcept
{
    const double mix = settings.mix;
    const double outputGain = std::pow (10.0, settings.out / 20.0);
    const double rangeDb = 18.0 - 14.0 * settings.sens;
    const double ceiling = std::pow (10.0, settings.ceil / 20.0);
    const double knee = kneeShare * ceiling;
    const double width = std::max (ceiling - knee, 1.0e-6);
    const bool stereo = right != nullptr;
    double reductionDb = 0.0;

    auto clip = [&] (double y) {
        const double m = std::abs (y);
        if (! settings.clip || ! (m > knee))
            return y;
        const double clipped = knee + width * std::tanh ((m - knee) / width);
        reductionDb = std::max (reductionDb, 20.0 * std::log10 (m / clipped));
        return y < 0.0 ? -clipped : clipped;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const double xl = left[i], xr = stereo ? (double) right[i] : xl;
        double bl[bandCount], br[bandCount];
        split (xl, 0, bl);
        if (stereo)
            split (xr, 1, br);
        else
            std::copy (bl, bl + bandCount, br);

        double wetL = 0.0, wetR = 0.0;
        for (int j = 0; j < bandCount; ++j)
        {
            auto& b = bands[(size_t) j];
            const double level = std::max (std::abs (bl[j]), std::abs (br[j]));
            const double fast = level > b.fastEnvelope ? b.fastAttack : b.fastRelease;
            b.fastEnvelope = fast * b.fastEnvelope + (1.0 - fast) * level;
            const double slow = level > b.slowEnvelope ? b.slowAttack : b.slowRelease;
            b.slowEnvelope = slow * b.slowEnvelope + (1.0 - slow) * level;

            const double target = targetGainDb (j, rangeDb);
            const double g = std::abs (target) > std::abs (b.gainDb) ? gainRise : gainFall;
            b.gainDb = g * b.gainDb + (1.0 - g) * target;
            const double gain = b.gainDb == 0.0 ? 1.0 : std::exp (b.gainDb * (std::log (10.0) / 20.0));
            wetL += bl[j] * gain;
            wetR += br[j] * gain;
        }

        left[i] = (float) clip (((1.0 - mix) * xl + mix * wetL) * outputGain);
        if (stereo)
            right[i] = (float) clip (((1.0 - mix) * xr + mix * wetR) * outputGain);

        if ((i + 1) % flushInterval == 0)
            flushDenormals();
    }
    flushDenormals();

    clipMeterDb = std::max (0.92 * clipMeterDb, reductionDb);
    active = true;
    return (float) clipMeterDb;
}

void TransientShaper::flushDenormals() noexcept
{
    for (auto& crossover : memories)
        for (auto& section : crossover)
            for (auto& m : section)
            {
                flush (m.z1);
                flush (m.z2);
            }
    for (auto& b : bands)
    {
        flush (b.fastEnvelope);
        flush (b.slowEnvelope);
        flush (b.gainDb);
    }
}

void TransientShaper::bypassReset() noexcept
{
    memories = {};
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
