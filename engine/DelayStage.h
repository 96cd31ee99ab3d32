#pragma once

#include "engine/AvxDispatch.h"
#include "engine/FxDelayLine.h"
#include "engine/FxSlot.h"

/** Parameter rows of the DELAY slot. */
enum DelayParam : int
{
    delaySync = 0,
    delayTime = 1,
    delayFeedback = 2,
    delayPingPong = 3,
    delayLowCut = 4,
    delayHighCut = 5,
    delayMix = 6
};

/** Seconds between the echoes of a DELAY slot at a tempo: the free TIME, or the synced note
    length (tempo at least 30 BPM), halved until it is at most 2 s. */
double delayEchoSeconds (const FxSlot& slot, double bpm) noexcept;

/**
    The DELAY insert of a lane: a stereo or ping-pong echo, free or tempo-synced, whose feedback
    passes a band limit (two high-cut and one low-cut one-pole) and a soft limiter, so it can never
    run away. Time changes glide over 80 ms. The wet signal is added to the dry one.
*/
class DelayStage
{
public:
    /** Sizes both lines for 2.05 s at the rate and clears them; never on the audio thread. */
    void prepare (double newSampleRate);

    /** Adds the echoes in place; an unprepared stage leaves the samples as they are. */
    void process (float* left, float* right, int numSamples, const FxSlot& slot, double bpm) noexcept;

    /** Clears both lines, the glide and the filters; the next block starts at its target time. */
    void reset() noexcept;

    size_t lineBytes() const noexcept { return lines[0].bytes() + lines[1].bytes(); }

private:
    /** The feedback path of one line: band limit, then soft limit. */
    struct FeedbackFilter
    {
        double highCut1 = 0.0, highCut2 = 0.0, lowCut = 0.0;
        double run (double v, double highCoefficient, double lowCoefficient) noexcept;
    };

    struct Block;
    template <bool full>
    void run (float* left, float* right, int numSamples, const Block& b) noexcept;
    template <bool full>
    void runPlain (float* left, float* right, int numSamples, const Block& b) noexcept;
    template <bool full>
    QUILLMOTH_AVX_TARGET void runAvx (float* left, float* right, int numSamples, const Block& b) noexcept;

    FxDelayLine lines[2];
    FeedbackFilter filters[2];
    double sampleRate = 44100.0;
    double smoothedDelay = 0.0;
    bool initialised = false;
};
