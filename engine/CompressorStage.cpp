#include "engine/CompressorStage.h"

#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>

using namespace insertDsp;

namespace
{
enum Row { thresh, ratio, attack, release, knee, makeup, mix, scHpf };

constexpr double dbPerNeper = 8.6858896380650365;    // 20 / ln 10
constexpr double nepersPerDb = 0.11512925464970229;  // ln 10 / 20
} // namespace

double compressorCurveDb (double level, double threshold, double r, double k) noexcept
{
    const double d = level - threshold;
    if (k <= 0.01)
        return d >= 0.0 ? threshold + d / r : level;
    if (std::abs (2.0 * d) < k)
        return level + (1.0 / r - 1.0) * (d + k / 2.0) * (d + k / 2.0) / (2.0 * k);
    return d >= k / 2.0 ? threshold + d / r : level;
}

void CompressorStage::clear() noexcept
{
    gainDb = 0.0;
    sideLow[0] = sideLow[1] = 0.0;
    gainReductionDb = 0.0f;
    levelDb = -100.0f;
}

void CompressorStage::process (float* left, float* right, int numSamples, const FxSlot& raw) noexcept
{
    const auto slot = sanitizeFxSlot (fxCompressor, raw);
    const double threshold = slot.p[thresh], r = std::max (1.0f, slot.p[ratio]), k = slot.p[knee];
    const double makeupDb = slot.p[makeup], wet = slot.p[mix] / 100.0;
    const double a = std::exp (-1.0 / std::max (1.0, slot.p[attack] * 0.001 * sampleRate));
    const double rel = std::exp (-1.0 / std::max (1.0, slot.p[release] * 0.001 * sampleRate));
    const double s = 1.0 - std::exp (-2.0 * pi * slot.p[scHpf] / sampleRate);

    double peak = 0.0, deepest = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double xL = left[i], xR = right[i];
        sideLow[0] = flushTiny (sideLow[0] + (xL - sideLow[0]) * s);
        sideLow[1] = flushTiny (sideLow[1] + (xR - sideLow[1]) * s);
        const double level = std::max (std::abs (xL - sideLow[0]), std::abs (xR - sideLow[1]));
        peak = std::max (peak, level);

        const double levelDbNow = dbPerNeper * std::log (level + 1.0e-9);
        const double target = compressorCurveDb (levelDbNow, threshold, r, k) - levelDbNow;
        gainDb = gainDb > target ? a * gainDb + (1.0 - a) * target : rel * gainDb + (1.0 - rel) * target;
        if (std::abs (gainDb) < 1.0e-9)
            gainDb = 0.0;
        deepest = std::min (deepest, gainDb);

        const double v = std::exp ((gainDb + makeupDb) * nepersPerDb);
        left[i] = (float) (xL * v * wet + xL * (1.0 - wet));
        right[i] = (float) (xR * v * wet + xR * (1.0 - wet));
    }

    if (! std::isfinite (gainDb) || ! std::isfinite (sideLow[0]) || ! std::isfinite (sideLow[1]))
        return clear();
    gainReductionDb = (float) deepest;
    levelDb = (float) (dbPerNeper * std::log (peak + 1.0e-9));
}
