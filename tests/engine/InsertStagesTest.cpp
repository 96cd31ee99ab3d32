/*
 * Runs the saturator, compressor, filter and stereo stages on generated signals and compares the
 * outcome with another run, with the input or with a figure worked out by hand. The first four
 * tests treat the stages alike through a table of factories, and the later ones call one stage
 * class or its curve function directly. A stage is prepared once and then fed its blocks in order,
 * because its state carries over from block to block. Signals are overwritten in place, so a test
 * keeps a copy of the input or generates it again. Levels are measured late in the signal, when
 * the start has passed.
 */
#include "InsertStageHarness.h"
#include "engine/CompressorStage.h"
#include "engine/FilterStage.h"
#include "engine/InsertDsp.h"
#include "engine/SaturatorStage.h"
#include "engine/StereoStage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Each enumerator in these three lists is the index of that setting in the slot's p, so their
// order must follow the parameter order of the module.
enum SaturatorRow { satType, satDrive, satTone, satMix, satOutput };
enum CompressorRow { compThresh, compRatio, compAttack, compRelease, compKnee, compMakeup, compMix, compScHpf };
enum FilterRow { filtType, filtCutoff, filtReso, filtDrive, filtMix };

/** Any of the four insert stages, prepared at a rate, behind one call. */
struct AnyStage
{
    const char* name;
    int module;
    // Prepares a new stage at the given rate and returns its process call. The returned function
    // keeps that stage alive, so calling it again continues from the same state, while calling
    // make again starts afresh.
    std::function<std::function<void (float*, float*, int, const FxSlot&)> (double rate)> make;
};

template <typename Stage>
AnyStage anyStage (const char* name, int module)
{
    return { name, module, [] (double r) {
                // std::function needs a callable it can copy, so the stage sits behind a
                // shared_ptr; copies of the returned function all drive the same stage.
                auto stage = std::make_shared<Stage>();
                stage->prepare (r);
                return [stage] (float* l, float* rr, int n, const FxSlot& slot) { stage->process (l, rr, n, slot); };
            } };
}

const AnyStage allStages[] = {
    anyStage<SaturatorStage> ("SATURATOR", fxSaturator),
    anyStage<CompressorStage> ("COMPRESSOR", fxCompressor),
    anyStage<FilterStage> ("FILTER", fxFilter),
    anyStage<StereoStage> ("STEREO", fxStereo),
};

/** Settings that make each stage do real work (heavy drive, compression, resonance, AUTO FIX). */
FxSlot busySlot (int module)
{
    switch (module)
    {
        case fxSaturator: return slotWith (module, { { satType, 2.0f }, { satDrive, 18.0f }, { satTone, 40.0f }, { satMix, 70.0f } });
        case fxCompressor: return slotWith (module, { { compThresh, -30.0f }, { compRatio, 6.0f }, { compMix, 80.0f } });
        case fxFilter: return slotWith (module, { { filtType, 1.0f }, { filtCutoff, 900.0f }, { filtReso, 70.0f }, { filtDrive, 9.0f } });
        // The stereo stage has no row names here, so its settings go by plain index into p.
        default: return slotWith (module, { { 0, 2.0f }, { 7, 1.0f } });
    }
}

// The signal comes in by value, so the caller's input stays intact for the next run. Each call
// makes its own stage, and two results can be compared without shared state.
StereoSignal processedBy (const AnyStage& stage, StereoSignal s, const FxSlot& slot, int blockSize, double r = rate)
{
    auto process = stage.make (r);
    for (size_t start = 0; start < s.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 6000 samples in blocks of 512 are eleven full blocks and
        // one of 368.
        const int n = (int) std::min ((size_t) blockSize, s.size() - start);
        process (s.left.data() + start, s.right.data() + start, n, slot);
    }
    return s;
}

// The largest gap between samples at the same index, over both channels. The loop takes its length
// from a, so b must be at least as long.
double maxDifference (const StereoSignal& a, const StereoSignal& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max ({ d, (double) std::abs (a.left[i] - b.left[i]), (double) std::abs (a.right[i] - b.right[i]) });
    return d;
}
} // namespace

TEST (InsertStages, resultDoesNotDependOnTheBlockSize)
{
    const auto input = stereoNoise (6000);
    for (const auto& stage : allStages)
    {
        const auto slot = busySlot (stage.module);
        // The whole signal in one block is the reference. Anything a stage updated once per block
        // instead of once per sample would move at a different pace in blocks of 1 and of 512 and
        // show as a difference.
        const auto whole = processedBy (stage, input, slot, (int) input.size());
        for (int blockSize : { 1, 64, 512 })
            EXPECT_LE (maxDifference (whole, processedBy (stage, input, slot, blockSize)), 1.0e-6)
                << stage.name << " in blocks of " << blockSize;
    }
}

TEST (InsertStages, hostileSlotValuesActAsTheirSanitisedForm)
{
    const auto input = stereoNoise (2048);
    for (const auto& stage : allStages)
    {
        // NaN falls back to the default, infinity clamps, a fractional choice rounds.
        FxSlot hostile = busySlot (stage.module);
        hostile.p[1] = notANumber;
        hostile.p[2] = -inf;
        hostile.p[3] = inf;
        // Taken before the fraction is added, so the clean slot keeps the whole choice. A
        // saturator type of 2.4 then has to round back to 2. Stages whose first parameter is not a
        // choice are left out, since 0.4 would be a real change of value there.
        auto clean = sanitizeFxSlot (stage.module, hostile);
        if (fxParamSpec (stage.module, 0).choices != nullptr)
            hostile.p[0] += 0.4f;
        const auto expected = processedBy (stage, input, clean, 512);
        const auto actual = processedBy (stage, input, hostile, 512);
        EXPECT_EQ (maxDifference (expected, actual), 0.0) << stage.name;
    }
}

TEST (InsertStages, aNonFiniteSampleResetsTheStageInsteadOfPoisoningIt)
{
    const auto clean = stereoNoise (1024);
    for (const auto& stage : allStages)
    {
        const auto slot = busySlot (stage.module);
        auto process = stage.make (rate);
        auto poisoned = stereoNoise (512);
        // One NaN on the left and one infinity on the right, at different places inside the same
        // block.
        poisoned.left[200] = notANumber;
        poisoned.right[300] = inf;
        process (poisoned.left.data(), poisoned.right.data(), 512, slot);

        auto after = clean;
        // The same stage goes on with the next block. A difference of exactly 0 from a fresh stage
        // means that nothing of the bad block is left in its state, delayed samples included.
        process (after.left.data(), after.right.data(), (int) after.size(), slot);
        EXPECT_EQ (maxDifference (after, processedBy (stage, clean, slot, (int) clean.size())), 0.0)
            << stage.name << ": the block after is what a fresh stage makes of it";
    }
}

TEST (InsertStages, extremeRatesAndDenormalsStayFinite)
{
    for (double r : { 8000.0, 384000.0 })
    {
        for (const auto& stage : allStages)
        {
            // 3 kHz is still below half of the lowest rate, 8 kHz.
            auto s = StereoSignal::same (fixtures::tone (r, 0.2, 3000.0, 0.9f));
            // 1e-39 lies below the smallest normal float, about 1.2e-38. These samples follow the
            // tone, so the state of the stage decays into them.
            s.left.insert (s.left.end(), 4096, 1.0e-39f);
            s.right.insert (s.right.end(), 4096, -1.0e-39f);
            const auto out = processedBy (stage, s, busySlot (stage.module), 512, r);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE (std::isfinite (out.left[i]) && std::abs (out.left[i]) < 4.0f && std::isfinite (out.right[i]))
                    << stage.name << " at " << r << " Hz, sample " << i;
        }
    }
}

//==============================================================================
TEST (Saturator, curvesOfTheFourTypes)
{
    struct Case
    {
        int type;
        double u, expected, tolerance;
    };
    // A sine of 1.2 u reaches pi / 2 at u = pi / 2.4, about 1.31, hence the peak of 1 there and
    // the return to 0 at twice that value.
    const double foldPeak = insertDsp::pi / 2.4;
    // At u = 10 the TUBE curve is fully saturated at 1, less softClipRational (0.25), the constant
    // that brings its output for zero input to 0.
    const Case cases[] = {
        { 0, 0.0, 0.0, 0.0 },                               // TUBE passes zero: no offset
        { 0, 1.0e-4, 0.946e-4, 0.001e-4 },                  // slope at the bias point
        { 0, 10.0, 1.0 - insertDsp::softClipRational (0.25), 1e-12 },
        { 1, 1.0e6, 1.0, 1e-6 },                            // TAPE tends to +-1
        { 1, -1.0e6, -1.0, 1e-6 },
        { 2, 50.0, 1.0, 1e-9 },                             // DIODE: +1 above, -1.25 below
        { 2, -50.0, -1.25, 1e-9 },
        { 3, foldPeak, 1.0, 1e-12 },                        // FOLD peaks, then folds back
        { 3, 2.0 * foldPeak, 0.0, 1e-12 },
        { 7, foldPeak, 1.0, 1e-12 },                        // any other type folds
    };
    for (const auto& c : cases)
        EXPECT_NEAR (saturatorShape (c.type, c.u), c.expected, c.tolerance) << "type " << c.type << " at " << c.u;
}

TEST (Saturator, mixZeroIsTheDryPathDelayedByElevenSamplesExactly)
{
    auto s = stereoNoise (3000, 0.9f);
    const auto input = s;
    SaturatorStage stage;
    stage.prepare (rate);
    // FOLD at 30 dB of drive bends the noise heavily, so even a trace of the wet signal at mix 0
    // would break the exact comparison below.
    runInBlocks (stage, s, slotWith (fxSaturator, { { satType, 3.0f }, { satDrive, 30.0f }, { satMix, 0.0f } }), 256);

    for (size_t i = 0; i < s.size(); ++i)
    {
        // The first eleven outputs are the zeros of an empty delay; from then on output i is input
        // i - 11, bit for bit, so the dry path may be neither filtered nor scaled.
        const size_t latency = SaturatorStage::latency;
        ASSERT_EQ (s.left[i], i < latency ? 0.0f : input.left[i - latency]) << i;
        ASSERT_EQ (s.right[i], i < latency ? 0.0f : input.right[i - latency]) << i;
    }
}

TEST (Saturator, tubeAtNoDriveScalesASmallToneWithoutDc)
{
    auto s = StereoSignal::same (fixtures::tone (rate, 1.0, 1000.0, 0.01f));
    SaturatorStage stage;
    stage.prepare (rate);
    runInBlocks (stage, s, slotWith (fxSaturator, { { satDrive, 0.0f } }), 512);

    // The second half holds 22050 samples, 500 whole cycles of 1 kHz. The tone's own mean over
    // them is zero, so what remains is the offset.
    const size_t from = s.size() / 2;
    // The difference of two levels in dB, turned back into a factor. The expected 0.946 is the
    // slope of the TUBE curve near zero, which a tone of amplitude 0.01 hardly leaves.
    const double gain = std::pow (10.0, (rmsDb (s.left, from, s.size()) - rmsDb (fixtures::tone (rate, 1.0, 1000.0, 0.01f), from, s.size())) / 20.0);
    EXPECT_NEAR (gain, 0.946, 0.005);
    double mean = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        mean += s.left[i];
    EXPECT_NEAR (mean / (double) (s.size() - from), 0.0, 1.0e-5);
}

TEST (Saturator, driveIsMadeUpBy042DbPerDb)
{
    // The same shaped values: 6 dB more drive on an input 6 dB quieter.
    const double driveGain = std::pow (10.0, 6.0 / 20.0);
    auto loud = StereoSignal::same (fixtures::tone (rate, 0.3, 440.0, 0.5f));
    auto quiet = loud;
    for (auto* channel : { &quiet.left, &quiet.right })
        for (auto& x : *channel)
            x = (float) (x / driveGain);

    SaturatorStage a, b;
    a.prepare (rate);
    b.prepare (rate);
    runInBlocks (a, loud, slotWith (fxSaturator, { { satDrive, 0.0f } }), 512);
    runInBlocks (b, quiet, slotWith (fxSaturator, { { satDrive, 6.0f } }), 512);
    // With equal values at the shaper, the make-up alone sets the two apart: 6 * -0.42 = -2.52 dB,
    // a factor of 10^-0.126 = 0.748. The first 4096 samples are left out as start-up.
    const double ratioDb = rmsDb (quiet.left, 4096, quiet.size()) - rmsDb (loud.left, 4096, loud.size());
    EXPECT_NEAR (std::pow (10.0, ratioDb / 20.0), 0.748, 0.002);
}

//==============================================================================
TEST (Compressor, staticCurve)
{
    struct Case
    {
        double level, threshold, ratio, knee, expected;
    };
    // Row one: -8 is 12 dB over the threshold, a quarter of that is 3, giving -17. Row three sits
    // at the threshold with a 6 dB knee: -0.75 * 3^2 / 12 = -0.5625. At -23 the squared term is 0,
    // so the knee joins the unchanged part without a step.
    const Case cases[] = {
        { -8.0, -20.0, 4.0, 0.0, -17.0 },     // hard knee above: threshold + excess / ratio
        { -30.0, -20.0, 4.0, 0.0, -30.0 },    // below: unchanged
        { -20.0, -20.0, 4.0, 6.0, -20.5625 }, // in the knee: L + (1/R - 1)(d + K/2)^2 / 2K
        { -23.0, -20.0, 4.0, 6.0, -23.0 },    // knee edge
        { -10.0, -20.0, 4.0, 6.0, -17.5 },    // above the knee
        { 0.0, -20.0, 1.0, 6.0, 0.0 },        // ratio 1 never compresses
    };
    for (const auto& c : cases)
        EXPECT_NEAR (compressorCurveDb (c.level, c.threshold, c.ratio, c.knee), c.expected, 1e-12)
            << c.level << " dB, knee " << c.knee;
}

TEST (Compressor, belowThresholdLeavesTheSignalAndMetersUntouched)
{
    auto s = StereoSignal::same (fixtures::tone (rate, 0.2, 1000.0, 0.01f));   // -40 dBFS
    const auto input = s;
    CompressorStage stage;
    stage.prepare (rate);
    runInBlocks (stage, s, slotWith (fxCompressor, {}), 512);
    // Exact equality asks for a gain of precisely 1 and no delay, unlike the saturator with its
    // eleven samples.
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
    EXPECT_EQ (stage.gainReductionDb, 0.0f);
    // The meter follows the peak: the RMS of this sine would read about -43.
    EXPECT_NEAR (stage.levelDb, -40.0f, 0.5f);
}

TEST (Compressor, squareWaveSettlesOnTheHardKneeCurve)
{
    // At -8 dBFS the wave is 12 dB over the threshold and 4:1 leaves 3 of them, so the output
    // belongs at -17, a gain of -9 dB. Peak and RMS of a square wave are equal, so rmsDb can
    // measure it directly.
    const float peak = (float) std::pow (10.0, -8.0 / 20.0);
    std::vector<float> square ((size_t) rate);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 22) % 2 == 0 ? peak : -peak;   // about 1 kHz
    auto s = StereoSignal::same (square);

    CompressorStage stage;
    stage.prepare (rate);
    runInBlocks (stage, s, slotWith (fxCompressor, { { compThresh, -20.0f }, { compRatio, 4.0f }, { compKnee, 0.0f }, { compScHpf, 20.0f } }), 512);
    // The gain settles at -9 dB. Even at 20 Hz the side-chain high-pass lets the detected level
    // ripple by about 0.3 dB within each cycle, and the faster attack leans the state about
    // 0.1 dB deeper.
    const size_t from = s.size() - s.size() / 4;
    const double averageGainDb = rmsDb (s.left, from, s.size()) - rmsDb (square, from, s.size());
    EXPECT_NEAR (averageGainDb, -9.0, 0.15);
    EXPECT_NEAR (stage.gainReductionDb, -9.0f, 0.15f);
    EXPECT_NEAR (stage.levelDb, -8.0f, 0.3f);
}

TEST (Compressor, sideChainHighPassSparesTheBass)
{
    // Returns the final gain reduction, a negative number of dB, for a tone of -6 dBFS. That is 24
    // dB over the threshold; at 8:1 the full reduction would be 21 dB. A 1 kHz tone passes the 400
    // Hz high-pass nearly whole, while 50 Hz lies three octaves below it and barely reaches the
    // detector.
    auto reductionFor = [] (double hz) {
        auto s = StereoSignal::same (fixtures::tone (rate, 0.5, hz, 0.5f));
        CompressorStage stage;
        stage.prepare (rate);
        runInBlocks (stage, s, slotWith (fxCompressor, { { compThresh, -30.0f }, { compRatio, 8.0f }, { compScHpf, 400.0f } }), 512);
        return stage.gainReductionDb;
    };
    const float bass = reductionFor (50.0), mid = reductionFor (1000.0);
    EXPECT_LT (mid, -15.0f);
    EXPECT_GT (bass, mid + 10.0f) << "the 50 Hz tone is reduced far less";
}

//==============================================================================
TEST (Filter, levelsAtTypicalPoints)
{
    struct Case
    {
        int type;
        float cutoff, reso;
        double hz, lowestDb, highestDb;
    };
    // The windows follow from the slopes: 8 kHz is three octaves above the cutoff, nominally 72 dB
    // down for LP 24, and 100 Hz is a decade below it, 40 dB down for HP 12. The -300 of the notch
    // is the floor of rmsDb, so in effect its depth has no lower bound.
    const Case cases[] = {
        { 0, 1000, 20, 1000, -0.5, 0.5 },      // LP 12 at its cutoff (Q about 1)
        { 4, 1000, 0, 1000, -0.1, 0.1 },       // BAND: unity at the centre for every RESO
        { 4, 1000, 50, 1000, -0.1, 0.1 },
        { 4, 1000, 100, 1000, -0.1, 0.1 },
        { 1, 1000, 20, 8000, -95.0, -65.0 },   // LP 24: about 24 dB per octave
        { 2, 1000, 20, 100, -41.0, -39.0 },    // HP 12: 12 dB per octave
        { 3, 1000, 20, 8000, -0.2, 0.2 },      // HP 24 passes the top
        { 5, 1000, 20, 1000, -300.0, -30.0 },  // NOTCH: deep at the centre
    };
    for (const auto& c : cases)
    {
        auto s = StereoSignal::same (fixtures::tone (rate, 0.5, c.hz));
        FilterStage stage;
        stage.prepare (rate);
        runInBlocks (stage, s, slotWith (fxFilter, { { filtType, (float) c.type }, { filtCutoff, c.cutoff }, { filtReso, c.reso } }), 512);
        // The input was overwritten, so it is generated again to get the level change over the
        // second half.
        const double level = rmsDb (s.left, s.size() / 2, s.size()) - rmsDb (fixtures::tone (rate, 0.5, c.hz), s.size() / 2, s.size());
        EXPECT_GE (level, c.lowestDb) << "type " << c.type << " RESO " << c.reso << " at " << c.hz << " Hz";
        EXPECT_LE (level, c.highestDb) << "type " << c.type << " RESO " << c.reso << " at " << c.hz << " Hz";
    }
}

TEST (Filter, cutoffGlidesWithAFourMillisecondTimeConstantAndStaysBelowNyquist)
{
    FilterStage stage;
    stage.prepare (rate);
    std::vector<float> l (4096), r (4096);
    stage.process (l.data(), r.data(), 64, slotWith (fxFilter, { { filtCutoff, 1000.0f } }));
    EXPECT_DOUBLE_EQ (stage.currentCutoff(), 1000.0) << "a reset stage starts at its target";

    // 176.4 is rounded to 176 samples. One time constant covers 1 - 1/e of the way, about 1632 Hz;
    // the tolerance of 2 Hz takes in the rounding.
    const int fourMs = (int) std::lround (0.004 * rate);
    stage.process (l.data(), r.data(), fourMs, slotWith (fxFilter, { { filtCutoff, 2000.0f } }));
    EXPECT_NEAR (stage.currentCutoff(), 1000.0 + 1000.0 * (1.0 - std::exp (-1.0)), 2.0);

    // 19845 is 0.45 * 44100, the limit that replaces the requested 20000. 4096 samples are about
    // 23 time constants, so what is left of the glide is far below the tolerance.
    stage.process (l.data(), r.data(), 4096, slotWith (fxFilter, { { filtCutoff, 20000.0f } }));
    EXPECT_NEAR (stage.currentCutoff(), 19845.0, 0.01);
}

TEST (Filter, noDriveKeepsThePathLinear)
{
    // Doubling the input doubles every output exactly only when no clipper is in the path.
    const auto input = stereoNoise (2048, 0.3f);
    // Doubling changes only the exponent of a float, so a linear path rounds the same way in both
    // runs and the outputs can be compared with ==.
    auto doubled = input;
    for (auto* channel : { &doubled.left, &doubled.right })
        for (auto& x : *channel)
            x *= 2.0f;

    for (float driveDb : { 0.0f, 6.0f })
    {
        auto a = input, b = doubled;
        // Two filters, because each signal needs a state of its own.
        FilterStage fa, fb;
        fa.prepare (rate);
        fb.prepare (rate);
        const auto slot = slotWith (fxFilter, { { filtReso, 60.0f }, { filtDrive, driveDb }, { filtMix, 70.0f } });
        runInBlocks (fa, a, slot, 512);
        runInBlocks (fb, b, slot, 512);
        size_t exact = 0;
        for (size_t i = 0; i < a.size(); ++i)
            exact += b.left[i] == 2.0f * a.left[i] ? 1u : 0u;
        if (driveDb == 0.0f)
            EXPECT_EQ (exact, a.size());
        else
            EXPECT_LT (exact, a.size() / 2) << "the driven path clips";
    }
}
