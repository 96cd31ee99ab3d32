/*
 * Compresses a stereo lane in place with one gain for both channels. process() turns the slot into
 * a Block of coefficients, picks the AVX or plain build of the same loop, and then sets the meters
 * from what the loop returns. The loop works in chunks: detect levels, convert them to dB, smooth
 * the gain, convert it back, apply it. The gain and side-chain filter states live in the object
 * and run on from block to block.
 */
#include "engine/CompressorStage.h"

#include "engine/FastMath.h"
#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace insertDsp;

namespace
{
// Indices into FxSlot::p, so the order must match the compressor's parameter layout.
enum Row { thresh, ratio, attack, release, knee, makeup, mix, scHpf };

constexpr double dbPerNeper = 8.6858896380650365;    // 20 / ln 10
// Being a multiple of four keeps the padding of a short last chunk inside the arrays: 150 samples
// run as 64, 64 and 22, the last padded to 24.
constexpr int chunkLength = 64;   // a multiple of four

using fastMath::Float4;

int roundedUp (int n) noexcept { return (n + 3) & ~3; }

/** Replaces a run of floats (a multiple of four long) with f of them, four at a time. */
template <typename F>
[[gnu::always_inline]] inline void applyFourWide (float* values, int count, F&& f) noexcept
{
    for (int i = 0; i < count; i += 4)
    {
        Float4 v;
        std::memcpy (&v, values + i, sizeof v);
        v = f (v);
        std::memcpy (values + i, &v, sizeof v);
    }
}

/** compressorCurveDb, inlined into the chunk loops. */
[[gnu::always_inline]] inline double curveDb (double level, double threshold, double r, double k) noexcept
{
    const double d = level - threshold;
    // A knee this small is treated as hard, which also keeps the division by 2k below away from
    // zero.
    if (k <= 0.01)
        return d >= 0.0 ? threshold + d / r : level;
    // Inside the knee a parabola joins both lines. With threshold -20, ratio 4 and knee 6, a level
    // of -20 comes out at -20.56, while -8 lies above the knee and comes out at -17.
    if (std::abs (2.0 * d) < k)
        return level + (1.0 / r - 1.0) * (d + k / 2.0) * (d + k / 2.0) / (2.0 * k);
    return d >= k / 2.0 ? threshold + d / r : level;
}
} // namespace

double compressorCurveDb (double level, double threshold, double r, double k) noexcept
{
    return curveDb (level, threshold, r, k);
}

void CompressorStage::clear() noexcept
{
    gainDb = 0.0;
    sideLow[0] = sideLow[1] = 0.0;
    gainReductionDb = 0.0f;
    levelDb = -100.0f;
}

struct CompressorStage::Block
{
    double threshold, ratio, knee, makeupDb, wet, attack, release, sideCoefficient;
};

CompressorStage::Readings CompressorStage::runChunksPlain (float* left, float* right, int numSamples, const Block& b) noexcept
{
    return runChunks (left, right, numSamples, b);
}

// May only be called once processorHasAvx() has said yes. The loop is forced inline into both
// wrappers, so each gets its own build of it.
QUILLMOTH_AVX_TARGET CompressorStage::Readings CompressorStage::runChunksAvx (float* left, float* right, int numSamples,
                                                                             const Block& b) noexcept
{
    return runChunks (left, right, numSamples, b);
}

[[gnu::always_inline]] inline CompressorStage::Readings CompressorStage::runChunks (float* left, float* right, int numSamples,
                                                                                   const Block& b) noexcept
{
    // The logarithms of the levels and the exponentials of the gains go four at a time in single
    // precision (errors near 1e-6 dB); only the side-chain filter and the gain's smoothing recur
    // from sample to sample.
    double peak = 0.0, deepest = 0.0;
    alignas (16) float levels[chunkLength], gains[chunkLength];
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        float* const inL = left + start;
        float* const inR = right + start;
        for (int i = 0; i < n; ++i)
        {
            sideLow[0] = flushTiny (sideLow[0] + ((double) inL[i] - sideLow[0]) * b.sideCoefficient);
            sideLow[1] = flushTiny (sideLow[1] + ((double) inR[i] - sideLow[1]) * b.sideCoefficient);
            // Input minus its low-pass is the high-passed side chain. The louder channel sets the
            // level, so both get the same gain and the stereo image stays put.
            const double level = std::max (std::abs (inL[i] - sideLow[0]), std::abs (inR[i] - sideLow[1]));
            peak = std::max (peak, level);
            // The small offset keeps the logarithm finite on silence.
            levels[i] = (float) (level + 1.0e-9);
        }
        // The padding gives the four-wide pass defined input; its results are not read.
        std::fill (levels + n, levels + roundedUp (n), 1.0f);
        applyFourWide (levels, roundedUp (n), [] (Float4 v) { return fastMath::log2 (v) * fastMath::decibelsPerOctave; });

        for (int i = 0; i < n; ++i)
        {
            const double levelDbNow = levels[i];
            const double target = curveDb (levelDbNow, b.threshold, b.ratio, b.knee) - levelDbNow;
            // A gain above its target must fall, which is the attack; otherwise it recovers with
            // the release. A coefficient nearer 1 moves more slowly.
            gainDb = gainDb > target ? b.attack * gainDb + (1.0 - b.attack) * target : b.release * gainDb + (1.0 - b.release) * target;
            if (std::abs (gainDb) < 1.0e-9)
                gainDb = 0.0;
            deepest = std::min (deepest, gainDb);
            // Turns dB into a power of two: -6.02 dB becomes exponent -1 and so gain 0.5. Makeup
            // joins only here, so neither the smoothing nor the reduction meter sees it.
            gains[i] = (float) ((gainDb + b.makeupDb) * fastMath::log2Of10Over20);
        }
        std::fill (gains + n, gains + roundedUp (n), 0.0f);
        applyFourWide (gains, roundedUp (n), [] (Float4 v) { return fastMath::exp2 (v); });

        for (int i = 0; i < n; ++i)
        {
            const double xL = inL[i], xR = inR[i], v = gains[i];
            // Only the wet share takes the gain: with gain 0.5 and mix 50 %, the output is 0.75 of
            // the input.
            inL[i] = (float) (xL * v * b.wet + xL * (1.0 - b.wet));
            inR[i] = (float) (xR * v * b.wet + xR * (1.0 - b.wet));
        }
    }

    return { peak, deepest };
}

void CompressorStage::process (float* left, float* right, int numSamples, const FxSlot& raw) noexcept
{
    const auto slot = sanitizeFxSlot (fxCompressor, raw);
    const double threshold = slot.p[thresh], r = std::max (1.0f, slot.p[ratio]), k = slot.p[knee];
    const double makeupDb = slot.p[makeup], wet = slot.p[mix] / 100.0;
    // Milliseconds become a per-sample factor, with at least one sample as time constant. 10 ms at
    // 48000 Hz is 480 samples, after which about 37 % of the way to the target is left.
    const double a = std::exp (-1.0 / std::max (1.0, slot.p[attack] * 0.001 * sampleRate));
    const double rel = std::exp (-1.0 / std::max (1.0, slot.p[release] * 0.001 * sampleRate));
    const double s = 1.0 - std::exp (-2.0 * pi * slot.p[scHpf] / sampleRate);

    const Block block { threshold, r, k, makeupDb, wet, a, rel, s };
    const auto [peak, deepest] = processorHasAvx() ? runChunksAvx (left, right, numSamples, block)
                                                   : runChunksPlain (left, right, numSamples, block);

    // A NaN or infinity in these recursive states would carry into the blocks that follow, so they
    // are reset and the meters go to rest.
    if (! std::isfinite (gainDb) || ! std::isfinite (sideLow[0]) || ! std::isfinite (sideLow[1]))
        return clear();
    gainReductionDb = (float) deepest;
    levelDb = (float) (dbPerNeper * std::log (peak + 1.0e-9));
}
