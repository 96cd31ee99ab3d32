/*
 * Filters a stereo block in place through one or two state-variable sections, with optional drive
 * before them and a dry / wet mix after. process turns the slot's parameters into a Block of
 * constants, picks the AVX or plain build of the same loop, then checks the integrators. The
 * sections and the smoothed cutoff carry over from block to block, so blocks must arrive in order.
 */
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
        // g is the tangent of the cutoff angle and k the damping, 1 / Q; with neither negative the
        // divisor is at least 1.
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
};

[[gnu::always_inline]] inline SamplePair flushTinyPair (SamplePair v) noexcept
{
    const SamplePair magnitude = v < 0.0 ? -v : v;
    // A NaN compares false and passes through unchanged; the check at the end of process catches
    // it.
    return magnitude < 1.0e-20 ? SamplePair {} : v;
}

/** The rational soft clip of both channels at once, lane by lane as its scalar form. */
[[gnu::always_inline]] inline SamplePair softClipPair (SamplePair x) noexcept
{
    const SamplePair x2 = x * x;
    const SamplePair curve = x * (x2 + 27.0) / (9.0 * x2 + 27.0);
    return x < -4.0 ? SamplePair { -1.0, -1.0 } : (x > 4.0 ? SamplePair { 1.0, 1.0 } : curve);
}

/** One step of a state-variable section for both channels; returns the chosen response. */
template <typename SectionT>
[[gnu::always_inline]] inline SamplePair runSection (SectionT& s, SamplePair x, const Coefficients& c, double k, Mode mode) noexcept
{
    const SamplePair e = x - s.s2;
    const SamplePair bp = c.a1 * s.s1 + c.a2 * e;
    const SamplePair lp = s.s2 + c.a2 * s.s1 + c.a3 * e;
    // Trapezoidal update: the new state is twice the output minus the old state, so bp and lp must
    // both be computed before either state changes.
    s.s1 = flushTinyPair (2.0 * bp - s.s1);
    s.s2 = flushTinyPair (2.0 * lp - s.s2);
    switch (mode)
    {
        case Mode::lowPass: return lp;
        case Mode::highPass: return x - k * bp - lp;
        // bp peaks at 1 / k, so the factor gives unity gain at the centre whatever the resonance.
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

// process fills this by position, so the field order must match its initialiser.
struct FilterStage::Block
{
    double target, k, driveGain, driveMakeup, wet, nyquistLimit, glide;
    int mode;
    bool driven, twoSections;
};

void FilterStage::runPlain (float* left, float* right, int numSamples, const Block& b) noexcept
{
    run (left, right, numSamples, b);
}

// run is always inlined, so its loop is compiled a second time here under this function's own
// target.
QUILLMOTH_AVX_TARGET void FilterStage::runAvx (float* left, float* right, int numSamples, const Block& b) noexcept
{
    run (left, right, numSamples, b);
}

[[gnu::always_inline]] inline void FilterStage::run (float* left, float* right, int numSamples, const Block& b) noexcept
{
    const auto mode = static_cast<Mode> (b.mode);
    // The tangent is the costly part: recomputed only while the cutoff still moves.
    double lastCutoff = -1.0;
    Coefficients first (0.0, b.k), second (0.0, secondSectionDamping);
    for (int i = 0; i < numSamples; ++i)
    {
        smoothedCutoff += (b.target - smoothedCutoff) * b.glide;
        // lastCutoff starts at -1, which no cutoff reaches, so the first sample of a block
        // computes the coefficients.
        if (smoothedCutoff != lastCutoff)
        {
            lastCutoff = smoothedCutoff;
            // The limit holds the angle to 0.45 pi, short of the tangent's pole at pi / 2.
            const double g = std::tan (pi * std::min (b.nyquistLimit, smoothedCutoff) / sampleRate);
            first = Coefficients (g, b.k);
            second = Coefficients (g, secondSectionDamping);
        }

        // Both channels side by side, each lane computed exactly as a channel on its own.
        const SamplePair dry { left[i], right[i] };
        const SamplePair x = b.driven ? softClipPair (dry * b.driveGain) * b.driveMakeup : dry;
        SamplePair y = runSection (sections[0], x, first, b.k, mode);
        if (b.twoSections)
            y = runSection (sections[1], y, second, secondSectionDamping, mode);
        const SamplePair out = dry * (1.0 - b.wet) + y * b.wet;
        left[i] = (float) out[0];
        right[i] = (float) out[1];
    }
}

void FilterStage::process (float* left, float* right, int numSamples, const FxSlot& raw) noexcept
{
    const auto slot = sanitizeFxSlot (fxFilter, raw);
    const int filterType = choiceIndex (slot.p[type]);
    const Mode mode = modeOf (filterType);
    const bool twoSections = filterType == 1 || filterType == 3;
    const double nyquistLimit = 0.45 * sampleRate;
    const double target = std::max (20.0, std::min ((double) slot.p[cutoff], nyquistLimit));
    // Q rises exponentially from 0.55 at reso 0 to 11 at 100, so k falls from 1.818 to 0.091.
    const double k = 1.0 / (0.55 * std::pow (20.0, slot.p[reso] / 100.0));
    const double driveGain = std::pow (10.0, slot.p[drive] / 20.0);
    const bool driven = driveGain > 1.001;
    // Takes back half the drive in dB: 12 dB gives 3.98 in and 0.501 out, a net 6 dB for quiet
    // signals.
    const double driveMakeup = 1.0 / std::sqrt (driveGain);
    const double wet = slot.p[mix] / 100.0;

    if (! initialised)
    {
        smoothedCutoff = target;
        initialised = true;
    }
    // The cutoff glides with a 4 ms time constant: at 48 kHz that is 1 - exp (-1 / 192), about
    // 0.0052 per sample.
    const Block block { target, k, driveGain, driveMakeup, wet, nyquistLimit, 1.0 - std::exp (-1.0 / (sampleRate * 0.004)),
                        static_cast<int> (mode), driven, twoSections };
    if (processorHasAvx())
        runAvx (left, right, numSamples, block);
    else
        runPlain (left, right, numSamples, block);

    // A NaN or infinity in an integrator would feed back into later samples, so one bad value
    // empties both sections.
    for (const auto& s : sections)
        for (int ch = 0; ch < 2; ++ch)
            if (! std::isfinite (s.s1[ch]) || ! std::isfinite (s.s2[ch]))
                return reset();
}
