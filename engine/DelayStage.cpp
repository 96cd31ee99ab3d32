/*
 * Adds filtered, repeating echoes to a stereo lane, straight or bouncing between the sides.
 * prepare() sizes the two delay lines and must come before process(), which returns without
 * touching the audio while they are empty. Per block, process() derives an echo length and
 * coefficients from the slot and tempo, then chooses a loop by processor and by how much of the
 * lines has been written. Inside the loop each sample reads both taps, mixes them with the input,
 * filters the sum and writes it back.
 */
#include "engine/DelayStage.h"

#include <algorithm>
#include <cmath>

namespace
{
// Beats per SYNC choice; FREE (0) uses TIME instead.
constexpr double syncBeats[] = { 0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0 };
// The last valid index of syncBeats; it must follow the table's length.
constexpr int lastSyncChoice = 6;

// Longest echo the lines are sized for, with room for the glide and interpolation.
constexpr double lineSeconds = 2.05;
constexpr int lineMargin = 16;

// Leaves -2 to 2 unchanged and bends what lies beyond towards 3, so feedback cannot grow without
// bound. The slope is 1 at the joint, so there is no kink; 3 becomes about 2.76.
[[gnu::always_inline]] inline double softLimit (double v) noexcept
{
    if (v > 2.0)
        return 2.0 + std::tanh (v - 2.0);
    if (v < -2.0)
        return -2.0 + std::tanh (v + 2.0);
    return v;
}
} // namespace

double delayEchoSeconds (const FxSlot& slot, double bpm) noexcept
{
    const long sync = std::lround (finiteOr (slot.p[delaySync], 0.0));
    double seconds = slot.p[delayTime] * 0.001;
    // Choice 3 at 120 bpm gives 0.75 * 60 / 120 = 0.375 s. The floor of 30 bpm also catches zero
    // and NaN tempos.
    if (sync > 0)
        seconds = syncBeats[std::min<long> (sync, lastSyncChoice)] * 60.0 / (bpm > 30.0 ? bpm : 30.0);
    // Must come before the halving loop, which would never end on infinity.
    if (! std::isfinite (seconds) || seconds <= 0.0)
        seconds = 0.001;
    // Halving keeps a synced echo on a related note value where a plain clamp would not: choice 6
    // at 30 bpm gives 4 s and becomes 2 s.
    while (seconds > 2.0)
        seconds *= 0.5;
    return seconds;
}

struct DelayStage::Block
{
    double target, feedback, mix, highCoefficient, lowCoefficient, glide;
    bool pingPong;
};

[[gnu::always_inline]] inline double DelayStage::FeedbackFilter::run (double v, double highCoefficient, double lowCoefficient) noexcept
{
    // Two low-passes in series, then a third whose output is subtracted to cut the lows. The
    // filter sits in the feedback path, so each repeat is filtered once more.
    highCut1 = flushTiny (highCut1 + (v - highCut1) * highCoefficient);
    highCut2 = flushTiny (highCut2 + (highCut1 - highCut2) * highCoefficient);
    lowCut = flushTiny (lowCut + (highCut2 - lowCut) * lowCoefficient);
    return softLimit (highCut2 - lowCut);
}

void DelayStage::prepare (double newSampleRate)
{
    sampleRate = usableLineRate (newSampleRate, sampleRate);
    const int length = lineMargin + (int) (lineSeconds * std::min (sampleRate, maxLineSampleRate));
    for (auto& line : lines)
        line.setSize (length);
    // The loop moves both lines with one position, so they must be equally long; if the sizes
    // differ, both are emptied and process() does nothing.
    if (lines[0].size() != lines[1].size())
        for (auto& line : lines)
            line.setSize (0);
    reset();
}

void DelayStage::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (auto& f : filters)
        f = {};
    smoothedDelay = 0.0;
    // Makes the next process() start right at its target delay instead of gliding up from 0.
    initialised = false;
}

void DelayStage::process (float* left, float* right, int numSamples, const FxSlot& slot, double bpm) noexcept
{
    const int length = lines[0].size();
    if (length < 2 || numSamples <= 0)
        return;

    // Keeps the delay between one sample and the line's length, also when the rate is above the
    // one the lines were sized for.
    const double target = std::min (std::max (1.0, delayEchoSeconds (slot, bpm) * sampleRate), (double) (length - 1));
    if (! initialised)
    {
        smoothedDelay = target;
        initialised = true;
    }

    const double feedback = std::min (std::max (finiteOr (slot.p[delayFeedback], 0.0) / 100.0, 0.0), 0.95);
    const bool pingPong = slot.p[delayPingPong] > 0.5f;
    const double mix = std::min (std::max (finiteOr (slot.p[delayMix], 0.0) / 100.0, 0.0), 1.0);
    const double highCoefficient = onePoleCoefficient (slot.p[delayHighCut], sampleRate);
    const double lowCoefficient = onePoleCoefficient (slot.p[delayLowCut], sampleRate);
    // A time constant of 80 ms: at 48000 Hz, about 63 % of a delay change is done after 3840
    // samples.
    const double glide = 1.0 - std::exp (-1.0 / (0.08 * sampleRate));

    const Block block { target, feedback, mix, highCoefficient, lowCoefficient, glide, pingPong };
    // The delay glides between its last value and the target, so when the lines hold more than
    // the longer of the two since the last clear, no read in the block can reach an old sample.
    const auto walk = lines[0].startWalk();
    const double shortest = std::min (smoothedDelay, target), longest = std::max (smoothedDelay, target);
    // For a glide from 12000 to 24000 samples, at least 24002 must have been written.
    const bool full = walk.full() || (shortest >= 2.0 && (double) walk.filled >= longest + 2.0);
    if (processorHasAvx())
    {
        if (full)
            runAvx<true> (left, right, numSamples, block);
        else
            runAvx<false> (left, right, numSamples, block);
    }
    else if (full)
        runPlain<true> (left, right, numSamples, block);
    else
        runPlain<false> (left, right, numSamples, block);
}

template <bool full>
void DelayStage::runPlain (float* left, float* right, int numSamples, const Block& b) noexcept
{
    run<full> (left, right, numSamples, b);
}

template <bool full>
QUILLMOTH_AVX_TARGET void DelayStage::runAvx (float* left, float* right, int numSamples, const Block& b) noexcept
{
    run<full> (left, right, numSamples, b);
}

template <bool full>
[[gnu::always_inline]] inline void DelayStage::run (float* left, float* right, int numSamples, const Block& b) noexcept
{
    // Both lines move together: one walk finds the taps, the rings are read and written raw.
    auto walk = lines[0].startWalk();
    float* const ringL = walk.samples;
    float* const ringR = lines[1].startWalk().samples;
    // State is worked on in local copies, so it has to be stored back after the loop.
    double delay = smoothedDelay;
    auto filterL = filters[0], filterR = filters[1];

    for (int i = 0; i < numSamples; ++i)
    {
        // Moving a fraction of the way per sample avoids the click of a sudden jump in read
        // position.
        delay += (b.target - delay) * b.glide;
        const auto tap = walk.tap (delay);
        const double wetL = walk.read<full> (ringL, tap);
        const double wetR = walk.read<full> (ringR, tap);

        // A non-finite input sample never enters the lines: it would recirculate for good.
        const double xL = left[i], xR = right[i];
        const double inL = std::isfinite (xL) ? xL : 0.0;
        const double inR = std::isfinite (xR) ? xR : 0.0;

        double feedL, feedR;
        if (b.pingPong)
        {
            // The input enters only the left line and the right one is fed by the left echo, so
            // repeats alternate. With feedback 0.5 and an input of 1 on both sides, they are 1
            // left, 0.5 right, 0.25 left, before filtering.
            feedL = (inL + inR) * 0.5 + b.feedback * wetR;
            feedR = b.feedback * wetL;
        }
        else
        {
            feedL = inL + b.feedback * wetL;
            feedR = inR + b.feedback * wetR;
        }

        ringL[walk.position] = (float) filterL.run (feedL, b.highCoefficient, b.lowCoefficient);
        ringR[walk.position] = (float) filterR.run (feedR, b.highCoefficient, b.lowCoefficient);
        walk.advance();

        // The dry signal stays at full level and the echo is added on top, so a mix of 0 adds
        // nothing.
        left[i] = (float) (xL + wetL * b.mix);
        right[i] = (float) (xR + wetR * b.mix);
    }

    // Both lines take the end state of the one walk, which keeps them in step for the next block.
    for (auto& line : lines)
        line.finishWalk (walk);
    smoothedDelay = delay;
    filters[0] = filterL;
    filters[1] = filterR;
}
