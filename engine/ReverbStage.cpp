#include "engine/ReverbStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Base line times in ms (scaled by SIZE), mutually prime enough not to pile up echoes.
constexpr double baseLineMs[ReverbStage::lineCount] = { 29.7, 37.1, 41.1, 43.7, 53.3, 59.9, 67.7, 73.1 };
// Modulation phases after a reset, so the lines never move in step.
constexpr double resetPhase[ReverbStage::lineCount] = { 0.0, 1.1, 2.3, 3.0, 4.2, 5.1, 0.7, 2.0 };
// Sign of the modulation of each line's length.
constexpr std::array<double, ReverbStage::lineCount> modulationSign = { -1, 1, -1, 1, -1, 1, -1, 1 };
// Sign of the input fed to each line.
constexpr std::array<double, ReverbStage::lineCount> injectionSign = { 1, -1, 1, -1, -1, 1, -1, 1 };
// Diffusion allpass lengths in seconds, in processing order.
constexpr double allpassSeconds[ReverbStage::allpassCount] = { 0.00477, 0.00361, 0.0123, 0.0087 };

constexpr double lineSeconds = 0.1575;
constexpr int lineMargin = 64;
constexpr int lengthHeadroom = 40;      // target lengths stay this far inside the lines (modulation)
constexpr double preDelaySeconds = 0.21;
constexpr double allpassGain = 0.6;
constexpr double injectionGain = 0.35;
constexpr double outputGain = 1.2;
constexpr double hadamardScale = 0.35355339059327373;   // 1 / sqrt (8)


using Double4 = double __attribute__ ((vector_size (32)));
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int __attribute__ ((vector_size (16)));
constexpr int quadCount = ReverbStage::lineCount / 4;
using LineQuads = std::array<Double4, quadCount>;   // lines 4r .. 4r + 3 side by side

// Quads go by reference: passed by value, their calling convention would differ between the
// baseline and the AVX build.
void quadsOf (const std::array<double, ReverbStage::lineCount>& lines, LineQuads& quads) noexcept
{
    std::memcpy (quads.data(), lines.data(), sizeof quads);
}

/** flushTiny of four values in place, by their magnitudes' bits: one compare and two masks. */
[[gnu::always_inline]] inline void flushTiny (Double4& v) noexcept
{
    using Bits = long long __attribute__ ((vector_size (32)));
    const Bits bits = (Bits) v;
    const Bits tiny = (Double4) (bits & 0x7fffffffffffffffLL) < 1.0e-20;
    v = (Double4) (bits & ~tiny);
}

/** The scaled 8-point Hadamard transform in place, in the butterflies of the fast transform:
    neighbours, then pairs of neighbours, then the two quads, each sum and difference as it would
    be taken one by one. */
[[gnu::always_inline]] inline void hadamard8 (LineQuads& v) noexcept
{
    const auto butterflies = [] (Double4& x) {
        const Double4 even = __builtin_shufflevector (x, x, 0, 0, 2, 2), odd = __builtin_shufflevector (x, x, 1, 1, 3, 3);
        const Double4 sums = even + odd, differences = even - odd;
        const Double4 neighbours = __builtin_shufflevector (sums, differences, 0, 5, 2, 7);
        const Double4 low = __builtin_shufflevector (neighbours, neighbours, 0, 1, 0, 1);
        const Double4 high = __builtin_shufflevector (neighbours, neighbours, 2, 3, 2, 3);
        const Double4 pairSums = low + high, pairDifferences = low - high;
        x = __builtin_shufflevector (pairSums, pairDifferences, 0, 1, 6, 7);
    };
    butterflies (v[0]);
    butterflies (v[1]);
    const Double4 first = v[0], second = v[1];
    v[0] = (first + second) * hadamardScale;
    v[1] = (first - second) * hadamardScale;
}
} // namespace

void ReverbStage::prepare (double newSampleRate)
{
    sampleRate = usableLineRate (newSampleRate, sampleRate);
    const double lineRate = std::min (sampleRate, maxLineSampleRate);
    for (auto& line : lines)
        line.setSize (lineMargin + (int) (lineSeconds * lineRate));
    preDelay.setSize (8 + (int) (preDelaySeconds * lineRate));
    for (size_t j = 0; j < allpasses.size(); ++j)
        allpasses[j].setSize (4 + (int) (allpassSeconds[j] * lineRate));

    // All or nothing: a network with a missing line would not be the effect the user set.
    bool complete = preDelay.size() > 0;
    for (const auto& line : lines)
        complete = complete && line.size() > 0;
    for (const auto& allpass : allpasses)
        complete = complete && allpass.size() > 0;
    if (! complete)
        for (auto& line : lines)
            line.setSize (0);
    reset();
}

void ReverbStage::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    preDelay.clear();
    for (auto& allpass : allpasses)
        allpass.clear();
    smoothedLength.fill (0.0);
    damping.fill (0.0);
    std::copy (std::begin (resetPhase), std::end (resetPhase), phase.begin());
    lowCutState = 0.0;
    initialised = false;
}

size_t ReverbStage::lineBytes() const noexcept
{
    size_t total = preDelay.bytes();
    for (const auto& line : lines)
        total += line.bytes();
    for (const auto& allpass : allpasses)
        total += allpass.bytes();
    return total;
}

struct ReverbStage::BlockSettings
{
    using Lines = std::array<double, lineCount>;
    Lines target, feedback, sine, cosine, stepSine, stepCosine;
    double lowCoefficient, dampCoefficient, width, wetGain, lengthGlide, depth;
    int preDelaySamples;
};

void ReverbStage::process (float* left, float* right, int numSamples, const FxSlot& slot) noexcept
{
    const int lineLength = lines[0].size();
    if (lineLength < 1 || numSamples <= 0)
        return;

    BlockSettings b;
    b.preDelaySamples = std::max (0, std::min ((int) std::min (finiteOr (slot.p[reverbPreDelay], 0.0) * 0.001 * sampleRate, 1.0e9),
                                               preDelay.size() - 2));
    b.lowCoefficient = onePoleCoefficient (slot.p[reverbLowCut], sampleRate);
    b.dampCoefficient = onePoleCoefficient (slot.p[reverbDamp], sampleRate);
    const double size = std::min (std::max (finiteOr (slot.p[reverbSize], 50.0), 0.0), 100.0) / 100.0 + 0.25;
    const double decay = std::max (finiteOr (slot.p[reverbDecay], 0.1), 0.1);
    b.width = std::min (std::max (finiteOr (slot.p[reverbWidth], 0.0) / 100.0, 0.0), 1.0);
    b.wetGain = std::min (std::max (finiteOr (slot.p[reverbMix], 0.0) / 100.0, 0.0), 1.0) * outputGain;

    std::array<double, lineCount> phaseStep {};
    for (size_t k = 0; k < (size_t) lineCount; ++k)
    {
        b.target[k] = std::max (1.0, std::min (baseLineMs[k] * 0.001 * sampleRate * size, (double) (lineLength - lengthHeadroom)));
        if (! initialised)
            smoothedLength[k] = b.target[k];
        b.feedback[k] = std::pow (10.0, -3.0 * b.target[k] / (sampleRate * decay));
        phaseStep[k] = (0.8 + 0.05 * (double) k) * twoPi * 0.35 / sampleRate;
        // The modulation sine runs as a rotating phasor within the block: one sin and cos per
        // line and block instead of eight per sample.
        b.sine[k] = std::sin (phase[k]);
        b.cosine[k] = std::cos (phase[k]);
        b.stepSine[k] = std::sin (phaseStep[k]);
        b.stepCosine[k] = std::cos (phaseStep[k]);
    }
    initialised = true;
    b.lengthGlide = 1.0 - std::exp (-1.0 / (0.25 * sampleRate));
    b.depth = 0.0005 * sampleRate;

    // No read in the block can reach a slot written before the last clear once the allpasses (read
    // a whole ring back) are full, the pre-delay holds its delay and the lines hold the longest
    // length they glide and swing to: the lines need not be full for that.
    double reach = 0.0;
    for (size_t k = 0; k < (size_t) lineCount; ++k)
        reach = std::max (reach, std::max (smoothedLength[k], b.target[k]) + b.depth);
    const auto lineWalk = lines[0].startWalk(), preWalk = preDelay.startWalk();
    bool full = (lineWalk.full() || (double) lineWalk.filled >= reach + 2.0)
                && (preWalk.full() || b.preDelaySamples <= preWalk.filled);
    for (auto& allpass : allpasses)
        full = full && allpass.startWalk().full();
    if (processorHasAvx())
    {
        if (full)
            runAvx<true> (left, right, numSamples, b);
        else
            runAvx<false> (left, right, numSamples, b);
    }
    else if (full)
        runPlain<true> (left, right, numSamples, b);
    else
        runPlain<false> (left, right, numSamples, b);

    for (size_t k = 0; k < (size_t) lineCount; ++k)
        phase[k] = std::fmod (phase[k] + phaseStep[k] * numSamples, twoPi);
}

template <bool full>
void ReverbStage::runPlain (float* left, float* right, int numSamples, const BlockSettings& b) noexcept
{
    run<full> (left, right, numSamples, b);
}

template <bool full>
QUILLMOTH_AVX_TARGET void ReverbStage::runAvx (float* left, float* right, int numSamples, const BlockSettings& b) noexcept
{
    run<full> (left, right, numSamples, b);
}

template <bool full>
[[gnu::always_inline]] inline void ReverbStage::run (float* left, float* right, int numSamples, const BlockSettings& b) noexcept
{
    // Raw walks over the rings (all lines move together) and local copies of the states, the
    // lines' states as pairs in one register each.
    auto pre = preDelay.startWalk();
    std::array<FxDelayLine::Walk, allpassCount> diffusers;
    for (size_t j = 0; j < diffusers.size(); ++j)
        diffusers[j] = allpasses[j].startWalk();
    auto walk = lines[0].startWalk();
    std::array<float*, lineCount> line;
    for (size_t k = 0; k < (size_t) lineCount; ++k)
        line[k] = lines[k].startWalk().samples;

    LineQuads smoothed, damped, sine, cosine, target, feedback, stepSine, stepCosine, signs, injectionSigns;
    quadsOf (smoothedLength, smoothed);
    quadsOf (damping, damped);
    quadsOf (b.sine, sine);
    quadsOf (b.cosine, cosine);
    quadsOf (b.target, target);
    quadsOf (b.feedback, feedback);
    quadsOf (b.stepSine, stepSine);
    quadsOf (b.stepCosine, stepCosine);
    quadsOf (modulationSign, signs);
    quadsOf (injectionSign, injectionSigns);
    const double shortest = 1.0, longest = walk.length - 1;
    double lowCut = lowCutState;

    for (int i = 0; i < numSamples; ++i)
    {
        const double xL = left[i], xR = right[i];
        const double mono = (xL + xR) * 0.5;

        // A non-finite input sample never enters the network: it would recirculate for good.
        pre.samples[pre.position] = (float) (std::isfinite (mono) ? mono : 0.0);
        int back = pre.position - b.preDelaySamples;
        if (back < 0)
            back += pre.length;
        double input = full || b.preDelaySamples <= pre.filled ? (double) pre.samples[back] : 0.0;
        pre.advance();
        lowCut = flushTiny (lowCut + (input - lowCut) * b.lowCoefficient);
        input -= lowCut;

        for (auto& d : diffusers)
        {
            float& oldest = d.samples[d.position];
            const double delayed = full || d.full() ? (double) oldest : 0.0;
            const double stored = delayed * allpassGain + input;
            oldest = (float) stored;
            d.advance();
            input = delayed - stored * allpassGain;
        }

        // The lengths glide, the modulation phasors turn, and each line is read where its
        // modulated length falls, four lines at a time.
        LineQuads out;
        for (size_t r = 0; r < (size_t) quadCount; ++r)
        {
            smoothed[r] += (target[r] - smoothed[r]) * b.lengthGlide;
            const Double4 s = sine[r] * stepCosine[r] + cosine[r] * stepSine[r];
            cosine[r] = cosine[r] * stepCosine[r] - sine[r] * stepSine[r];
            sine[r] = s;
            Double4 distance = smoothed[r] + signs[r] * s * b.depth;
            distance = distance < shortest ? Double4 {} + shortest : distance;
            distance = longest < distance ? Double4 {} + longest : distance;
            Double4 p = walk.position - distance;
            p = p < 0.0 ? p + (double) walk.length : p;
            // Slots and weights side by side, as FxDelayLine::Walk finds and reads them one by one.
            Int4 at = __builtin_convertvector (p, Int4);
            at = at > walk.length - 1 ? Int4 {} + (walk.length - 1) : at;
            const Double4 weight = p - __builtin_convertvector (at, Double4);
            const Int4 next = at + 1 < walk.length ? at + 1 : Int4 {};
            Double4 earlier {}, later {};
            for (int lane = 0; lane < 4; ++lane)
            {
                const float* ring = line[4 * r + (size_t) lane];
                earlier[lane] = full || walk.holdsWritten (at[lane]) ? (double) ring[at[lane]] : 0.0;
                later[lane] = full || walk.holdsWritten (next[lane]) ? (double) ring[next[lane]] : 0.0;
            }
            const Double4 value = earlier * (1.0 - weight) + later * weight;
            damped[r] += (value - damped[r]) * b.dampCoefficient;
            flushTiny (damped[r]);
            out[r] = damped[r] * feedback[r];
        }

        const double a = (out[0][0] - out[0][2] + out[1][0] - out[1][2]) * 0.5;
        const double c = (out[0][1] - out[0][3] + out[1][1] - out[1][3]) * 0.5;

        auto mixed = out;
        hadamard8 (mixed);
        const double injected = input * injectionGain;
        for (size_t r = 0; r < (size_t) quadCount; ++r)
        {
            Double4 kept = mixed[r] + injectionSigns[r] * injected;
            flushTiny (kept);
            const Float4 stored = __builtin_convertvector (kept, Float4);
            for (size_t lane = 0; lane < 4; ++lane)
                line[4 * r + lane][walk.position] = stored[lane];
        }
        walk.advance();

        const double mid = (a + c) * 0.5;
        const double side = (a - c) * 0.5 * b.width;
        left[i] = (float) (xL + (mid + side) * b.wetGain);
        right[i] = (float) (xR + (mid - side) * b.wetGain);
    }

    std::memcpy (smoothedLength.data(), smoothed.data(), sizeof smoothed);
    std::memcpy (damping.data(), damped.data(), sizeof damped);
    preDelay.finishWalk (pre);
    for (size_t j = 0; j < diffusers.size(); ++j)
        allpasses[j].finishWalk (diffusers[j]);
    for (auto& l : lines)
        l.finishWalk (walk);
    lowCutState = lowCut;
}
