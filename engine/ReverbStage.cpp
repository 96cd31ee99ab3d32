#include "engine/ReverbStage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Base line times in ms (scaled by SIZE), mutually prime enough not to pile up echoes.
constexpr double baseLineMs[ReverbStage::lineCount] = { 29.7, 37.1, 41.1, 43.7, 53.3, 59.9, 67.7, 73.1 };
// Modulation phases after a reset, so the lines never move in step.
constexpr double resetPhase[ReverbStage::lineCount] = { 0.0, 1.1, 2.3, 3.0, 4.2, 5.1, 0.7, 2.0 };
// Sign of the input fed to each line.
constexpr double injectionSign[ReverbStage::lineCount] = { 1, -1, 1, -1, -1, 1, -1, 1 };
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


void hadamard8 (std::array<double, ReverbStage::lineCount>& v) noexcept
{
    for (int span = 1; span < ReverbStage::lineCount; span *= 2)
        for (int start = 0; start < ReverbStage::lineCount; start += 2 * span)
            for (int k = start; k < start + span; ++k)
            {
                const double a = v[(size_t) k], b = v[(size_t) (k + span)];
                v[(size_t) k] = a + b;
                v[(size_t) (k + span)] = a - b;
            }
    for (auto& x : v)
        x *= hadamardScale;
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

void ReverbStage::process (float* left, float* right, int numSamples, const FxSlot& slot) noexcept
{
    const int lineLength = lines[0].size();
    if (lineLength < 1 || numSamples <= 0)
        return;

    const int preDelaySamples = std::max (0, std::min ((int) std::min (finiteOr (slot.p[reverbPreDelay], 0.0) * 0.001 * sampleRate, 1.0e9),
                                                       preDelay.size() - 2));
    const double lowCoefficient = onePoleCoefficient (slot.p[reverbLowCut], sampleRate);
    const double dampCoefficient = onePoleCoefficient (slot.p[reverbDamp], sampleRate);
    const double size = std::min (std::max (finiteOr (slot.p[reverbSize], 50.0), 0.0), 100.0) / 100.0 + 0.25;
    const double decay = std::max (finiteOr (slot.p[reverbDecay], 0.1), 0.1);
    const double width = std::min (std::max (finiteOr (slot.p[reverbWidth], 0.0) / 100.0, 0.0), 1.0);
    const double wetGain = std::min (std::max (finiteOr (slot.p[reverbMix], 0.0) / 100.0, 0.0), 1.0) * outputGain;

    std::array<double, lineCount> target {}, feedback {}, phaseStep {};
    std::array<double, lineCount> sine {}, cosine {}, stepSine {}, stepCosine {};
    for (size_t k = 0; k < (size_t) lineCount; ++k)
    {
        target[k] = std::max (1.0, std::min (baseLineMs[k] * 0.001 * sampleRate * size, (double) (lineLength - lengthHeadroom)));
        if (! initialised)
            smoothedLength[k] = target[k];
        feedback[k] = std::pow (10.0, -3.0 * target[k] / (sampleRate * decay));
        phaseStep[k] = (0.8 + 0.05 * (double) k) * twoPi * 0.35 / sampleRate;
        // The modulation sine runs as a rotating phasor within the block: one sin and cos per
        // line and block instead of eight per sample.
        sine[k] = std::sin (phase[k]);
        cosine[k] = std::cos (phase[k]);
        stepSine[k] = std::sin (phaseStep[k]);
        stepCosine[k] = std::cos (phaseStep[k]);
    }
    initialised = true;

    const double lengthGlide = 1.0 - std::exp (-1.0 / (0.25 * sampleRate));
    const double depth = 0.0005 * sampleRate;

    std::array<double, lineCount> out {};
    for (int i = 0; i < numSamples; ++i)
    {
        const double xL = left[i], xR = right[i];
        const double mono = (xL + xR) * 0.5;

        // A non-finite input sample never enters the network: it would recirculate for good.
        preDelay.write ((float) (std::isfinite (mono) ? mono : 0.0));
        double input = preDelay.readBack (preDelaySamples);
        preDelay.advance();
        lowCutState = flushTiny (lowCutState + (input - lowCutState) * lowCoefficient);
        input -= lowCutState;

        for (auto& allpass : allpasses)
        {
            const double delayed = allpass.readBack (allpass.size());
            const double stored = delayed * allpassGain + input;
            allpass.write ((float) stored);
            allpass.advance();
            input = delayed - stored * allpassGain;
        }

        for (size_t k = 0; k < (size_t) lineCount; ++k)
        {
            smoothedLength[k] += (target[k] - smoothedLength[k]) * lengthGlide;
            const double s = sine[k] * stepCosine[k] + cosine[k] * stepSine[k];
            cosine[k] = cosine[k] * stepCosine[k] - sine[k] * stepSine[k];
            sine[k] = s;
            const double modulation = (k % 2 == 1 ? 1.0 : -1.0) * s * depth;
            const double value = lines[k].readInterpolated (smoothedLength[k] + modulation);
            damping[k] = flushTiny (damping[k] + (value - damping[k]) * dampCoefficient);
            out[k] = damping[k] * feedback[k];
        }

        const double a = (out[0] - out[2] + out[4] - out[6]) * 0.5;
        const double b = (out[1] - out[3] + out[5] - out[7]) * 0.5;

        auto mixed = out;
        hadamard8 (mixed);
        const double injected = input * injectionGain;
        for (size_t k = 0; k < (size_t) lineCount; ++k)
        {
            lines[k].write ((float) flushTiny (mixed[k] + injectionSign[k] * injected));
            lines[k].advance();
        }

        const double mid = (a + b) * 0.5;
        const double side = (a - b) * 0.5 * width;
        left[i] = (float) (xL + (mid + side) * wetGain);
        right[i] = (float) (xR + (mid - side) * wetGain);
    }

    for (size_t k = 0; k < (size_t) lineCount; ++k)
        phase[k] = std::fmod (phase[k] + phaseStep[k] * numSamples, twoPi);
}
