#include "engine/TransientShaper.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

double onePole (double ms, double sampleRate) noexcept
{
    return std::exp (-1.0 / (std::max (ms, minimumTimeMs) * 0.001 * sampleRate));
}

// The gain law only steers a smoothed gain: these inline single-precision forms (relative error
// near 1e-7) keep the shaper within its budget on nine lanes, where library calls did not.
constexpr float log2Of10Over20 = 0.16609640474f;   // dB to the exponent of 2
constexpr float decibelsPerOctave = 6.0205999133f; // 20 log10 2

float fromBits (uint32_t bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

/** 2^x, x clamped to +-126. */
float fastExp2 (float x) noexcept
{
    x = std::min (std::max (x, -126.0f), 126.0f);
    const int whole = (int) (x + (x >= 0.0f ? 0.5f : -0.5f));
    const float y = (x - (float) whole) * 0.69314718f;   // |y| <= ln 2 / 2
    const float p = 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f + y * (1.0f / 120.0f + y * (1.0f / 720.0f))))));
    return fromBits ((uint32_t) (whole + 127) << 23) * p;
}

/** log2 of a positive normal float. */
float fastLog2 (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    int exponent = (int) ((bits >> 23) & 255u) - 127;
    float m = fromBits ((bits & 0x7fffffu) | 0x3f800000u);   // 1 <= m < 2
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++exponent;
    }
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float ln = 2.0f * t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f)))));
    return (float) exponent + ln * 1.44269504f;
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

void TransientShaper::split (double xl, double xr, bool stereo, double* left, double* right) noexcept
{
    // Complementary subtraction: the four bands add up to the input exactly. Both channels run
    // side by side, each with its own memories.
    double restL = xl, restR = xr;
    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        const auto& c = crossovers[i];
        double vl = restL, vr = restR;
        for (auto& section : memories[i])
        {
            auto& ml = section[0];
            const double yl = c.b0 * vl + ml.z1;
            ml.z1 = c.b1 * vl - c.a1 * yl + ml.z2;
            ml.z2 = c.b2 * vl - c.a2 * yl;
            vl = yl;
            if (stereo)
            {
                auto& mr = section[1];
                const double yr = c.b0 * vr + mr.z1;
                mr.z1 = c.b1 * vr - c.a1 * yr + mr.z2;
                mr.z2 = c.b2 * vr - c.a2 * yr;
                vr = yr;
            }
        }
        left[i] = vl;
        restL -= vl;
        right[i] = stereo ? vr : vl;
        restR = stereo ? restR - vr : restL;
    }
    left[3] = restL;
    right[3] = restR;
}

inline double TransientShaper::targetGainDb (int j, double rangeDb, double fullRatio) const noexcept
{
    const auto& b = bands[(size_t) j];
    const double attack = settings.a[j], sustain = settings.s[j];
    if (! (b.slowEnvelope > envelopeFloor) || (attack == 0.0 && sustain == 0.0))
        return 0.0;
    const double fast = b.fastEnvelope + 1.0e-9, slow = b.slowEnvelope + 1.0e-9;
    // Beyond the range the law saturates, so the logarithm is needed only inside it.
    if (fast >= fullRatio * slow)
        return attack * (attack >= 0.0 ? maximumBoostDb : maximumCutDb);
    if (slow >= fullRatio * fast)
        return sustain * (sustain >= 0.0 ? maximumBoostDb : maximumCutDb);
    const double d = decibelsPerOctave * fastLog2 ((float) (fast / slow));
    const double amount = d > 0.0 ? attack : sustain;
    const double n = std::min (1.0, std::abs (d) / rangeDb);
    if (amount >= 0.0)
        return amount * maximumBoostDb * n;
    return amount * maximumCutDb * (n >= 1.0 ? 1.0f : (n > 0.0 ? fastExp2 (0.55f * fastLog2 ((float) n)) : 0.0f));
}

float TransientShaper::process (float* left, float* right, int numSamples) noexcept
{
    const double mix = settings.mix;
    const double outputGain = std::pow (10.0, settings.out / 20.0);
    const double rangeDb = 18.0 - 14.0 * settings.sens;
    const double fullRatio = std::pow (10.0, rangeDb / 20.0);   // envelope ratio of the full effect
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
        split (xl, xr, stereo, bl, br);

        double wetL = 0.0, wetR = 0.0;
        for (int j = 0; j < bandCount; ++j)
        {
            auto& b = bands[(size_t) j];
            const double level = std::max (std::abs (bl[j]), std::abs (br[j]));
            const double fast = level > b.fastEnvelope ? b.fastAttack : b.fastRelease;
            b.fastEnvelope = fast * b.fastEnvelope + (1.0 - fast) * level;
            const double slow = level > b.slowEnvelope ? b.slowAttack : b.slowRelease;
            b.slowEnvelope = slow * b.slowEnvelope + (1.0 - slow) * level;

            const double target = targetGainDb (j, rangeDb, fullRatio);
            const double g = std::abs (target) > std::abs (b.gainDb) ? gainRise : gainFall;
            b.gainDb = g * b.gainDb + (1.0 - g) * target;
            const double gain = b.gainDb == 0.0 ? 1.0 : fastExp2 ((float) b.gainDb * log2Of10Over20);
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
