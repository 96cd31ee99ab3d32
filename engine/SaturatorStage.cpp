#include "engine/SaturatorStage.h"

#include "engine/InsertDsp.h"

#include <cmath>

using namespace insertDsp;

namespace
{
enum Row { type, drive, tone, mix, output };

template <size_t N>
double dot (const float* history, const std::array<float, N>& taps) noexcept
{
    double sum = 0.0;
    for (size_t i = 0; i < N; ++i)
        sum += (double) history[i] * taps[i];
    return sum;
}

/** Pushes a value into a doubled ring; the last `length` pushes then start at the returned index. */
template <size_t N>
int push (std::array<float, N>& ring, int& pos, float v) noexcept
{
    constexpr int length = (int) N / 2;
    ring[(size_t) pos] = v;
    ring[(size_t) (pos + length)] = v;
    pos = pos + 1 == length ? 0 : pos + 1;
    return pos;
}
} // namespace

double saturatorShape (int shapeType, double u) noexcept
{
    switch (shapeType)
    {
        case 0: return softClipRational (u + 0.25) - softClipRational (0.25);
        case 1: return std::atan (1.4 * u) * 2.0 / pi;
        case 2: return u >= 0.0 ? 1.0 - std::exp (-u) : -1.25 * (1.0 - std::exp (0.8 * u));
        default: return std::sin (1.2 * u);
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

float SaturatorStage::processSample (Channel& c, float x, const BlockGains& g) const noexcept
{
    c.dry[(size_t) c.dryPos] = x;
    const float dry = c.dry[(size_t) ((c.dryPos - latency) & (dryLength - 1))];
    c.dryPos = (c.dryPos + 1) & (dryLength - 1);

    const int up = push (c.up, c.upPos, 2.0f * x);
    const double y0 = dot (&c.up[(size_t) up], evenTaps);
    const double y1 = dot (&c.up[(size_t) up], oddTaps);

    push (c.down, c.downPos, (float) saturatorShape (g.type, y0 * g.drive));
    const int down = push (c.down, c.downPos, (float) saturatorShape (g.type, y1 * g.drive));
    const double z = dot (&c.down[(size_t) down], downTaps);

    c.toneLow = flushTiny (c.toneLow + (z - c.toneLow) * g.toneCoefficient);
    const double t = g.up * (z - c.toneLow) + g.down * c.toneLow;
    c.dcState = flushTiny (c.dcState + (t - c.dcState) * g.dcCoefficient);
    const double wet = t - c.dcState;

    return (float) (wet * g.wet * g.mix + (double) dry * (1.0 - g.mix));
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

    float* io[2] = { left, right };
    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto& c = channels[ch];
        for (int i = 0; i < numSamples; ++i)
            io[ch][i] = processSample (c, io[ch][i], g);
    }

    // A non-finite sample would stay in the recursive filters for good.
    for (const auto& c : channels)
        if (! std::isfinite (c.toneLow) || ! std::isfinite (c.dcState))
            return reset();
}
