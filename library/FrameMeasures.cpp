/*
 * Scores a loop by the energy of short frames, once by the share of bright frames and once by the
 * number of abrupt rises. Both measures take their frame grid from frameLayoutFor and read samples
 * through MidSignal, and both judge frames against the loudest one, so the overall gain hardly
 * matters.
 */
#include "library/FrameMeasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double frameSeconds = 0.01;
constexpr int shortestFrame = 16;
constexpr double analysedSeconds = 8.0;
constexpr int fewestFrames = 8;

constexpr double lowCornerHz = 250.0;
constexpr double highCornerHz = 2500.0;
// Shares of energy, not amplitude: 1e-4 lies 40 dB below the loudest frame.
constexpr double activeShareOfLoudest = 1e-4;
constexpr double brightHighToLow = 0.25;
constexpr double brightShareOfLoudest = 3e-4;

constexpr double hitShareOfPeak = 0.04;
constexpr double hitRise = 2.2;
constexpr int framesBetweenHits = 6;

struct FrameLayout
{
    int frameLength = 0;
    int frames = 0;
};

// 10 ms frames over the first 8 s; no frames at all for unusable input.
FrameLayout frameLayoutFor (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (buffer.getNumChannels() < 1 || ! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return {};

    // The arithmetic stays in double because a huge rate would not fit an int. At 44100 Hz, 10 s
    // of audio give 441-sample frames and 352800 / 441 = 800 of them.
    const auto samples = (double) buffer.getNumSamples();
    const auto frameLength = std::max ((double) shortestFrame, std::floor (sampleRate * frameSeconds));
    const auto analysed = std::min (std::floor (sampleRate * analysedSeconds), samples);
    const auto frames = std::floor (analysed / frameLength);

    if (frames < fewestFrames)
        return {};

    // frames >= 8 bounds frameLength by the buffer's own int length.
    return { (int) frameLength, (int) frames };
}

// Mid of the first two channels (the first one twice for mono); a non-finite sample is silence.
class MidSignal
{
public:
    // Keeps raw pointers, so the buffer must outlive it and have at least one channel, which a
    // non-empty layout guarantees.
    explicit MidSignal (const juce::AudioBuffer<float>& buffer)
        : left (buffer.getReadPointer (0)),
          right (buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0))
    {
    }

    double operator[] (int i) const noexcept
    {
        const auto m = ((double) left[i] + (double) right[i]) * 0.5;
        return std::isfinite (m) ? m : 0.0;
    }

private:
    const float* left;
    const float* right;
};

// In silence the filter states decay toward subnormal numbers, which are slow on many processors.
double flushDenormal (double state) noexcept
{
    return std::abs (state) < 1e-20 ? 0.0 : state;
}
} // namespace

double highBandFrameRatio (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto layout = frameLayoutFor (buffer, sampleRate);

    if (layout.frames == 0)
        return 0.0;

    const MidSignal mid (buffer);
    // One-pole low-pass coefficients: at 44100 Hz a is about 0.965 and g about 0.700. The high
    // band is what remains after subtracting the 2.5 kHz low-pass, and both filter states run on
    // across frame borders.
    const auto a = std::exp (-2.0 * juce::MathConstants<double>::pi * lowCornerHz / sampleRate);
    const auto g = std::exp (-2.0 * juce::MathConstants<double>::pi * highCornerHz / sampleRate);
    double low = 0.0, lowPass = 0.0;

    std::vector<double> lowEnergy ((size_t) layout.frames), highEnergy ((size_t) layout.frames);
    double loudest = 0.0;

    for (int f = 0; f < layout.frames; ++f)
    {
        double lowSum = 0.0, highSum = 0.0;

        for (int i = f * layout.frameLength, end = i + layout.frameLength; i < end; ++i)
        {
            const auto m = mid[i];
            low = flushDenormal ((1.0 - a) * m + a * low);
            lowPass = flushDenormal ((1.0 - g) * m + g * lowPass);
            const auto high = m - lowPass;
            lowSum += low * low;
            highSum += high * high;
        }

        lowEnergy[(size_t) f] = lowSum / layout.frameLength;
        highEnergy[(size_t) f] = highSum / layout.frameLength;
        loudest = std::max (loudest, lowEnergy[(size_t) f] + highEnergy[(size_t) f]);
    }

    if (! (loudest > 0.0) || ! std::isfinite (loudest))
        return 0.0;

    int active = 0, bright = 0;

    for (size_t f = 0; f < lowEnergy.size(); ++f)
    {
        if (lowEnergy[f] + highEnergy[f] < activeShareOfLoudest * loudest)
            continue;

        ++active;

        // With loudest at 1, a frame of low 0.01 and high 0.004 is bright: 0.004 exceeds both
        // 0.0025 and 0.0003.
        if (highEnergy[f] > brightHighToLow * lowEnergy[f] && highEnergy[f] > brightShareOfLoudest * loudest)
            ++bright;
    }

    return active > 0 ? (double) bright / active : 0.0;
}

int32_t countStrongHits (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto layout = frameLayoutFor (buffer, sampleRate);

    if (layout.frames == 0)
        return 0;

    const MidSignal mid (buffer);
    std::vector<double> energy ((size_t) layout.frames);

    for (int f = 0; f < layout.frames; ++f)
    {
        double sum = 0.0;

        for (int i = f * layout.frameLength, end = i + layout.frameLength; i < end; ++i)
            sum += mid[i] * mid[i];

        energy[(size_t) f] = sum / layout.frameLength;
    }

    const auto peak = *std::max_element (energy.begin(), energy.end());

    if (! (peak > 0.0) || ! std::isfinite (peak))
        return 0;

    int32_t hits = 0;
    // Far enough back that the gap rule cannot reject the first hit.
    int last = -1000;

    // Two earlier frames are needed for comparison, so a sound already loud in frame 0 gives no
    // hit there.
    for (int i = 2; i < layout.frames; ++i)
    {
        const auto e = energy[(size_t) i];

        // With a peak of 1 and earlier frames of 0.1 and 0.2, an energy of 0.5 is a hit because it
        // exceeds 0.44; had one of them been 0.25, it would need more than 0.55.
        if (e > hitShareOfPeak * peak && e > hitRise * std::max (energy[(size_t) i - 1], energy[(size_t) i - 2])
            && i - last > framesBetweenHits)
        {
            ++hits;
            last = i;
        }
    }

    return hits;
}
