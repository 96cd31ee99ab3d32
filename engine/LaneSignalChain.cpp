/*
 * Runs the stages of every lane over one block and mixes the lanes into the output. Lane m owns
 * channels 2m and 2m + 1 of the work buffer; its runner changes them in place, a broken result is
 * silenced, and the rest is metered and added. When all lanes are in, the lane levels are taken,
 * the master gain is applied to the output and the output is metered. The work buffer never
 * receives the master gain, so lane meters multiply by it themselves.
 */
#include "engine/LaneSignalChain.h"

#include "platform/ZeroedFloatsBatch.h"

#include <cmath>

void LaneSignalChain::prepare (double sampleRate)
{
    // The nine lanes' delay lines come from shared regions of fresh pages, mapped in one request
    // each: the first preparation at a high rate costs a fraction of what the heap takes.
    const ZeroedFloatsBatch batch;
    for (auto& runner : runners)
        runner.prepare (sampleRate);
}

void LaneSignalChain::process (const EngineSnapshot& snapshot, const BlockVoiceResult& voices, juce::AudioBuffer<float>& work,
                               float* const* output, int outputChannels, const ChainInputs& inputs,
                               EngineMeters& meters) noexcept
{
    const int n = voices.length;
    // Later steps divide by n, so an empty block leaves all meters as they were.
    if (n <= 0)
        return;

    LaneStageOptions options;
    options.sampleRate = inputs.sampleRate;
    options.bpm = inputs.bpm;
    options.triggerCurves = inputs.triggerCurves;
    options.meters = &meters;

    for (int m = 0; m < laneCount; ++m)
    {
        float* left = work.getWritePointer (2 * m);
        float* right = work.getWritePointer (2 * m + 1);
        const bool active = voices.laneActive[(size_t) m];
        const LaneStageBlock block { m, left, right, n, active,
                                     inputs.pumpGains != nullptr ? inputs.pumpGains + m : nullptr,
                                     inputs.stereoSlots != nullptr ? &(*inputs.stereoSlots)[(size_t) m] : nullptr };
        const auto lane = runners[(size_t) m].process (snapshot.lanes[(size_t) m], block, options);
        // Has to sit between the runner and meterAndSum: after that call the bad samples would
        // already be in the output and in the meter filters.
        if (! isHealthyBlock (left, n) || ! isHealthyBlock (right, n))
            recoverLane (m, left, right, n, meters);
        // A lane without a sounding voice still has to be mixed while its EQ is on, its shaper ran
        // or its tail rings; otherwise that sound would be cut off.
        const bool sum = active || lane.shaperRan || snapshot.lanes[(size_t) m].eqOn || lane.tailActive;
        meterAndSum (m, left, right, n, sum, output, outputChannels, inputs, meters);
    }

    const float mg = inputs.masterGain;
    const bool stereoOutput = outputChannels > 1;
    for (int m = 0; m < laneCount; ++m)
    {
        // This level comes from the voices' energy, before the stages: energy 128 over 512 samples
        // is a mean square of 0.25, so 0.5 at a master gain of 1.
        const double energy = voices.laneEnergy[(size_t) m];
        const double level = std::sqrt (std::max (energy, 0.0) / n) * mg;
        meters.laneLevel[(size_t) m].store ((float) std::min (std::max (level, 0.0), 1.0), std::memory_order_relaxed);

        // The peak below is read after the stages, but only when the voices had energy, so a tail
        // alone does not reach this hold.
        if (energy > 0.0)
        {
            float peak = juce::FloatVectorOperations::findMaximum (work.getReadPointer (2 * m), n);
            peak = std::max (peak, -juce::FloatVectorOperations::findMinimum (work.getReadPointer (2 * m), n));
            if (stereoOutput)
            {
                peak = std::max (peak, juce::FloatVectorOperations::findMaximum (work.getReadPointer (2 * m + 1), n));
                peak = std::max (peak, -juce::FloatVectorOperations::findMinimum (work.getReadPointer (2 * m + 1), n));
            }
            EngineMeters::raiseMax (meters.peakHold[(size_t) m], peak * mg);
        }
    }

    // Scales whatever the output holds, including anything the caller left there, since the lanes
    // were added rather than copied.
    for (int ch = 0; ch < outputChannels; ++ch)
        juce::FloatVectorOperations::multiply (output[ch], mg, n);

    meterOutput (output, outputChannels, n, inputs, meters);
}

bool LaneSignalChain::isHealthyBlock (const float* samples, int n) noexcept
{
    // NaN fails the comparison; no sound the lane can make comes near the bound.
    bool healthy = true;
    // Every sample is compared, with no early exit, and one failure keeps the result false.
    for (int i = 0; i < n; ++i)
        healthy &= std::abs (samples[i]) <= brokenSampleLevel;
    return healthy;
}

void LaneSignalChain::recoverLane (int m, float* left, float* right, int n, EngineMeters& meters) noexcept
{
    // A broken block would latch in the stages' memories and reach the host: silence it and
    // start every stage of the lane from rest.
    const auto lane = (size_t) m;
    juce::FloatVectorOperations::clear (left, n);
    juce::FloatVectorOperations::clear (right, n);
    runners[lane].reset();
    meters.meterLowState[lane] = meters.meterHighState[lane] = 0.0f;
    meters.shaperClipMeter[lane].store (0.0f, std::memory_order_relaxed);
    for (auto& band : meters.shaperBandMeter[lane])
        band.store (0.0f, std::memory_order_relaxed);
}

void LaneSignalChain::meterAndSum (int m, const float* left, const float* right, int n, bool sum, float* const* output,
                                   int outputChannels, const ChainInputs& inputs, EngineMeters& meters) noexcept
{
    const auto lane = (size_t) m;
    double sumX = 0.0, sumLow = 0.0, sumHigh = 0.0;
    float peak = 0.0f;

    // A lane that is not summed reports zeros below, and its meter filters keep their state until
    // it is summed again.
    if (sum)
    {
        // One-pole low-pass coefficients for 220 and 3200 Hz. At 48000 Hz a1 is about 0.972, so
        // low moves some 2.8 % of the way to each new sample; a2 is about 0.658, so high moves
        // some 34 %.
        const auto a1 = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 220.0 / inputs.sampleRate);
        const auto a2 = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 3200.0 / inputs.sampleRate);
        float low = meters.meterLowState[lane], high = meters.meterHighState[lane];
        for (int i = 0; i < n; ++i)
        {
            const float x = (left[i] + right[i]) * 0.5f;
            low += (x - low) * (1.0f - a1);
            high += (x - high) * (1.0f - a2);
            peak = std::max (peak, std::abs (x));
            sumX += (double) x * x;
            sumLow += (double) low * low;
            // The variable high is itself a low-pass; what it leaves of x is the treble.
            sumHigh += (double) (x - high) * (x - high);
        }
        meters.meterLowState[lane] = low;
        meters.meterHighState[lane] = high;

        // Needs at least one output channel. With a single one, only the left signal is heard,
        // although the meters use the mean of both.
        juce::FloatVectorOperations::add (output[0], left, n);
        if (outputChannels > 1)
            juce::FloatVectorOperations::add (output[1], right, n);
    }

    const float mg = inputs.masterGain;
    const double rms = std::sqrt (sumX / n), lowRms = std::sqrt (sumLow / n), highRms = std::sqrt (sumHigh / n);
    EngineMeters::raiseMax (meters.lanePeak[lane], mg * peak);
    meters.laneRms[lane].store ((float) (mg * rms), std::memory_order_relaxed);
    meters.laneLow[lane].store ((float) (mg * lowRms), std::memory_order_relaxed);
    // The middle band is an estimate from the other values, not a filter: rms 0.5, low 0.2 and
    // high 0.2 give 0.2. The floor of 0 catches blocks where the two bands exceed the total.
    meters.laneMid[lane].store ((float) (mg * std::max (0.0, rms - lowRms - 0.5 * highRms)), std::memory_order_relaxed);
    meters.laneHigh[lane].store ((float) (mg * highRms), std::memory_order_relaxed);
}

void LaneSignalChain::meterOutput (float* const* output, int outputChannels, int n, const ChainInputs& inputs,
                                   EngineMeters& meters) noexcept
{
    const int c = std::min (2, outputChannels);
    if (n <= 0 || c <= 0)
        return;

    std::array<float, 2> peaks {};
    std::array<double, 2> squares {};
    for (int k = 0; k < c; ++k)
    {
        for (int i = 0; i < n; ++i)
        {
            const float s = output[k][i];
            peaks[(size_t) k] = std::max (peaks[(size_t) k], std::abs (s));
            squares[(size_t) k] += (double) s * s;
        }
    }

    // Smooths with a time constant of 50 ms whatever the block length: 480 samples at 48000 Hz
    // give an alpha of about 0.18.
    const double alpha = 1.0 - std::exp (-n / (std::max (inputs.sampleRate, 1.0) * 0.05));
    for (size_t k = 0; k < 2; ++k)
    {
        // With one output channel, the second meter repeats the first instead of showing silence.
        const size_t j = (int) k < c ? k : 0;
        auto& meanSquare = meters.outputMeanSquare[k];
        meanSquare += (squares[j] / n - meanSquare) * alpha;
        meters.outputRms[k].store ((float) std::sqrt (meanSquare), std::memory_order_relaxed);
        EngineMeters::raiseMax (meters.outputPeak[k], peaks[j]);
    }
    // The entry after the last lane's holds the output peak. In mono the second peak is still 0
    // and does not affect the maximum.
    EngineMeters::raiseMax (meters.peakHold[laneCount], std::max (peaks[0], peaks[1]));
}
