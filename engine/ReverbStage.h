#pragma once

#include "engine/AvxDispatch.h"
#include "engine/FxDelayLine.h"
#include "engine/FxSlot.h"

#include <array>

/** Parameter rows of the REVERB slot. */
enum ReverbParam : int
{
    reverbSize = 0,
    reverbDecay = 1,
    reverbPreDelay = 2,
    reverbDamp = 3,
    reverbLowCut = 4,
    reverbWidth = 5,
    reverbMix = 6
};

/**
    The REVERB insert of a lane: pre-delay, a low cut and four diffusing allpasses feed an
    eight-line feedback delay network with slowly modulated, damped lines mixed by a Hadamard
    matrix; each line's loop gain makes it fall by 60 dB in DECAY seconds. The wet signal is added
    to the dry one, its stereo spread scaled by WIDTH.
*/
class ReverbStage
{
public:
    static constexpr int lineCount = 8;
    static constexpr int allpassCount = 4;

    /** Sizes every line for the rate and resets; never on the audio thread. */
    void prepare (double newSampleRate);

    /** Adds the reverb in place; an unprepared stage leaves the samples as they are. */
    void process (float* left, float* right, int numSamples, const FxSlot& slot) noexcept;

    /** Clears every line and state; line lengths jump to their targets on the next block. */
    void reset() noexcept;

    size_t lineBytes() const noexcept;

private:
    struct BlockSettings;
    template <bool full>
    void run (float* left, float* right, int numSamples, const BlockSettings& b) noexcept;
    template <bool full>
    void runPlain (float* left, float* right, int numSamples, const BlockSettings& b) noexcept;
    template <bool full>
    QUILLMOTH_AVX_TARGET void runAvx (float* left, float* right, int numSamples, const BlockSettings& b) noexcept;

    std::array<FxDelayLine, lineCount> lines;
    std::array<double, lineCount> smoothedLength {};
    std::array<double, lineCount> damping {};
    std::array<double, lineCount> phase {};
    FxDelayLine preDelay;
    std::array<FxDelayLine, allpassCount> allpasses;
    double lowCutState = 0.0;
    double sampleRate = 44100.0;
    bool initialised = false;
};
