#include "engine/StereoStage.h"

#include "engine/FastMath.h"
#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>

using namespace insertDsp;

namespace
{
enum Row { characterRow, widthRow, magicRow, bassHzRow, mixRow, autoFixRow, openRow, bassMonoRow };

struct CharacterSetting
{
    float allpassMs[4];
    float coefficient;
    double midHighPassFloor;
};

// SMOOTH, LEAD, DRUMS, BASS, VOCAL.
constexpr CharacterSetting characters[StereoStage::characterCount] = {
    { { 2.3f, 4.1f, 6.7f, 9.9f }, 0.5f, 150.0 },
    { { 3.7f, 6.1f, 10.3f, 15.1f }, 0.55f, 150.0 },
    { { 0.9f, 1.7f, 2.9f, 4.3f }, 0.45f, 150.0 },
    { { 1.9f, 3.3f, 5.9f, 8.3f }, 0.5f, 150.0 },
    { { 2.9f, 5.3f, 8.9f, 13.1f }, 0.5f, 350.0 },
};
constexpr int vocal = 4;

constexpr double lowSplit = 200.0, highSplit = 3000.0;

float follow (float value, float target, float alpha) noexcept { return value + (target - value) * alpha; }
} // namespace

struct StereoStage::Targets
{
    double bass;
    float bassMono, width, magic, mix, fix, open, limit1, limit2;
    bool fixOn;
};

/** One-pole step sizes (1 - exp(-1 / (T x rate))) of one block. */
struct StereoStage::Coefficients
{
    float parameter, polarityTrack, polarityGain, magicGain, power, bandDown, bandUp;
    int32_t polarityDecision;   // samples of steady correlation before the polarity flips

    explicit Coefficients (double rate) noexcept
        : parameter (step (0.01, rate)), polarityTrack (step (0.3, rate)), polarityGain (step (0.03, rate)),
          magicGain (step (0.03, rate)), power (step (0.02, rate)), bandDown (step (0.003, rate)),
          bandUp (step (0.12, rate)), polarityDecision ((int32_t) (0.35 * rate))
    {
    }

    static float step (double seconds, double rate) noexcept { return (float) (1.0 - timeConstantCoefficient (seconds, rate)); }
};

void StereoStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    designThreeBandCrossover (crossover, lowSplit, highSplit, sampleRate);
    designBandLowPasses (bandLowPasses, lowSplit, highSplit, sampleRate);
    for (auto& line : allpasses)
    {
        line.data.assign ((size_t) (8 + (int) (0.03 * sampleRate)), 0.0f);
        line.position = 0;
    }
    touched = true;
    reset();
}

void StereoStage::reset() noexcept
{
    // Off slots reset every block: a stage already at rest skips clearing its lines again.
    if (! touched)
        return;
    touched = false;

    crossover.clear();
    bandLowPasses.clear();
    sideHighPass.clear();
    midHighPass.clear();
    for (auto& pass : limiters)
        pass.fill (BandLimiter {});
    for (auto& line : allpasses)
    {
        std::fill (line.data.begin(), line.data.begin() + std::min (line.length, (int) line.data.size()), 0.0f);
        line.position = 0;
    }
    powerL = powerR = crossLR = 0.0;
    polarityTarget = polarityGain = 1.0f;
    antiCorrelated = correlated = 0;
    inputMidPower = inputSidePower = 0.0f;
    magicGain = 1.0f;
    character = -1;
    designedBassHz = -1.0;
    initialised = false;
    correlation = 1.0f;
    monoCompatibilityDb = 0.0f;
    smallestBandGainDb = 0.0f;
    polarityFlipped = false;
}

void StereoStage::setCharacter (int mode) noexcept
{
    const int m = std::clamp (mode, 0, characterCount - 1);
    const auto& setting = characters[m];
    midHighPassFloor = setting.midHighPassFloor;
    designedBassHz = -1.0;
    for (size_t k = 0; k < allpasses.size(); ++k)
    {
        auto& line = allpasses[k];
        const int capacity = (int) line.data.size();
        line.length = std::max (1, std::min ((int) (setting.allpassMs[k] * 0.001 * sampleRate), capacity));
        line.coefficient = setting.coefficient;
        // Only the part the new length reads: a stage switching on in nine lanes at once clears
        // this on the audio thread, and the whole capacity is several times that.
        std::fill (line.data.begin(), line.data.begin() + std::min (line.length, capacity), 0.0f);
        line.position = 0;
    }
    character = m;
    touched = true;
}

StereoStage::Targets StereoStage::targetsFor (const FxSlot& slot) const noexcept
{
    Targets t;
    t.bass = std::max (std::min ((double) slot.p[bassHzRow], 500.0), 20.0);
    t.bassMono = slot.p[bassMonoRow] > 0.5f ? 1.0f : 0.0f;
    t.width = std::clamp (slot.p[widthRow] / 100.0f, 0.0f, 2.0f);
    t.magic = std::clamp (slot.p[magicRow] / 100.0f, 0.0f, 1.0f) * (character == vocal ? 0.7f : 1.0f);
    t.mix = std::clamp (slot.p[mixRow] / 100.0f, 0.0f, 1.0f);
    t.fix = std::clamp (slot.p[autoFixRow] / 100.0f, 0.0f, 1.0f);
    t.open = std::clamp (slot.p[openRow] / 100.0f, 0.0f, 1.0f) * 2.0f;
    t.limit1 = (1.0f - t.fix) * 1.9f + 0.577f;
    t.limit2 = (1.0f - t.fix) * 2.0f + 1.0f;
    t.fixOn = t.fix > 0.01f;
    return t;
}

void StereoStage::glideBassFrequency (double target, int numSamples) noexcept
{
    smoothedBassHz += (1.0 - std::exp (-numSamples / (0.02 * sampleRate))) * (target - smoothedBassHz);
    // Redesigning costs more than a sample: only after a move that can be heard.
    if (std::abs (smoothedBassHz - designedBassHz) > 0.5)
    {
        designButterworthHighPass (sideHighPass, smoothedBassHz, sampleRate);
        designButterworthHighPass (midHighPass, std::max (smoothedBassHz, midHighPassFloor), sampleRate);
        designedBassHz = smoothedBassHz;
    }
}

[[gnu::always_inline]] inline float StereoStage::correctPolarity (float xL, float xR, const Coefficients& c) noexcept
{
    const double alpha = c.polarityTrack;
    powerL += ((double) xL * xL - powerL) * alpha;
    powerR += ((double) xR * xR - powerR) * alpha;
    crossLR += ((double) xL * xR - crossLR) * alpha;
    if (powerL > 1.0e-7 && powerR > 1.0e-7)
    {
        // The correlation crossLR / sqrt(powerL powerR) against -0.4 and -0.05, compared squared.
        const double crossSquared = crossLR * crossLR, powers = powerL * powerR;
        // The counters stop just past the decision, so hours of one polarity cannot overflow them.
        if (crossLR < 0.0 && crossSquared > 0.16 * powers)
        {
            antiCorrelated = std::min (antiCorrelated + 1, c.polarityDecision + 1);
            correlated = 0;
        }
        else if (crossLR >= 0.0 || crossSquared < 0.0025 * powers)
        {
            correlated = std::min (correlated + 1, c.polarityDecision + 1);
            antiCorrelated = 0;
        }
        else
            antiCorrelated = correlated = 0;

        if (antiCorrelated > c.polarityDecision)
            polarityTarget = -1.0f;
        else if (correlated > c.polarityDecision)
            polarityTarget = 1.0f;
    }
    polarityGain = follow (polarityGain, polarityTarget, c.polarityGain);
    return xR * polarityGain;
}

[[gnu::always_inline]] inline float StereoStage::decorrelate (float mid) noexcept
{
    auto d = (float) midHighPass.process (mid);
    for (auto& line : allpasses)
    {
        float& slot = line.data[(size_t) line.position];
        const float delayed = slot;
        const float stored = flushTiny (delayed * line.coefficient + d);
        d = delayed - stored * line.coefficient;
        slot = stored;
        if (++line.position >= line.length)
            line.position = 0;
    }
    return d;
}

/** A stretch of the block worked through pass by pass; the passes' order within a sample is kept,
    so the result is the same as one sample at a time. */
struct StereoStage::Chunk
{
    static constexpr int capacity = 128;
    int length = 0;
    SamplePair midSide[capacity];   // the mid and, in turn, the synthetic, first-pass and limited side
    float realSide[capacity], mix[capacity], right[capacity];
    SamplePair low[capacity], middle[capacity], high[capacity];

    BandBlocks bands() noexcept { return { low, middle, high }; }
};

[[gnu::always_inline]] inline void StereoStage::buildSides (const float* left, const float* right, Chunk& chunk, const Targets& t,
                              const Coefficients& c, double& inputEnergy) noexcept
{
    for (int i = 0; i < chunk.length; ++i)
    {
        auto& s = smoothed;
        s.width = follow (s.width, t.width, c.parameter);
        s.magic = follow (s.magic, t.magic, c.parameter);
        s.mix = follow (s.mix, t.mix, c.parameter);
        s.open = follow (s.open, t.open, c.parameter);
        s.bassMono = follow (s.bassMono, t.bassMono, c.parameter);

        const float xL = left[i], rawRight = right[i];
        float xR = rawRight;
        if (t.fixOn)
            xR = correctPolarity (xL, rawRight, c);
        else
            polarityTarget = polarityGain = 1.0f;

        const float mid = (xL + xR) * 0.5f, side = (xL - xR) * 0.5f;
        const float decorrelated = decorrelate (mid);
        const auto highSide = (float) sideHighPass.process (side);
        const float realSide = ((highSide - side) * s.bassMono + side) * s.width * s.open;

        // The wider the input already is, the less side is synthesised.
        inputMidPower = follow (inputMidPower, mid * mid, c.power);
        inputSidePower = follow (inputSidePower, side * side, c.power);
        const float ratio = inputMidPower > 1.0e-10f ? std::sqrt (inputSidePower / inputMidPower) : 0.0f;
        magicGain = follow (magicGain, std::max (1.0f - 1.25f * ratio, 0.0f), c.magicGain);
        const float synthetic = s.width * s.magic * decorrelated * s.open * magicGain;

        chunk.midSide[i] = SamplePair { mid, synthetic };
        chunk.realSide[i] = realSide;
        chunk.mix[i] = s.mix;
        chunk.right[i] = xR;
        inputEnergy += (double) xL * xL + (double) rawRight * rawRight;
    }
}

namespace
{
using fastMath::Float4;

/** The three bands' limiters of one pass, one band per lane (the fourth lane idle), held in
    registers over a chunk. Each lane does what one band's scalar limiter did, in the same float
    operations, so the gains are the same to the bit. */
struct LimiterLanes
{
    Float4 midPower, sidePower, gain;

    explicit LimiterLanes (const std::array<StereoStage::BandLimiter, 3>& bands) noexcept
    {
        for (int b = 0; b < 3; ++b)
        {
            midPower[b] = bands[(size_t) b].midPower;
            sidePower[b] = bands[(size_t) b].sidePower;
            gain[b] = bands[(size_t) b].gain;
        }
        midPower[3] = sidePower[3] = 0.0f;
        gain[3] = 1.0f;
    }

    void store (std::array<StereoStage::BandLimiter, 3>& bands) const noexcept
    {
        for (int b = 0; b < 3; ++b)
            bands[(size_t) b] = { midPower[b], sidePower[b], gain[b] };
    }

    /** Tracks the bands' mid and side powers and returns their gains, which keep each side's
        level within limit x its mid's: fast down, slow back up. Compared as powers: the square
        roots only matter for a band that is limited. */
    template <typename Coeffs>
    Float4 limit (Float4 mid, Float4 side, float limit, const Coeffs& c) noexcept
    {
        midPower = midPower + (mid * mid - midPower) * c.power;
        sidePower = sidePower + (side * side - sidePower) * c.power;
        const Float4 allowedPower = midPower * limit * limit;
        const Float4 one = Float4 {} + 1.0f;
        const auto limited = (sidePower > allowedPower) & (sidePower > 1.0e-12f);
        const Float4 raw = fastMath::select (limited, limit * __builtin_ia32_sqrtps (midPower / sidePower), one);
        const Float4 rate = fastMath::select (raw < gain, Float4 {} + c.bandDown, Float4 {} + c.bandUp);
        gain = gain + (raw - gain) * rate;
        return gain;
    }
};

/** The mid and side of the three bands at one sample, one band per lane. */
void bandLanes (const SamplePair* const* bands, int i, Float4& mid, Float4& side) noexcept
{
    mid = Float4 { (float) bands[0][i][0], (float) bands[1][i][0], (float) bands[2][i][0], 0.0f };
    side = Float4 { (float) bands[0][i][1], (float) bands[1][i][1], (float) bands[2][i][1], 0.0f };
}

float smallestOfThree (Float4 v, float smallest) noexcept
{
    for (int b = 0; b < 3; ++b)
        smallest = std::min (smallest, v[b]);
    return smallest;
}
} // namespace

[[gnu::always_inline]] inline float StereoStage::limitSides (Chunk& chunk, const Targets& t, const Coefficients& c) noexcept
{
    float smallest = 1.0f;
    const int n = chunk.length;

    // First pass: the synthetic side against the mid, band by band, added to the real side.
    crossover.process (chunk.midSide, chunk.bands(), n);
    const SamplePair* bands[] { chunk.low, chunk.middle, chunk.high };   // each pass's bands in turn
    LimiterLanes pass (limiters[0]);
    for (int i = 0; i < n; ++i)
    {
        Float4 mid, side;
        bandLanes (bands, i, mid, side);
        const Float4 gain = pass.limit (mid, side, t.limit1, c);
        const Float4 added = side * gain;
        chunk.midSide[i][1] = ((chunk.realSide[i] + added[0]) + added[1]) + added[2];
        smallest = smallestOfThree (gain, smallest);
    }
    pass.store (limiters[0]);

    // Second pass: the whole side against the mid in complementary bands.
    bandLowPasses.split (chunk.midSide, chunk.bands(), n);
    LimiterLanes second (limiters[1]);
    for (int i = 0; i < n; ++i)
    {
        const auto side1 = (float) chunk.midSide[i][1];
        Float4 mid, side;
        bandLanes (bands, i, mid, side);
        const Float4 gain = second.limit (mid, side, t.limit2, c);
        const Float4 removed = side * (gain - 1.0f);
        chunk.midSide[i][1] = ((side1 + removed[0]) + removed[1]) + removed[2];
        smallest = smallestOfThree (gain, smallest);
    }
    second.store (limiters[1]);
    return smallest;
}

bool StereoStage::stateIsFinite() noexcept
{
    // Every stage tidies, whatever the others report.
    const bool tidied[] { crossover.tidy(), bandLowPasses.tidy(), sideHighPass.tidy(), midHighPass.tidy() };
    bool finite = std::all_of (std::begin (tidied), std::end (tidied), [] (bool b) { return b; });
    for (const auto& pass : limiters)
        for (const auto& b : pass)
            finite = finite && std::isfinite (b.midPower + b.sidePower + b.gain);
    return finite && std::isfinite (powerL + powerR + crossLR) && std::isfinite (polarityGain)
           && std::isfinite (inputMidPower + inputSidePower + magicGain);
}

struct StereoStage::BlockSums
{
    float minimumGain = 1.0f;
    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0, sumMono = 0.0, inputEnergy = 0.0;
    bool outputFinite = true;
};

void StereoStage::runChunksPlain (float* left, float* right, int numSamples, const Targets& t, const Coefficients& c,
                                  BlockSums& sums) noexcept
{
    runChunks (left, right, numSamples, t, c, sums);
}

QUILLMOTH_AVX_TARGET void StereoStage::runChunksAvx (float* left, float* right, int numSamples, const Targets& t,
                                                     const Coefficients& c, BlockSums& sums) noexcept
{
    runChunks (left, right, numSamples, t, c, sums);
}

[[gnu::always_inline]] inline void StereoStage::runChunks (float* left, float* right, int numSamples, const Targets& t,
                                                           const Coefficients& c, BlockSums& sums) noexcept
{
    Chunk chunk;
    for (int start = 0; start < numSamples; start += Chunk::capacity)
    {
        float* const l = left + start;
        float* const r = right + start;
        chunk.length = std::min (Chunk::capacity, numSamples - start);
        buildSides (l, r, chunk, t, c, sums.inputEnergy);
        if (t.fixOn)
            sums.minimumGain = std::min (sums.minimumGain, limitSides (chunk, t, c));
        else
            for (int i = 0; i < chunk.length; ++i)
                chunk.midSide[i][1] = (float) chunk.midSide[i][1] + chunk.realSide[i];

        for (int i = 0; i < chunk.length; ++i)
        {
            const float xL = l[i], xR = chunk.right[i], mix = chunk.mix[i];
            const auto mid = (float) chunk.midSide[i][0], totalSide = (float) chunk.midSide[i][1];
            const float yL = flushTiny (xL + mix * ((mid + totalSide) - xL));
            const float yR = flushTiny (xR + mix * ((mid - totalSide) - xR));
            l[i] = yL;
            r[i] = yR;

            sums.sumLL += (double) yL * yL;
            sums.sumRR += (double) yR * yR;
            sums.sumLR += (double) yL * yR;
            const double mono = 0.5 * ((double) yL + yR);
            sums.sumMono += mono * mono;
        }
        if (start + chunk.length == numSamples)
            sums.outputFinite = std::isfinite (l[chunk.length - 1]) && std::isfinite (r[chunk.length - 1]);
    }
}

void StereoStage::process (float* left, float* right, int numSamples, const FxSlot& raw) noexcept
{
    if (allpasses[0].data.empty() || numSamples <= 0)
        return;   // not prepared: nothing to delay with

    const auto slot = sanitizeFxSlot (fxStereo, raw);
    if (const int mode = choiceIndex (slot.p[characterRow]); mode != character)
        setCharacter (mode);
    const auto t = targetsFor (slot);

    if (! initialised)
    {
        smoothed = { t.width, t.magic, t.mix, t.open, t.bassMono };
        smoothedBassHz = t.bass;
        designedBassHz = -1.0;
        initialised = true;
    }
    touched = true;
    glideBassFrequency (t.bass, numSamples);

    const Coefficients c (sampleRate);
    BlockSums sums;
    if (processorHasAvx())
        runChunksAvx (left, right, numSamples, t, c, sums);
    else
        runChunksPlain (left, right, numSamples, t, c, sums);

    // A non-finite sample would stay in the filters, envelopes and allpass lines for good.
    if (! sums.outputFinite || ! stateIsFinite())
        return reset();

    // Silence keeps the last readings.
    const double sumLL = sums.sumLL, sumRR = sums.sumRR;
    if (sums.inputEnergy > numSamples * 1.0e-9)
    {
        correlation = (float) (sums.sumLR / std::sqrt (std::max (sumLL * sumRR, 1.0e-30)));
        const double meanPower = std::max ((sumLL + sumRR) / 2.0, 1.0e-12);
        monoCompatibilityDb = (float) std::max (10.0 * std::log10 (std::max (sums.sumMono / meanPower, 1.0e-12)), -24.0);
        smallestBandGainDb = (float) (20.0 * std::log10 (std::max (sums.minimumGain, 0.001f)));
        polarityFlipped = polarityTarget < 0.0f;
    }
}
