#pragma once

#include "engine/FxSlot.h"
#include "support/AudioFixtures.h"
#include "support/FxSlotFixtures.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** Two channels of test audio for an insert stage, processed in place. */
struct StereoSignal
{
    std::vector<float> left, right;

    static StereoSignal same (std::vector<float> x) { return { x, x }; }
    size_t size() const { return left.size(); }
};

/** Runs a stage over the whole signal in blocks of the given size. */
template <typename Stage>
void runInBlocks (Stage& stage, StereoSignal& s, const FxSlot& slot, int blockSize)
{
    for (size_t start = 0; start < s.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, s.size() - start);
        stage.process (s.left.data() + start, s.right.data() + start, n, slot);
    }
}

/** RMS level in dB of the samples from..to. */
inline double rmsDb (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (std::max (sum / (double) (to - from), 1.0e-30));
}

/** A deterministic stereo noise with the two channels partly alike. */
inline StereoSignal stereoNoise (size_t length, float amplitude = 0.4f)
{
    juce::Random random (11);
    StereoSignal s { std::vector<float> (length), std::vector<float> (length) };
    for (size_t i = 0; i < length; ++i)
    {
        const float common = random.nextFloat() * 2.0f - 1.0f;
        s.left[i] = amplitude * (0.7f * common + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        s.right[i] = amplitude * (0.7f * common + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return s;
}
