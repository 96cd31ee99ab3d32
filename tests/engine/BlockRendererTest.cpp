/*
 * Renders blocks through a test processor and compares the output with values worked out by hand.
 * The samples are chosen so that the output explains itself: a constant level shows gain, a ramp
 * or a sine and cosine pair shows the read position. A RenderRun owns the timeline: its head holds
 * tempo, beat position and play state, and its left and right buffers collect what was rendered.
 * Calls between two runs therefore take effect at the sample reached so far, so their order is
 * part of what is tested. Switches of content are checked against two ramps, a 192-sample mute and
 * a 128-sample crossfade.
 */
#include "RenderHarness.h"
#include "ToneFixtures.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// At 120 BPM this rate gives whole numbers: 24000 samples a beat, 6000 a sixteenth step and 96000
// a bar. The expected positions below rest on that.
constexpr double rate48 = 48000.0;

// A one-shot of `frames` samples at `level` on a lane, SEQ on with the given steps.
void sequenceOneShot (RenderTestProcessor& p, int lane, const std::vector<int>& steps, float level = 1.0f,
                      int frames = 100, double rate = rate48)
{
    p.installPreparedSampleForTesting (lane, makeDc (frames, level, rate));
    p.changeLane (lane, [&] (LaneState& l) {
        // Full volume makes the output equal the sample's level, so tests can compare with `level`
        // directly.
        l.volume = 1.0f;
        // Clearing first leaves only the given steps, whatever pattern the lane had before.
        l.steps.fill (0);
        for (int s : steps)
            l.steps[(size_t) s] = 1;
    });
    p.setSequencer (lane, true);
}

std::vector<int> everyStep()
{
    std::vector<int> steps;
    for (int s = 0; s < maxSteps; ++s)
        steps.push_back (s);
    return steps;
}

// A one-bar loop whose two channels are a sine and a cosine over the loop: the output tells the
// read position at every sample, and there is no jump at the loop point.
VantrelAudioProcessor::PreparedSample phaseLoop (int frames)
{
    return makeSample (frames, 2, rate48, true, [frames] (int c, int i) {
        // Dividing by frames, not frames - 1, makes the frame after the last one equal frame 0,
        // which is what keeps the loop point smooth. A sine alone takes most values twice per
        // turn; the cosine settles which half is being read.
        const double phase = 2.0 * juce::MathConstants<double>::pi * i / frames;
        return (float) (c == 0 ? std::sin (phase) : std::cos (phase));
    });
}

/** A regeneration's switch on lane 8: its one-bar DC loop has played for 1000 samples when a test
    starts to request or deliver new content, which switches in at the given quantise. */
class DcLoopSwitch : public ::testing::Test
{
protected:
    // Sets the quantise before any content arrives, then leaves the timeline at sample 1000. That
    // is inside the first sixteenth, beat and bar, so each quantise still has its first sync point
    // ahead, while quantise 3 switches at sample 1000 itself.
    void playDcLoop (int quantize, float level = 0.5f, int blockSize = 100)
    {
        p.grooveSettings.setGenerateQuantize (quantize);
        installDcLoop (p, 8, level);
        run.samples (1000, blockSize);
    }

    // Must stay declared before `run`, which takes a reference to it: members are built in this
    // order and destroyed in reverse.
    RenderTestProcessor p;
    RenderRun run { p, rate48, 512 };
};
} // namespace

TEST (BlockRenderer, oneShotsOnEveryStepStartEvery6000SamplesAt120Bpm)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    sequenceOneShot (p, 0, everyStep());
    // 96000 samples are 16 steps of 6000. As 6000 is not a multiple of 512, the hits start at
    // changing offsets inside the blocks.
    run.samples (96000, 512);

    const auto onsets = run.onsets();
    ASSERT_EQ (onsets.size(), 16u);
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        EXPECT_EQ (onsets[k], (int) k * 6000);
        EXPECT_FLOAT_EQ (run.left[(size_t) onsets[k]], 1.0f);
    }
}

TEST (BlockRenderer, fullSwingPlaysOddStepsLaterAndVelocity127PlaysAt1Point2)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    sequenceOneShot (p, 0, everyStep());
    p.changeLane (0, [] (LaneState& l) { l.stepVel.fill (127); });
    p.grooveSettings.setSwing (1.0f);
    run.samples (48000, 333);

    const auto onsets = run.onsets();
    ASSERT_EQ (onsets.size(), 8u);
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        // Full swing moves odd steps by 2880 samples, 0.48 of a step, while even steps stay on the
        // grid. Step 3 is expected at 18000 + 2880 = 20880.
        EXPECT_EQ (onsets[k], (int) k * 6000 + (k % 2 == 1 ? 2880 : 0)) << "step " << k;
        EXPECT_FLOAT_EQ (run.left[(size_t) onsets[k]], 1.2f);
    }
}

TEST (BlockRenderer, microDelaysHoldHitsBackAndOneReachingZeroAtABlockEndStillFires)
{
    {
        RenderTestProcessor p;
        RenderRun run (p, 44100.0, 512);
        sequenceOneShot (p, 0, { 0, 4 }, 1.0f, 100, 44100.0);
        p.changeLane (0, [] (LaneState& l) { l.stepDelay.fill (60); });
        run.samples (44100, 512);
        // A delay of 10 is 500 samples at 48 kHz, so 60 is 3000 there and 3000 x 44100 / 48000 =
        // 2756.25 here, which lands on 2756. Step 4 is half a second in, at 22050, and is held
        // back by the same amount.
        EXPECT_EQ (run.onsets(), (std::vector<int> { 2756, 22050 + 2756 }));
    }
    {
        // delay 10 at 120 BPM, 48 kHz is exactly 500 samples: one whole block.
        RenderTestProcessor p;
        RenderRun run (p, rate48, 500);
        sequenceOneShot (p, 0, { 0 });
        p.changeLane (0, [] (LaneState& l) { l.stepDelay.fill (10); });
        // The hit is due at sample 500, the first of the second block. Its countdown reaches zero
        // just as the first block ends, so a check made only inside a block could lose it or fire
        // it late.
        run.samples (3000, 500);
        EXPECT_EQ (run.onsets(), (std::vector<int> { 500 }));
    }
}

TEST (BlockRenderer, loopsFollowTheHostBeatAcrossBlockSizesTempoChangesAndJumps)
{
    constexpr int frames = 96000;   // one bar at 120 BPM, 48 kHz
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installSample (p, 8, phaseLoop (frames));

    // A negative jumpTo means no jump: the position runs on from the previous entry, so tempo
    // changes happen in the middle of a bar.
    struct Step { int blockSize; int blocks; double bpm; double jumpTo; };
    const Step script[] = {
        { 1, 3000, 120.0, -1.0 }, { 7, 500, 120.0, -1.0 }, { 4096, 6, 120.0, -1.0 }, { 64, 100, 90.0, -1.0 },
        { 10000, 3, 174.0, -1.0 },   // longer than prepared: rendered in pieces
        { 511, 20, 140.0, 37.3 },    { 3, 1000, 140.0, 2.999 }, { 512, 30, 60.0, -1.0 },
    };

    double worst = 0.0;
    for (const auto& step : script)
    {
        run.head.bpm = step.bpm;
        if (step.jumpTo >= 0.0)
            run.head.ppqPosition = step.jumpTo;
        for (int b = 0; b < step.blocks; ++b)
        {
            // The position is read before rendering because the head moves on with the block. bps
            // is beats per sample, for example 120 / (60 x 48000) = 1/24000.
            const double start = run.head.ppqPosition, bps = step.bpm / (60.0 * rate48);
            const size_t first = run.left.size();
            run.block (step.blockSize);
            for (int i = 0; i < step.blockSize; ++i)
            {
                // one-bar loop, 32 steps: it repeats every 4 beats of the host
                const double beat = start + i * bps;
                // Beat 37.3 lies 1.3 beats after the bar line at 36, so the loop is expected at
                // 1.3 / 4 = 0.325 of its length.
                const double fraction = (beat - 4.0 * std::floor (beat / 4.0)) / 4.0;
                const double phase = 2.0 * juce::MathConstants<double>::pi * fraction;
                worst = std::max (worst, std::abs (run.left[first + (size_t) i] - std::sin (phase)));
                worst = std::max (worst, std::abs (run.right[first + (size_t) i] - std::cos (phase)));
            }
        }
    }
    // One frame of this loop is 2 pi / 96000, about 6.5e-5 of phase, so the limit leaves room for
    // about one and a half frames of position error at the steepest point of the wave.
    EXPECT_LT (worst, 1.0e-4);
}

TEST (BlockRenderer, stoppedTransportGivesExactZeros)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installSample (p, 8, phaseLoop (96000));
    sequenceOneShot (p, 0, everyStep());
    p.installPreparedSampleForTesting (3, makeDc (48000, 0.7f));
    p.changeLane (3, [] (LaneState& l) { l.repeatEnabled = true; });

    run.samples (5000, 512);
    // Proves that the lanes were sounding before the stop; without it a renderer that is silent
    // throughout would pass.
    ASSERT_NE (run.left.back(), 0.0f);

    run.head.playing = false;
    // Drops the sound from before the stop, so the loop below sees only samples rendered while
    // stopped. It compares with exactly zero, so even a very quiet tail would fail.
    run.left.clear();
    run.right.clear();
    run.samples (20000, 512);
    for (size_t i = 0; i < run.left.size(); ++i)
        ASSERT_TRUE (run.left[i] == 0.0f && run.right[i] == 0.0f) << "sample " << i;
}

TEST (BlockRenderer, newContentSwitchesAtTheSyncPointWithAnExactLinearCrossfade)
{
    struct Case { int quantize; int expectedSwitch; };
    // Content arrives at sample 1000 and waits for the next sync point: quantise 2 is the bar, 1
    // the beat, 0 the sixteenth, and 3 does not wait.
    for (const auto c : { Case { 2, 96000 }, Case { 1, 24000 }, Case { 0, 6000 }, Case { 3, 1000 } })
    {
        RenderTestProcessor p;
        RenderRun run (p, rate48, 512);
        p.grooveSettings.setGenerateQuantize (c.quantize);
        installDcLoop (p, 8, 0.5f);

        run.samples (1000, 100);
        p.deliverContent (8, dcLoop (0.25f).buffer, true);
        run.samples (100000 - 1000, 100);

        for (int i = 0; i < 100000; ++i)
        {
            float expected = i < c.expectedSwitch ? 0.5f : 0.25f;
            if (const int k = i - c.expectedSwitch; k >= 0 && k < 128)
            {
                // The old side's weight runs from 1 at k = 0 down to 1/128 at k = 127. The first
                // sample of the fade is thus still the old level, and halfway, at k = 64, the
                // output is 0.25 + 0.125 = 0.375.
                const float t = (128.0f - k) / 128.0f;
                expected = 0.5f * t + 0.25f * (1.0f - t);
            }
            ASSERT_NEAR (run.left[(size_t) i], expected, 1.0e-6f) << "quantize " << c.quantize << " sample " << i;
        }
    }
}

TEST_F (DcLoopSwitch, regeneratedLaneFadesOutIn192SamplesAndStaysSilentUntilItsSwitch)
{
    playDcLoop (2);
    // The argument is a bit mask of lanes, so this asks for lane 8 only. The mute starts with the
    // next rendered sample, without waiting for the quantise.
    p.requestLanes (1u << 8);
    run.samples (29000, 100);
    // The worker finishes mid-bar: the old content must not come back before the bar line.
    p.deliverContent (8, dcLoop (0.25f).buffer, true);
    // Completion follows the delivery with no block rendered in between. The lane must then stay
    // muted for its pending switch; completion with nothing delivered brings the old content back,
    // as the next test shows.
    p.completeRequests();
    run.samples (100000 - 30000, 100);

    // The mute already acts on its first sample, which plays at 191/192 of the level, and the last
    // one, k = 191, is exactly zero.
    for (int k = 0; k < 192; ++k)
        ASSERT_NEAR (run.left[(size_t) (1000 + k)], 0.5f * (1.0f - (k + 1) / 192.0f), 1.0e-5f) << k;
    for (int i = 1000 + 192; i < 96000; ++i)
        ASSERT_EQ (run.left[(size_t) i], 0.0f) << "sample " << i;
    // The old side is muted by now, so the crossfade adds nothing from it and reduces to a plain
    // rise of the new level, starting from zero at k = 0.
    for (int k = 0; k < 128; ++k)
        ASSERT_NEAR (run.left[(size_t) (96000 + k)], 0.25f * k / 128.0f, 1.0e-6f) << k;
    EXPECT_FLOAT_EQ (run.left.back(), 0.25f);
}

TEST_F (DcLoopSwitch, requestEndingWithoutNewContentRampsTheLaneBackUp)
{
    playDcLoop (3);
    p.requestLanes (1u << 8);
    run.samples (4000, 100);
    p.completeRequests();
    run.samples (1000, 100);

    // The last sample before the completion shows that the lane was fully muted, so the rise below
    // starts from zero. It mirrors the mute: 1/192 of the level first, the full level at k = 191.
    EXPECT_EQ (run.left[4999], 0.0f);
    for (int k = 0; k < 192; ++k)
        ASSERT_NEAR (run.left[(size_t) (5000 + k)], 0.5f * std::min (1.0f, (k + 1) / 192.0f), 1.0e-5f) << k;
    EXPECT_FLOAT_EQ (run.left.back(), 0.5f);
}

TEST (BlockRenderer, requestSerialsWrapWithoutLeavingLanesSilent)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installDcLoop (p, 8, 0.5f);
    // Starts at the largest 32-bit value so that the next request overflows. Comparing serials by
    // size would rank 0 below it, and the lane might then never mute or never return. The checks
    // below cover both directions, with 1000 samples each for a 192-sample ramp.
    p.generationProtocol.restartSerialsAt (0xFFFFFFFFu);
    run.samples (1000, 100);
    ASSERT_FLOAT_EQ (run.left.back(), 0.5f);

    p.requestLanes (1u << 8);   // the serial wraps to 0
    run.samples (1000, 100);
    EXPECT_EQ (run.left.back(), 0.0f);
    p.completeRequests();
    run.samples (1000, 100);
    EXPECT_FLOAT_EQ (run.left.back(), 0.5f);
}

TEST (BlockRenderer, crossfadeAlwaysFinishesAndNeverSoundsANewSideThatIsNotPlaying)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    p.grooveSettings.setGenerateQuantize (1);
    installDcLoop (p, 3, 0.5f);
    run.samples (1000, 100);

    // New content: a one-shot with SEQ on and no step set, so it must stay silent.
    p.changeLane (3, [] (LaneState& l) {
        l.sequencerEnabled = true;
        l.steps.fill (0);
    });
    // The new side has nothing to play, yet the switch at the beat, sample 24000, must still run.
    // The old level falls over 128 samples to exact silence, and the 0.9 of the new sample must
    // not be heard at any point.
    p.deliverContent (3, makeDc (48000, 0.9f).buffer, false);
    run.samples (60000, 100);

    for (int k = 0; k < 128; ++k)
        ASSERT_NEAR (run.left[(size_t) (24000 + k)], 0.5f * (128.0f - k) / 128.0f, 1.0e-6f) << k;
    for (size_t i = 24000 + 128; i < run.left.size(); ++i)
        ASSERT_EQ (run.left[i], 0.0f) << "sample " << i;
}

TEST (BlockRenderer, randomBlocksRatesAndTempiStayFinite)
{
    // The fixed seed makes a failure repeatable. Calls to random share one sequence, which also
    // runs on from one rate to the next, so an added or removed call changes all the cases after
    // it.
    juce::Random random (20240611);
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        RenderTestProcessor p;
        RenderRun run (p, rate, 1024);
        installSample (p, 8, phaseLoop (70000));
        installSample (p, 5, makeSample (30000, 1, 44100.0, true, [] (int, int i) { return (float) std::sin (i * 0.01); }));
        sequenceOneShot (p, 0, everyStep(), 0.8f, 3000, 44100.0);
        sequenceOneShot (p, 2, { 1, 3, 6, 11 }, 0.4f, 500, 96000.0);
        p.changeLane (0, [] (LaneState& l) { l.semitones = 7; l.fadeOut = 0.5f; l.trimStart = 0.1f; l.trimEnd = 0.9f; });
        p.changeLane (2, [] (LaneState& l) { l.stepDelay.fill (200); l.pan = -0.7f; l.autoTranspose = -11.0; });
        p.changeLane (5, [] (LaneState& l) { l.repeatEnabled = true; l.repeatCycleBeats = 3; l.fadeIn = 0.2f; });
        // Ten frames at 8 kHz last 1.25 ms, far less than the one-beat repeat cycle, which tests a
        // sample that ends almost as soon as it starts.
        p.installPreparedSampleForTesting (4, makeDc (10, 1.0f, 8000.0));
        p.changeLane (4, [] (LaneState& l) { l.repeatEnabled = true; l.repeatCycleBeats = 1; });

        for (int b = 0; b < 300; ++b)
        {
            p.grooveSettings.setSwing (random.nextFloat());
            p.grooveSettings.setGenerateQuantize (random.nextInt (4));
            if (random.nextInt (10) == 0)
                run.head.bpm = 20.0 + random.nextDouble() * 400.0;
            // Positions run from -10 up to 90 beats. Negative ones matter because hosts can report
            // them during a count-in, where a plain remainder would give a negative loop position.
            if (random.nextInt (20) == 0)
                run.head.ppqPosition = random.nextDouble() * 100.0 - 10.0;
            if (random.nextInt (40) == 0)
                run.head.playing = ! run.head.playing;
            if (random.nextInt (30) == 0)
                p.requestLanes (1u << random.nextInt (laneCount));
            if (random.nextInt (30) == 0)
            {
                p.deliverContent (8, dcLoop (0.3f, 1000 + random.nextInt (50000)).buffer, true, rate);
                p.completeRequests();
            }
            // Half of the blocks have up to 2048 samples and the others up to 12000, so many are
            // longer than the 1024 given to the run.
            run.block (random.nextBool() ? 1 + random.nextInt (2048) : 1 + random.nextInt (12000));
        }

        for (size_t i = 0; i < run.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (run.left[i]) && std::isfinite (run.right[i])) << rate << " sample " << i;
    }
}

TEST (BlockRenderer, processBlockAllocatesNothingAfterPrepare)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installSample (p, 8, phaseLoop (96000));
    installSample (p, 6, phaseLoop (50000));
    sequenceOneShot (p, 0, everyStep(), 0.5f, 4000);
    sequenceOneShot (p, 2, { 2, 6, 10 }, 0.5f, 900);
    p.changeLane (2, [] (LaneState& l) { l.stepDelay.fill (30); });
    p.grooveSettings.setSwing (0.6f);
    p.grooveSettings.setGenerateQuantize (0);
    for (int m = 0; m < laneCount; ++m)
        p.changeLane (m, enableEveryToneStage);

    juce::AudioBuffer<float> block (2, 512), large (2, 20000);
    juce::MidiBuffer midi;
    // Calls processBlock directly, since the harness collects its output in growing vectors and
    // that growth would be counted. The head must therefore be advanced by hand, or every block
    // would render the same beat.
    auto renderCounted = [&] (juce::AudioBuffer<float>& buffer) {
        const ScopedAllocationCounter counter;
        p.processBlock (buffer, midi);
        run.head.advance (buffer.getNumSamples());
        return counter.allocations();
    };

    size_t allocations = 0;
    for (int b = 0; b < 50; ++b)
        allocations += renderCounted (block);

    // A regeneration with its fade, switch and crossfade, a long block, a stop and a restart.
    p.requestLanes (1u << 8);
    allocations += renderCounted (block);
    p.deliverContent (8, dcLoop (0.25f).buffer, true);
    p.completeRequests();
    // Thirty blocks are 15360 samples, more than two sixteenths of 6000, so the switch at quantise
    // 0 and its whole crossfade fall inside the counted blocks.
    for (int b = 0; b < 30; ++b)
        allocations += renderCounted (block);
    allocations += renderCounted (large);
    run.head.playing = false;
    allocations += renderCounted (block);
    run.head.playing = true;
    allocations += renderCounted (block);

    EXPECT_EQ (allocations, 0u);
}

TEST_F (DcLoopSwitch, contentArrivingTwiceWithinACrossfadeNeverStepsFurtherThanTheFade)
{
    playDcLoop (3, 1.0f, 64);
    p.deliverContent (8, dcLoop (0.0f).buffer, true);
    // Only half of the first 128-sample crossfade, from 1.0 to 0.0, is done when the second
    // content arrives, so the output stands near 0.5. A new fade starting from either pure side
    // would jump by about half.
    run.block (64);
    p.deliverContent (8, dcLoop (0.5f).buffer, true);
    run.samples (20000, 64);

    float worstStep = 0.0f;
    for (size_t i = 1; i < run.left.size(); ++i)
        worstStep = std::max (worstStep, std::abs (run.left[i] - run.left[i - 1]));
    // A fade from 1.0 to 0.0 over 128 samples moves by 1/128 per sample, the steepest slope that
    // is allowed here; the rest is for rounding.
    EXPECT_LE (worstStep, 1.0f / 128.0f + 1.0e-6f);
    EXPECT_FLOAT_EQ (run.left.back(), 0.5f);
}

namespace
{
// A loop or one-shot whose value tells the frame it was read at: frame i holds i / frames.
VantrelAudioProcessor::PreparedSample rampSample (int frames, bool isLoop, double rate = rate48)
{
    return makeSample (frames, 2, rate, isLoop, [frames] (int, int i) { return (float) i / (float) frames; });
}
} // namespace

TEST (BlockRenderer, crossfadeReadsTheOldSideWhereItWouldHavePlayedOn)
{
    // The old side of a switch keeps its own read position: beat-locked for a loop, advancing at
    // its own speed for a one-shot.
    struct Case { bool oldIsLoop; int semitones; double oldSpeed; };
    // Twelve semitones double the speed of a one-shot but leave a loop's position alone, since the
    // beat sets it.
    for (const auto c : { Case { true, 0, 1.0 }, Case { true, 12, 1.0 }, Case { false, 0, 1.0 }, Case { false, 12, 2.0 } })
    {
        constexpr int frames = 96000, switchAt = 1000;
        RenderTestProcessor p;
        RenderRun run (p, rate48, 512);
        p.grooveSettings.setGenerateQuantize (3);
        installSample (p, 3, rampSample (frames, c.oldIsLoop));
        p.changeLane (3, [&] (LaneState& l) { l.semitones = c.semitones; });

        run.samples (switchAt, 100);
        p.deliverContent (3, dcLoop (0.25f).buffer, true);
        run.samples (1000, 100);

        for (int k = 0; k < 128; ++k)
        {
            const float t = (128.0f - k) / 128.0f;
            // The one-shot at +12 has reached frame 2000 when the switch comes. At k = 64 it reads
            // frame 2128, worth about 0.0222, so the mix is 0.0111 + 0.125 = 0.1361.
            const double oldFrame = (switchAt + k) * c.oldSpeed;
            const float expected = (float) (oldFrame / frames) * t + 0.25f * (1.0f - t);
            ASSERT_NEAR (run.left[(size_t) (switchAt + k)], expected, 1.0e-5f)
                << "loop " << c.oldIsLoop << " semitones " << c.semitones << " sample " << k;
        }
    }
}

TEST (BlockRenderer, oneShotsPlayAtTheirRateAndPitch)
{
    struct Case { double sampleRate; int semitones; double autoTranspose; double speed; };
    // The speed is sampleRate / 48000 x 2^((semitones + autoTranspose) / 12). In the last case 3
    // and -1.5 add up to 1.5 semitones.
    const Case cases[] = {
        { 48000.0, 0, 0.0, 1.0 },  { 24000.0, 0, 0.0, 0.5 },  { 96000.0, 0, 0.0, 2.0 },
        { 48000.0, 12, 0.0, 2.0 }, { 48000.0, -12, 0.0, 0.5 }, { 48000.0, 7, 0.0, std::pow (2.0, 7.0 / 12.0) },
        { 44100.0, 3, -1.5, 44100.0 / 48000.0 * std::pow (2.0, 1.5 / 12.0) },
    };
    for (const auto& c : cases)
    {
        // Long enough for the fastest case: at speed 2 the last probe reads frame 39998.
        constexpr int frames = 200000;
        RenderTestProcessor p;
        RenderRun run (p, rate48, 512);
        installSample (p, 3, rampSample (frames, false, c.sampleRate));
        p.changeLane (3, [&] (LaneState& l) {
            l.semitones = c.semitones;
            l.autoTranspose = c.autoTranspose;
        });
        run.samples (20000, 512);

        // Multiplying by frames turns the output back into a frame number. The tolerance is 0.01
        // frame up to frame 10000 and then grows with the position, because a float holds larger
        // values less finely.
        for (const int j : { 1, 1000, 9999, 19999 })
            EXPECT_NEAR (run.left[(size_t) j] * frames, j * c.speed, 1.0e-2 * std::max (1.0, j * c.speed * 1.0e-4))
                << "rate " << c.sampleRate << " semitones " << c.semitones << " sample " << j;
    }
}

TEST (BlockRenderer, fadesShapeTheTrimmedRegionOfAOneShot)
{
    // A DC one-shot of 10001 frames: with no trim the fade position is frame / 10000.
    struct Probe { int frame; float gain; };
    struct Case { float fadeIn, fadeOut, trimStart; std::vector<Probe> probes; };
    // Fades are fractions of the trimmed region. Frame 9500 with a fade-out of 0.1 is at 0.95, so
    // its gain is 0.05 / 0.1 = 0.5. With a trim of 0.5, frame 5500 is 500 / 5000 = 0.1 into the
    // region, half of a 0.2 fade-in.
    const Case cases[] = {
        { 0.25f, 0.0f, 0.0f, { { 0, 0.0f }, { 1250, 0.5f }, { 2500, 1.0f }, { 9999, 1.0f } } },
        { 0.0f, 0.1f, 0.0f, { { 0, 1.0f }, { 9000, 1.0f }, { 9500, 0.5f }, { 10000, 0.0f } } },
        { 0.5f, 0.5f, 0.0f, { { 2500, 0.5f }, { 5000, 1.0f }, { 7500, 0.5f } } },
        { 0.2f, 0.3f, 0.0f, { { 1000, 0.5f }, { 8500, 0.5f } } },
        { 0.2f, 0.0f, 0.5f, { { 5000, 0.0f }, { 5500, 0.5f }, { 6000, 1.0f } } },   // region 5000..10001
    };
    for (const auto& c : cases)
    {
        RenderTestProcessor p;
        RenderRun run (p, rate48, 512);
        installSample (p, 3, makeDc (10001, 1.0f));
        p.changeLane (3, [&] (LaneState& l) {
            l.fadeIn = c.fadeIn;
            l.fadeOut = c.fadeOut;
            l.trimStart = c.trimStart;
        });
        run.samples (12000, 512);

        // Playback begins at the trimmed start, so frame 5500 comes out at sample 500. The cast
        // rounds 5000.5 down to 5000.
        const int lo = (int) (10001 * c.trimStart);
        for (const auto& probe : c.probes)
            EXPECT_NEAR (run.left[(size_t) (probe.frame - lo)], probe.gain, 1.0e-3f)
                << "fade in " << c.fadeIn << " out " << c.fadeOut << " trim " << c.trimStart << " frame " << probe.frame;
    }
}

TEST (BlockRenderer, aLoopWithAJumpAtItsSeamIsFadedInTheLastSamplesBeforeIt)
{
    // One bar at 120 BPM, 48 kHz is 96000 output samples, so output sample j reads frame
    // j x frames / 96000. A seam jump above 0.015 fades the last min(0.5 % of the loop, 32) frames.
    struct Case { int frames; float jump; int fadeFrames; };
    for (const auto c : { Case { 96000, 1.0f, 32 }, Case { 4000, 1.0f, 20 }, Case { 96000, 0.01f, 0 }, Case { 96000, 0.0f, 0 } })
    {
        RenderTestProcessor p;
        RenderRun run (p, rate48, 512);
        installSample (p, 8, makeSample (c.frames, 2, rate48, true, [c] (int, int i) {
            return 0.5f + c.jump * (float) i / (float) c.frames;
        }));
        run.samples (96000, 512);

        // Must divide evenly, so that each probed output sample falls exactly on a frame and no
        // interpolation enters: 4000 frames give 24 samples a frame.
        const int outputPerFrame = 96000 / c.frames;
        for (int m = 1; m <= 40; ++m)
        {
            const int frame = c.frames - m;
            const float value = 0.5f + c.jump * (float) frame / (float) c.frames;
            // The gain is m / fadeFrames, so the last of 32 frames plays at 1/32. With fadeFrames
            // 0 the condition is never true, which also avoids a division by zero. Going up to m =
            // 40 checks that frames before the fade are untouched.
            const float gain = m < c.fadeFrames ? (float) m / (float) c.fadeFrames : 1.0f;
            ASSERT_NEAR (run.left[(size_t) (frame * outputPerFrame)], value * gain, 1.0e-4f)
                << c.frames << " frames, jump " << c.jump << ", " << m << " before the seam";
        }
    }
}

TEST_F (DcLoopSwitch, aHostStopDropsAPendingSwitchSoTheNewContentPlaysAtOnce)
{
    playDcLoop (2);
    p.deliverContent (8, dcLoop (0.25f).buffer, true);
    run.samples (1000, 100);
    ASSERT_FLOAT_EQ (run.left.back(), 0.5f) << "the old content plays until the bar line";

    run.head.playing = false;
    run.samples (1000, 100);
    run.head.playing = true;
    run.head.ppqPosition = 6.3;   // mid-bar: a kept switch would wait for beat 8
    const size_t restart = run.left.size();
    run.samples (1000, 100);
    // The very first sample must be the new level: a crossfade would still start at 0.5. Beat 8 is
    // 1.7 beats or 40800 samples away, so a switch that was kept could not happen within these
    // 1000 samples.
    EXPECT_FLOAT_EQ (run.left[restart], 0.25f);
    EXPECT_FLOAT_EQ (run.left.back(), 0.25f);
}
