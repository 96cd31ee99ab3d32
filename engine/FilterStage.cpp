#include "engine/FilterStage.h"

#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>

using namespace insertDsp;

namespace
{
enum Row { type, cutoff, reso, drive, mix };
enum class Mode { lowPass, highPass, band, notch };

// Damping of the second section of the 24 dB types; deliberately not exactly sqrt 2.
constexpr double secondSectionDamping = 1.4144271570014144;

struct Coefficients
{
    double a1, a2, a3;

    Coefficients (double g, double k) noexcept
    {
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
};

/** One step of a state-variable section; returns the chosen response. */
template <typename SectionT>
double runSection (SectionT& s, double x, const Coefficients& c, double k, Mode mode) noexcept
{
    const double e = x - s.s2;
    const double bp = c.a1 * s.s1 + c.a2 * e;
    const double lp = s.s2 + c.a2 * s.s1 + c.a3 * e;
    s.s1 = flushTiny (2.0 * bp - s.s1);
    s.s2 = flushTiny (2.0 * lp - s.s2);
    switch (mode)
    {
        case Mode::lowPass: return lp;
        case Mode::highPass: return x - k * bp - lp;
        case Mode::band: return k * bp;
        case Mode::notch: return x - k * bp;
    }
    return lp;
}

Mode modeOf (int filterType) noexcept
{
    if (filterType < 2)
        return Mode::lowPass;
    if (filterType < 4)
        return Mode::highPass;
    return filterType == 4 ? Mode::band : Mode::notch;
}
} // namespace

void FilterStage::reset() noexcept
{
    sections = {};
    initialised = false;
}

void FilterStage::process (float* left, float* right, int numSamples, const FxSlot& raw) noexcept
{
    const auto slot = sanitizeFxSlot (fxFilter, raw);
    const int filterType = choiceIndex (slot.p[type]);
    const Mode mode = modeOf (filterType);
    const bool twoSections = filterType == 1 || filterType == 3;
    const double nyquistLimit = 0.45 * sampleRate;
    const double target = std::max (20.0, std::min ((double) slot.p[cutoff], nyquistLimit));
    const double k = 1.0 / (0.55 * std::pow (20.0, slot.p[reso] / 100.0));
    const double driveGain = std::pow (10.0, slot.p[drive] / 20.0);
    const bool driven = driveGain > 1.001;
    const double driveMakeup = 1.0 / std::sqrt (driveGain);
    const double wet = slot.p[mix] / 100.0;

    if (! initialised)
    {
        smoothedCutoff = target;
        initialised = true;
    }
    const double w = 1.0 - std::exp (-1.0 / (sampleRate * 0.004));

    // The tangent is the costly part: recomputed only while the cutoff still moves.
    double lastCutoff = -1.0;
    Coefficients first (0.0, k), second (0.0, secondSectionDamping);
    float* io[2] = { left, right };
    for (int i = 0; i < numSamples; ++i)
    {
        smoothedCutoff += (target - smoothedCutoff) * w;
        if (smoothedCutoff != lastCutoff)
        {
            lastCutoff = smoothedCutoff;
            const double g = std::tan (pi * std::min (nyquistLimit, smoothedCutoff) / sampleRate);
            first = Coefficients (g, k);
            second = Coefficients (g, secondSectionDamping);
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const double dry = io[ch][i];
            const double x = driven ? softClipRational (dry * driveGain) * driveMakeup : dry;
            double y = runSection (sections[ch][0], x, first, k, mode);
            if (twoSections)
                y = runSection (sections[ch][1], y, second, secondSectionDamping, mode);
            io[ch][i] = (float) (dry * (1.0 - wet) + y * wet);
        }
    }

    for (const auto& channel : sections)
        for (const auto& s : channel)
            if (! std::isfinite (s.s1) || ! std::isfinite (s.s2))
                return reset();
}
