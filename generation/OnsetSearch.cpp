#include "generation/OnsetSearch.h"

#include "generation/PitchEstimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

OnsetSearch::OnsetSearch (const float* samples, int32_t numSamples, double sampleRate) noexcept
    : x (samples), n (numSamples), sr (sampleRate), block (std::max ((int32_t) (0.001 * sampleRate), 1))
{
}

float OnsetSearch::largestMagnitude (int32_t from, int32_t to) const noexcept
{
    float best = 0.0f;
    for (int32_t i = std::max (from, 0); i < std::min (to, n); ++i)
        best = std::max (best, std::abs (x[i]));
    return best;
}

OnsetSearch::Loudest OnsetSearch::loudestAround (int32_t p) const noexcept
{
    const auto reach = (int32_t) (0.03 * sr);
    Loudest loudest { std::max (p - reach, 0), p, 0.0f };
    for (int32_t i = loudest.lo; i <= std::min (p + reach, n - 1); ++i)
        if (std::abs (x[i]) > loudest.value)
        {
            loudest.value = std::abs (x[i]);
            loudest.at = i;
        }
    return loudest;
}

int32_t OnsetSearch::peakAround (int32_t p) const noexcept
{
    const auto loudest = loudestAround (p);
    if (loudest.value <= 0.0f)
        return p;

    int32_t e = loudest.at;
    while (e - block >= loudest.lo && largestMagnitude (e - block, e) >= 0.1f * loudest.value)
        e -= block;
    return e;
}

int32_t OnsetSearch::hitStart (int32_t p) const noexcept
{
    const int32_t fromPeak = peakAround (p);
    // After 5 ms of quiet the walk back from the peak is exact; otherwise it may have run on
    // through the tail of the hit before, which the sharpest rise does not, though it is only as
    // exact as its window.
    const auto loudest = loudestAround (p);
    const auto quiet = std::max ((int32_t) (0.005 * sr), block);
    if (fromPeak - quiet >= 0 && largestMagnitude (fromPeak - quiet, fromPeak) < 0.1f * loudest.value)
        return fromPeak;
    const int32_t rise = sharpestRise (p);
    return std::abs (fromPeak - rise) <= quiet ? fromPeak : rise;
}

int32_t OnsetSearch::attackStart (int32_t p) const noexcept
{
    int32_t st = std::max (p, 0);
    const int32_t en = (int32_t) std::min<int64_t> ((int64_t) p + (int64_t) (0.25 * sr), n);
    const float pk = largestMagnitude (st, en);
    for (; st + block <= en; st += block)
        if (largestMagnitude (st, st + block) >= 0.06f * pk)
            return st;
    return p;
}

int32_t OnsetSearch::riseStart (int32_t p, float beforeRms) const noexcept
{
    const auto loudest = loudestAround (p);
    if (loudest.value <= 0.0f)
        return p;

    const auto span = std::max ((int32_t) (0.005 * sr), block);
    const float before = std::min (beforeRms * std::sqrt (2.0f), loudest.value);
    const float halfway = before + 0.5f * (loudest.value - before);
    int32_t e = loudest.at;
    while (e - block >= loudest.lo && largestMagnitude (e - span, e) >= halfway)
        e -= block;
    return e;
}

int32_t OnsetSearch::sharpestRise (int32_t p) const noexcept
{
    constexpr int size = 512, step = 64, half = size / 2, octaves = 8;
    const auto from = (int64_t) p - (int64_t) (0.03 * sr), to = (int64_t) p + (int64_t) (0.015 * sr);
    std::array<float, size> hann {};
    for (int k = 0; k < size; ++k)
        hann[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * k / (size - 1)));

    // Log energy per octave band (bins 1-2, 3-4, 5-8, ... 65-128) every step from one window
    // before the range: summed over an octave, a noise tail's level holds still where single
    // bins waver by a factor of two.
    const auto first = from - size;
    const auto count = (size_t) ((to - first) / step + 1);
    std::vector<std::array<float, octaves>> logs (count);
    std::vector<std::complex<float>> buffer ((size_t) size);
    for (size_t f = 0; f < count; ++f)
    {
        const int64_t centre = first + (int64_t) f * step;
        for (int k = 0; k < size; ++k)
        {
            const int64_t i = centre - half + k;
            buffer[(size_t) k] = { i >= 0 && i < n ? x[i] * hann[(size_t) k] : 0.0f, 0.0f };
        }
        fftInPlace (buffer);
        for (int o = 0; o < octaves; ++o)
        {
            float energy = 0.0f;
            for (int k = o == 0 ? 1 : (1 << o) + 1; k <= (2 << o); ++k)
                energy += std::norm (buffer[(size_t) k]);
            logs[f][(size_t) o] = std::log (energy + 1.0e-9f);
        }
    }

    // Each centre is compared with the window that ends where its own begins.
    const size_t lag = size / step;
    int64_t best = p;
    float bestRise = 0.0f;
    for (size_t f = lag; f < count; ++f)
    {
        float rise = 0.0f;
        for (int o = 0; o < octaves; ++o)
            rise += std::max (logs[f][(size_t) o] - logs[f - lag][(size_t) o], 0.0f);
        if (rise > bestRise)
        {
            bestRise = rise;
            best = first + (int64_t) f * step;
        }
    }
    // The new sound fills the window best when it starts a little before the centre.
    return (int32_t) std::clamp<int64_t> (best - half / 2, 0, std::max (n - 1, 0));
}
