/*
 * Finds hits in a source signal and ducks a lane's audio by the time passed since a trigger. For
 * ducking, each sample's curve value becomes a position in the release, the shape turns that into
 * a duck amount, and a one-pole follower smooths the resulting gain before it multiplies the
 * audio. Follower and detector state belong to the caller and must be handed back block after
 * block, or gain and detection restart at block edges.
 */
#include "engine/SidechainPump.h"

#include "engine/TriggerLists.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Share of the old value a one-pole follower keeps per sample; after the given time about 37 % of
// the distance to a steady target remains. 0.0015 s at 48000 Hz gives exp(-1/72), about 0.986.
double followerCoefficient (double seconds, double sampleRate) noexcept
{
    return std::exp (-1.0 / (sampleRate * seconds));
}

// Every shape gives 1 at f = 0 and 0 at f = 1, so a finished duck leaves the target gain at unity.
template <int shape>
double duck (double f) noexcept
{
    const double h = 1.0 - f;
    if constexpr (shape == 1)
        return h;
    else if constexpr (shape == 2)
        return (std::cos (pi * f) + 1.0) * 0.5;
    else if constexpr (shape == 3)
        return 1.0 - f * f;
    else if constexpr (shape == 4)
        return f < 0.4 ? 1.0 : (std::cos ((f - 0.4) * pi / 0.6) + 1.0) * 0.5;
    else if constexpr (shape == 5)
    {
        // A second, smaller duck at half the release.
        const double g = f < 0.5 ? 2.0 * f : 2.0 * f - 1.0;
        // The second dip restarts at 0.7: f = 0.75 gives g = 0.5 and an amount of 0.7 x 0.25 =
        // 0.175.
        return (f < 0.5 ? 1.0 : 0.7) * (1.0 - g) * (1.0 - g);
    }
    else if constexpr (shape == 6)
        return f < 0.55 ? 1.0 : 0.0;
    else if constexpr (shape == 7)
        return h * h * h * h;
    else
        return h * h;
}

template <int shape>
void pumpBlock (float* gainState, float* left, float* right, const float* curve, int n, double depth,
                double inverseRelease, double down, double up) noexcept
{
    double gain = *gainState;
    for (int i = 0; i < n; ++i)
    {
        // A curve value of 0.25 beats with a release of 0.5 gives f = 0.5; shape 0 then ducks by
        // 0.25, and a depth of 0.8 sets the target to 0.8. Without a curve, f = 1 lets the gain
        // recover to unity.
        const double f = curve != nullptr ? std::min (std::max ((double) curve[i] * inverseRelease, 0.0), 1.0) : 1.0;
        const double target = 1.0 - duck<shape> (f) * depth;
        const double c = gain > target ? down : up;
        gain = (1.0 - c) * target + c * gain;
        left[i] = (float) (left[i] * gain);
        if (right != nullptr)
            right[i] = (float) (right[i] * gain);
    }
    *gainState = (float) gain;
}

using PumpBlock = void (*) (float*, float*, float*, const float*, int, double, double, double, double);
// The position in this table is the shape number, and its length sets the upper limit in
// clampPumpSettings(); the order must match the cases of pumpDuckAmount().
constexpr PumpBlock pumpBlocks[] = { pumpBlock<0>, pumpBlock<1>, pumpBlock<2>, pumpBlock<3>,
                                     pumpBlock<4>, pumpBlock<5>, pumpBlock<6>, pumpBlock<7> };
constexpr int shapeCount = (int) (sizeof (pumpBlocks) / sizeof (pumpBlocks[0]));
} // namespace

PumpSettings clampPumpSettings (PumpSettings s) noexcept
{
    s.depth = std::isfinite (s.depth) ? std::min (std::max (s.depth, 0.0f), 0.95f) : 0.0f;
    // Written so that a NaN release fails the comparison and becomes 0.1; the lower bound also
    // keeps the later division finite.
    s.release = std::min (s.release > 0.1f ? s.release : 0.1f, 1.0f);
    s.shape = std::clamp (s.shape, 0, shapeCount - 1);
    s.source = s.source < 0 ? -1 : std::min (s.source, 9);
    return s;
}

bool pumpIsActive (const PumpSettings& s) noexcept
{
    return s.on && s.depth > 0.001f;
}

int pumpSourceIndex (const PumpSettings& s) noexcept
{
    return s.source < 0 ? TriggerLists::autoKickList : std::min (s.source, TriggerLists::hostBeatList);
}

double pumpDuckAmount (int shape, double f) noexcept
{
    switch (shape)
    {
        case 1: return duck<1> (f);
        case 2: return duck<2> (f);
        case 3: return duck<3> (f);
        case 4: return duck<4> (f);
        case 5: return duck<5> (f);
        case 6: return duck<6> (f);
        case 7: return duck<7> (f);
        default: return duck<0> (f);
    }
}

int detectOnsetTriggers (OnsetDetectorState& d, const float* left, const float* right, int numSamples,
                         double sampleRate, int32_t* offsets, int maxCount) noexcept
{
    // The negated comparison rejects a NaN rate as well as zero and negative ones.
    if (left == nullptr || offsets == nullptr || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 0;

    const auto fastAttack = (float) followerCoefficient (0.0008, sampleRate);
    const auto fastRelease = (float) followerCoefficient (0.04, sampleRate);
    const auto slowAttack = (float) followerCoefficient (0.05, sampleRate);
    const auto slowRelease = (float) followerCoefficient (0.4, sampleRate);
    // 5760 samples at 48000 Hz; the cap keeps the conversion within int32_t.
    const auto holdoffLength = (int32_t) std::min (sampleRate * 0.12, 1.0e9);

    int found = 0;
    for (int j = 0; j < numSamples; ++j)
    {
        // A mono source counts twice, so it meets the fixed threshold at the same level as two
        // identical channels.
        float a = right != nullptr ? std::abs (left[j]) + std::abs (right[j]) : 2.0f * std::abs (left[j]);
        // A non-finite value would otherwise stay in both recursive followers.
        if (! std::isfinite (a))
            a = 0.0f;
        const float cf = d.fast < a ? fastAttack : fastRelease;
        d.fast = a * (1.0f - cf) + d.fast * cf;
        const float cs = d.slow < a ? slowAttack : slowRelease;
        d.slow = a * (1.0f - cs) + d.slow * cs;

        // The followers keep running during the hold-off. With 5760 samples of it, a hit at sample
        // 0 allows the next at 5761 at the earliest. Once the list is full, a hit is not recorded
        // and starts no hold-off.
        if (d.holdoff > 0)
            --d.holdoff;
        else if (d.fast > 0.02f && d.fast > 2.2f * d.slow && found < maxCount)
        {
            offsets[found++] = j;
            d.holdoff = holdoffLength;
        }
    }
    return found;
}

void processLanePump (float* gain, float* left, float* right, const float* curve, int numSamples,
                      const PumpSettings& settings, double sampleRate) noexcept
{
    if (gain == nullptr || left == nullptr || numSamples <= 0)
        return;
    // A non-finite gain could not recover through the recursion, so the state returns to unity and
    // the block passes unchanged.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || ! std::isfinite (*gain))
    {
        *gain = 1.0f;
        return;
    }

    // Clamping must come first: it keeps the table index valid and the inverse release between 1
    // and 10.
    const auto s = clampPumpSettings (settings);
    pumpBlocks[s.shape] (gain, left, right, curve, numSamples, s.depth, 1.0 / s.release,
                         followerCoefficient (0.0015, sampleRate), followerCoefficient (0.003, sampleRate));
}
