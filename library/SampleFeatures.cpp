/*
 * Measures a mono sound in one pass that feeds four filters for the band energies and a
 * frame-by-frame loudness envelope. The envelope is then searched for its peak, its decay and its
 * last audible frame. Input that cannot be measured gives a result with valid false, which the
 * kick and bass tests check first.
 */
#include "library/SampleFeatures.h"

#include "library/AnalysisNumerics.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace AnalysisNumerics;

const SampleFeatureSettings sampleFeatureSettings {
    64,         // minSamples
    8000.0,     // minSampleRate
    6.0,        // maxSeconds
    200.0, 300.0, 2000.0, 6000.0,
    0.005,      // frameSeconds
    16,         // minFrameLength
    4,          // minFrames
    1.0e-9,     // minEnergy
    0.0316,     // decayRatio
    0.00316     // activeRatio
};

// The kick and bass tests are independent, so a short, low sound can pass both.
bool SampleFeatures::isKickLike() const noexcept
{
    return valid && lowShare >= 0.4 && highShare <= 0.25 && airShare <= 0.1 && decaySec <= 1.2
        && activeSec >= 0.03;
}

bool SampleFeatures::isBassLike() const noexcept
{
    return valid && lowMidShare >= 0.45 && airShare <= 0.08;
}

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double denormalFloor = 1.0e-20;

/** Two identical one-pole low-pass stages in series. */
struct TwoPoleLowPass
{
    double a = 0.0, first = 0.0, second = 0.0;

    // Gives each stage its smoothing factor: 200 Hz at 44100 Hz yields about 0.028, so a stage
    // moves 2.8% of the way to its input per sample.
    TwoPoleLowPass (double cutoffHz, double sampleRate)
        : a (1.0 - std::exp (-twoPi * cutoffHz / sampleRate)) {}

    double process (double x) noexcept
    {
        first += (x - first) * a;
        second += (first - second) * a;
        // In silence the states decay towards zero without reaching it; flushing them avoids slow
        // arithmetic on denormal numbers.
        if (std::abs (first) < denormalFloor) first = 0.0;
        if (std::abs (second) < denormalFloor) second = 0.0;
        return second;
    }
};

double share (double bandEnergy, double total) noexcept
{
    // The cap is needed for the upper bands: the low-pass shifts phase, so the input minus its
    // output can hold more energy than the input near the cutoff. The caller must have ruled out a
    // zero total.
    return std::min (bandEnergy / total, 1.0);
}
} // namespace

SampleFeatures extractSampleFeatures (const float* samples, int32_t count, double sampleRate)
{
    const auto& cfg = sampleFeatureSettings;

    if (samples == nullptr || count < cfg.minSamples || ! isRateAtLeast (sampleRate, cfg.minSampleRate))
        return {};

    // At 44100 Hz this measures at most 264600 samples, in frames of 220 (220.5 truncated).
    const auto n = std::min<int64_t> (count, truncToInt64 (sampleRate * cfg.maxSeconds));
    const auto frameLength = std::max<int64_t> (cfg.minFrameLength, truncToInt64 (sampleRate * cfg.frameSeconds));

    TwoPoleLowPass low (cfg.lowHz, sampleRate), lowMid (cfg.lowMidHz, sampleRate),
                   high (cfg.highHz, sampleRate), air (cfg.airHz, sampleRate);
    double total = 0.0, lowEnergy = 0.0, lowMidEnergy = 0.0, highEnergy = 0.0, airEnergy = 0.0;

    std::vector<double> envelope;
    envelope.reserve ((size_t) (n / frameLength));
    double frameSum = 0.0;
    int64_t inFrame = 0;

    for (int64_t i = 0; i < n; ++i)
    {
        // A single NaN would otherwise stay in the filter states and the sums for the rest of the
        // pass.
        const double x = finiteOrZero (samples[i]);
        const double x2 = x * x;
        total += x2;

        const double l = low.process (x), lm = lowMid.process (x);
        // The upper bands are what remains after subtracting the low-passed signal.
        const double h = x - high.process (x), a = x - air.process (x);
        lowEnergy += l * l;
        lowMidEnergy += lm * lm;
        highEnergy += h * h;
        airEnergy += a * a;

        frameSum += x2;
        if (++inFrame == frameLength)
        {
            // Stores the RMS of a full frame. An incomplete last frame never gets here, so its
            // energy counts in the total but not in the envelope.
            envelope.push_back (std::sqrt (frameSum / (double) frameLength));
            frameSum = 0.0;
            inFrame = 0;
        }
    }

    // Written as a negation so that a NaN total would be refused too. At 44100 Hz four frames need
    // 880 samples, a stricter demand than minSamples.
    if (! (total >= cfg.minEnergy) || (int64_t) envelope.size() < cfg.minFrames)
        return {};

    const auto frames = (int64_t) envelope.size();
    const auto peakFrame = (int64_t) (std::max_element (envelope.begin(), envelope.end()) - envelope.begin());
    const double peak = envelope[(size_t) peakFrame];

    // Used when the envelope never falls below the decay level: the decay then lasts to the end of
    // the measured frames.
    int64_t decayFrames = frames - peakFrame;
    for (int64_t i = peakFrame; i < frames; ++i)
        if (envelope[(size_t) i] < cfg.decayRatio * peak)
        {
            decayFrames = i - peakFrame;
            break;
        }

    // Searching from the end lets quiet gaps inside the sound count as active. If no frame
    // qualifies, -1 makes the active time 0.
    int64_t activeEnd = -1;
    for (int64_t i = frames - 1; i >= 0; --i)
        if (envelope[(size_t) i] > cfg.activeRatio * peak)
        {
            activeEnd = i;
            break;
        }

    SampleFeatures f;
    f.valid = true;
    // With frame 39 as the last active one, 40 * 220 / 44100 gives about 0.2 s.
    f.activeSec = (double) (activeEnd + 1) * (double) frameLength / sampleRate;
    f.decaySec = (double) decayFrames * (double) frameLength / sampleRate;
    f.lowShare = share (lowEnergy, total);
    f.lowMidShare = share (lowMidEnergy, total);
    f.highShare = share (highEnergy, total);
    f.airShare = share (airEnergy, total);
    return f;
}
