#include "engine/SaturatorStage.h"

#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>

using namespace insertDsp;

namespace
{
enum Row { type, drive, tone, mix, output };

template <int shapeType>
double shape (double u) noexcept
{
    if constexpr (shapeType == 0)
        return softClipRational (u + 0.25) - softClipRational (0.25);
    else if constexpr (shapeType == 1)
        return std::atan (1.4 * u) * 2.0 / pi;
    else if constexpr (shapeType == 2)
        return u >= 0.0 ? 1.0 - std::exp (-u) : -1.25 * (1.0 - std::exp (0.8 * u));
    else
        return std::sin (1.2 * u);
}

/** out[j] = sum over i of history[step j + i] x taps[i], each sum in the order of the taps: the
    outputs are independent, so the loop runs across them. */
template <size_t N>
void convolve (const float* history, int step, const std::array<float, N>& taps, double* out, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        out[j] = 0.0;
    for (size_t i = 0; i < N; ++i)
    {
        const double tap = taps[i];
        for (int j = 0; j < n; ++j)
            out[j] += (double) history[step * j + (int) i] * tap;
    }
}

/** Keeps the last N values of a run as the history of the next one. */
template <size_t N>
void keepTail (std::array<float, N>& history, const float* run, int length) noexcept
{
    std::copy (run + length - (int) N, run + length, history.begin());
}
} // namespace

double saturatorShape (int shapeType, double u) noexcept
{
    switch (shapeType)
    {
        case 0: return shape<0> (u);
        case 1: return shape<1> (u);
        case 2: return shape<2> (u);
        default: return shape<3> (u);
    }
}

struct SaturatorStage::BlockGains
{
    int type;
    double drive, up, down, wet, mix, toneCoefficient, dcCoefficient;
};

void SaturatorStage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    // Windowed-sinc low-pass at 0.23 of the oversampled rate, unit gain at DC.
    std::array<double, firLength> h {};
    double sum = 0.0;
    for (int i = 0; i < firLength; ++i)
    {
        const int b = i - (firLength - 1) / 2;
        const double sinc = b == 0 ? 0.46 : std::sin (0.46 * pi * b) / (pi * b);
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * i / (firLength - 1)) + 0.08 * std::cos (4.0 * pi * i / (firLength - 1));
        h[(size_t) i] = sinc * window;
        sum += h[(size_t) i];
    }
    for (auto& tap : h)
        tap /= sum;

    // Histories are read oldest first, so tap n (n pushes ago) sits at the mirrored index.
    for (int i = 0; i < firLength; ++i)
        downTaps[(size_t) i] = (float) h[(size_t) (firLength - 1 - i)];
    // Up-sampling stuffs a zero after every input: the even taps weigh the input just pushed,
    // the odd taps the same inputs one push later.
    for (int j = 0; j < upLength; ++j)
    {
        evenTaps[(size_t) (upLength - 1 - j)] = (float) h[(size_t) (2 * j)];
        oddTaps[(size_t) (upLength - 1 - j)] = 2 * j + 1 < firLength ? (float) h[(size_t) (2 * j + 1)] : 0.0f;
    }
    reset();
}

void SaturatorStage::reset() noexcept
{
    channels = {};
}

template <int shapeType>
void SaturatorStage::processChunk (Channel& c, float* io, int n, const BlockGains& g) const noexcept
{
    constexpr int upHistory = upLength - 1, downHistory = firLength - 1;
    float up[upHistory + chunkLength], down[downHistory + 2 * chunkLength], dry[latency + chunkLength];
    std::copy (c.up.begin(), c.up.end(), up);
    std::copy (c.down.begin(), c.down.end(), down);
    std::copy (c.dry.begin(), c.dry.end(), dry);
    for (int j = 0; j < n; ++j)
    {
        up[upHistory + j] = 2.0f * io[j];
        dry[latency + j] = io[j];
    }

    // Up-sampling: the even phase, then the odd one, of every input.
    double even[chunkLength], odd[chunkLength];
    convolve (up, 1, evenTaps, even, n);
    convolve (up, 1, oddTaps, odd, n);
    for (int j = 0; j < n; ++j)
    {
        down[downHistory + 2 * j] = (float) shape<shapeType> (even[j] * g.drive);
        down[downHistory + 2 * j + 1] = (float) shape<shapeType> (odd[j] * g.drive);
    }

    // Down-sampling keeps the output after each odd phase.
    double z[chunkLength];
    convolve (down + 1, 2, downTaps, z, n);

    for (int j = 0; j < n; ++j)
    {
        c.toneLow = flushTiny (c.toneLow + (z[j] - c.toneLow) * g.toneCoefficient);
        const double t = g.up * (z[j] - c.toneLow) + g.down * c.toneLow;
        c.dcState = flushTiny (c.dcState + (t - c.dcState) * g.dcCoefficient);
        const double wet = t - c.dcState;
        io[j] = (float) (wet * g.wet * g.mix + (double) dry[j] * (1.0 - g.mix));
    }

    keepTail (c.up, up, upHistory + n);
    keepTail (c.down, down, downHistory + 2 * n);
    keepTail (c.dry, dry, latency + n);
}

void SaturatorStage::process (float* left, float* right, int numSamples, const FxSlot& raw) noexcept
{
    const auto slot = sanitizeFxSlot (fxSaturator, raw);
    const double driveDb = slot.p[drive], toneAmount = slot.p[tone] / 100.0;
    BlockGains g;
    g.type = choiceIndex (slot.p[type]);
    g.drive = std::pow (10.0, driveDb / 20.0);
    g.up = std::pow (2.0, toneAmount);
    g.down = std::pow (2.0, -toneAmount);
    // Automatic make-down of 0.42 dB per dB of drive, then the output gain.
    g.wet = std::pow (10.0, -0.42 * driveDb / 20.0) * std::pow (10.0, slot.p[output] / 20.0);
    g.mix = slot.p[mix] / 100.0;
    g.toneCoefficient = 1.0 - std::exp (-2.0 * pi * 1200.0 / sampleRate);
    g.dcCoefficient = 1.0 - std::exp (-2.0 * pi * 8.0 / sampleRate);

    using Chunk = void (SaturatorStage::*) (Channel&, float*, int, const BlockGains&) const noexcept;
    constexpr Chunk chunks[] = { &SaturatorStage::processChunk<0>, &SaturatorStage::processChunk<1>,
                                 &SaturatorStage::processChunk<2>, &SaturatorStage::processChunk<3> };
    const Chunk chunk = chunks[std::min (std::max (g.type, 0), 3)];
    float* io[2] = { left, right };
    for (size_t ch = 0; ch < 2; ++ch)
        for (int start = 0; start < numSamples; start += chunkLength)
            (this->*chunk) (channels[ch], io[ch] + start, std::min (chunkLength, numSamples - start), g);

    // A non-finite sample would stay in the recursive filters for good.
    for (const auto& c : channels)
        if (! std::isfinite (c.toneLow) || ! std::isfinite (c.dcState))
            return reset();
}
