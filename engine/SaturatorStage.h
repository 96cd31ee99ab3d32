#pragma once

#include "engine/AvxDispatch.h"
#include "engine/FxSlot.h"

#include <array>

/** The SATURATOR's transfer curve of a TYPE (0 TUBE, 1 TAPE, 2 DIODE, other FOLD) at a driven value. */
double saturatorShape (int type, double u) noexcept;

/**
    The SATURATOR insert of a lane: 2x oversampled waveshaper (TUBE, TAPE, DIODE, FOLD) with a tone
    tilt, a DC blocker and a dry path delayed to match the oversampling filters. Audio thread only,
    except prepare().
*/
class SaturatorStage
{
public:
    static constexpr int firLength = 23;
    static constexpr int latency = 11;   // samples of the oversampling filters, matched by the dry path

    SaturatorStage() noexcept { prepare (44100.0); }

    /** Stores the rate, designs the oversampling low-pass and clears both channels. */
    void prepare (double newSampleRate) noexcept;
    void process (float* left, float* right, int numSamples, const FxSlot& slot) noexcept;
    void reset() noexcept;

private:
    static constexpr int upLength = (firLength + 1) / 2;   // input samples that the zero-stuffed FIR sees
    static constexpr int downOddLength = (firLength + 1) / 2;   // odd phases that one output weighs
    static constexpr int downEvenLength = firLength / 2;        // and even phases
    static constexpr int chunkLength = 64;                      // a multiple of four

    /** The last inputs each filter and the dry path still need, oldest first. */
    struct Channel
    {
        std::array<float, upLength - 1> up {};   // inputs, doubled for the zero-stuffing
        std::array<float, downOddLength - 1> odd {};    // shaped values of the odd phases
        std::array<float, downEvenLength - 1> even {};  // and of the even ones
        std::array<float, latency> dry {};
        double toneLow = 0.0;
        double dcState = 0.0;
    };

    struct BlockGains;
    template <int shapeType>
    void processChunk (Channel& c, float* io, int n, const BlockGains& g) const noexcept;
    /** Both channels of a block, chunk by chunk, through the block's shape. */
    template <int shapeType>
    void runChannels (float* left, float* right, int numSamples, const BlockGains& g) noexcept;
    void runChannels (float* left, float* right, int numSamples, const BlockGains& g) noexcept;
    void runChannelsPlain (float* left, float* right, int numSamples, const BlockGains& g) noexcept;
    QUILLMOTH_AVX_TARGET void runChannelsAvx (float* left, float* right, int numSamples, const BlockGains& g) noexcept;

    std::array<float, upLength> evenTaps {}, oddTaps {};   // polyphase halves, newest input last
    std::array<float, downOddLength> downOddTaps {};       // reversed, newest input last
    std::array<float, downEvenLength> downEvenTaps {};
    std::array<Channel, 2> channels {};
    double sampleRate = 44100.0;
};
