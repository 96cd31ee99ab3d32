#include "engine/SaturatorStage.h"

#include "engine/FastMath.h"
#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace insertDsp;
using fastMath::Float4;
using fastMath::Int4;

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

/** The curve of shape<> in single precision, four values at once: the oversampled values are
    stored as float, and the library calls per value were most of the stage's cost. */
template <int shapeType>
[[gnu::always_inline]] inline Float4 fastShape (Float4 u) noexcept
{
    const Float4 zero {};
    if constexpr (shapeType == 0)
    {
        const Float4 x = u + 0.25f, x2 = x * x;
        const Float4 curve = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
        const Float4 clipped = fastMath::select (x < -4.0f, zero - 1.0f, fastMath::select (x > 4.0f, zero + 1.0f, curve));
        return clipped - (float) softClipRational (0.25);
    }
    else if constexpr (shapeType == 1)
        return fastMath::atan (1.4f * u) * (float) (2.0 / pi);
    else if constexpr (shapeType == 2)
    {
        const Int4 positive = u >= zero;
        const Float4 e = fastMath::exp (fastMath::select (positive, -u, 0.8f * u));
        return fastMath::select (positive, 1.0f - e, -1.25f * (1.0f - e));
    }
    else
        return fastMath::sin (1.2f * u);
}

Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

void store4 (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof v); }

/** out[j] = sum over i of history[j + i] x taps[i], each sum in the order of the taps, eight
    outputs at a time (one register with AVX, two without), then four: an output does not depend
    on where a block was cut, nor on how many are summed side by side. */
template <size_t N>
[[gnu::always_inline]] inline void convolve (const float* history, const std::array<float, N>& taps, float* out, int n) noexcept
{
    using Float8 = float __attribute__ ((vector_size (32)));
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        Float8 sum {};
        for (size_t i = 0; i < N; ++i)
        {
            Float8 x;
            std::memcpy (&x, history + j + (int) i, sizeof x);
            sum += x * taps[i];
        }
        std::memcpy (out + j, &sum, sizeof sum);
    }
    for (; j + 4 <= n; j += 4)
    {
        Float4 sum {};
        for (size_t i = 0; i < N; ++i)
            sum += load4 (history + j + (int) i) * taps[i];
        store4 (out + j, sum);
    }
    for (; j < n; ++j)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < N; ++i)
            sum += history[j + (int) i] * taps[i];
        out[j] = sum;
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

    // Histories are read oldest first, so tap n (n pushes ago) sits at the mirrored index. The
    // output after each odd phase weighs the odd phases with the even taps and the even phases
    // with the odd ones.
    for (int i = 0; i < firLength; ++i)
    {
        const auto tap = (float) h[(size_t) (firLength - 1 - i)];
        if (i % 2 == 0)
            downOddTaps[(size_t) (i / 2)] = tap;
        else
            downEvenTaps[(size_t) (i / 2)] = tap;
    }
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
[[gnu::always_inline]] inline void SaturatorStage::processChunk (Channel& c, float* io, int n, const BlockGains& g) const noexcept
{
    constexpr int upHistory = upLength - 1, oddHistory = downOddLength - 1, evenHistory = downEvenLength - 1;
    float up[upHistory + chunkLength], dry[latency + chunkLength];
    float odd[oddHistory + chunkLength], even[evenHistory + chunkLength];
    std::copy (c.up.begin(), c.up.end(), up);
    std::copy (c.odd.begin(), c.odd.end(), odd);
    std::copy (c.even.begin(), c.even.end(), even);
    std::copy (c.dry.begin(), c.dry.end(), dry);
    for (int j = 0; j < n; ++j)
    {
        up[upHistory + j] = 2.0f * io[j];
        dry[latency + j] = io[j];
    }

    // Up-sampling: the even phase, then the odd one, of every input, each shaped; the chunk
    // length is a multiple of four, so the shapes run on whole groups (the values past n are
    // zeros and never read).
    float evenIn[chunkLength] {}, oddIn[chunkLength] {};
    convolve (up, evenTaps, evenIn, n);
    convolve (up, oddTaps, oddIn, n);
    const auto drive = (float) g.drive;
    for (int j = 0; j < n; j += 4)
    {
        const Float4 shapedEven = fastShape<shapeType> (load4 (evenIn + j) * drive);
        const Float4 shapedOdd = fastShape<shapeType> (load4 (oddIn + j) * drive);
        const int left = std::min (4, n - j);
        std::memcpy (even + evenHistory + j, &shapedEven, sizeof (float) * (size_t) left);
        std::memcpy (odd + oddHistory + j, &shapedOdd, sizeof (float) * (size_t) left);
    }

    // Down-sampling keeps the output after each odd phase.
    float z[chunkLength], zEven[chunkLength];
    convolve (odd, downOddTaps, z, n);
    convolve (even, downEvenTaps, zEven, n);

    for (int j = 0; j < n; ++j)
    {
        const double filtered = (double) z[j] + (double) zEven[j];
        c.toneLow = flushTiny (c.toneLow + (filtered - c.toneLow) * g.toneCoefficient);
        const double t = g.up * (filtered - c.toneLow) + g.down * c.toneLow;
        c.dcState = flushTiny (c.dcState + (t - c.dcState) * g.dcCoefficient);
        const double wet = t - c.dcState;
        io[j] = (float) (wet * g.wet * g.mix + (double) dry[j] * (1.0 - g.mix));
    }

    keepTail (c.up, up, upHistory + n);
    keepTail (c.odd, odd, oddHistory + n);
    keepTail (c.even, even, evenHistory + n);
    keepTail (c.dry, dry, latency + n);
}

template <int shapeType>
[[gnu::always_inline]] inline void SaturatorStage::runChannels (float* left, float* right, int numSamples, const BlockGains& g) noexcept
{
    float* io[2] = { left, right };
    for (size_t ch = 0; ch < 2; ++ch)
        for (int start = 0; start < numSamples; start += chunkLength)
            processChunk<shapeType> (channels[ch], io[ch] + start, std::min (chunkLength, numSamples - start), g);
}

[[gnu::always_inline]] inline void SaturatorStage::runChannels (float* left, float* right, int numSamples, const BlockGains& g) noexcept
{
    switch (std::min (std::max (g.type, 0), 3))
    {
        case 0: return runChannels<0> (left, right, numSamples, g);
        case 1: return runChannels<1> (left, right, numSamples, g);
        case 2: return runChannels<2> (left, right, numSamples, g);
        default: return runChannels<3> (left, right, numSamples, g);
    }
}

void SaturatorStage::runChannelsPlain (float* left, float* right, int numSamples, const BlockGains& g) noexcept
{
    runChannels (left, right, numSamples, g);
}

QUILLMOTH_AVX_TARGET void SaturatorStage::runChannelsAvx (float* left, float* right, int numSamples, const BlockGains& g) noexcept
{
    runChannels (left, right, numSamples, g);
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

    if (processorHasAvx())
        runChannelsAvx (left, right, numSamples, g);
    else
        runChannelsPlain (left, right, numSamples, g);

    // A non-finite sample would stay in the recursive filters for good.
    for (const auto& c : channels)
        if (! std::isfinite (c.toneLow) || ! std::isfinite (c.dcState))
            return reset();
}
