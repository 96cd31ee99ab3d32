#include "RenderHarness.h"
#include "engine/SidechainPump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate48 = 48000.0;
constexpr int beat120 = 24000;   // samples per beat at 120 BPM, 48 kHz

/** A curve of beats since a trigger at sample 0. */
std::vector<float> curveFromTriggerAt0 (int n, int samplesPerBeat)
{
    std::vector<float> c ((size_t) n);
    for (int i = 0; i < n; ++i)
        c[(size_t) i] = (float) i / (float) samplesPerBeat;
    return c;
}

/** One block's worth of voice results for the curve builder. */
struct CurveBlock
{
    EngineSnapshot snapshot;
    BlockVoiceResult voices;
    juce::AudioBuffer<float> work { 2 * laneCount, 48000 };

    CurveBlock()
    {
        work.clear();
        voices.length = work.getNumSamples();
        voices.bps = 120.0 / (rate48 * 60.0);
        voices.startBeat = 0.0;
    }

    void pumpFrom (int lane, int source) { snapshot.lanes[(size_t) lane].pump = PumpSettings { true, 0.6f, 0.5f, 0, source }; }
};

/** Sample offsets where a curve restarts at 0. */
std::vector<int> triggersIn (const float* curve, int n)
{
    std::vector<int> at;
    for (int i = 0; i < n; ++i)
        if (curve[i] == 0.0f)
            at.push_back (i);
    return at;
}
} // namespace

TEST (SidechainPump, shapeZeroDucksToTheDepthAndRecoversWithinHalfABeat)
{
    const int n = beat120;
    const auto curve = curveFromTriggerAt0 (n, beat120);
    std::vector<float> left ((size_t) n, 1.0f), right ((size_t) n, 1.0f);
    float gain = 1.0f;
    processLanePump (&gain, left.data(), right.data(), curve.data(), n, PumpSettings { true, 0.6f, 0.5f, 0, -1 }, rate48);

    // The target starts at 0.4 and is already rising again; 6 ms after the trigger the gain has
    // caught up with it.
    const double f6 = 0.006 / 0.25;
    EXPECT_NEAR (left[(size_t) (0.006 * rate48)], 1.0 - 0.6 * (1.0 - f6) * (1.0 - f6), 0.005);
    EXPECT_NEAR (left[(size_t) (beat120 / 4)], 0.85f, 0.02f);     // a quarter beat: 1 - 0.25 x 0.6
    for (size_t i = (size_t) (beat120 / 2 + 0.015 * rate48); i < left.size(); ++i)
        ASSERT_NEAR (left[i], 1.0f, 0.02f) << i;
    EXPECT_EQ (left, right);
    EXPECT_NEAR (gain, 1.0f, 1.0e-6f);

    // No curve means no trigger: the gain rests at 1.
    std::vector<float> held ((size_t) 4800, 1.0f);
    gain = 0.3f;
    processLanePump (&gain, held.data(), nullptr, nullptr, 4800, PumpSettings { true, 0.6f, 0.5f, 0, -1 }, rate48);
    EXPECT_NEAR (held.back(), 1.0f, 1.0e-4f);
}

TEST (SidechainPump, shapesDuckByTheirCurves)
{
    struct Case { int shape; double atQuarter; double atThreeQuarters; };
    for (const auto& c : { Case { 0, 0.5625, 0.0625 }, Case { 1, 0.75, 0.25 },
                           Case { 2, 0.8535533906, 0.1464466094 }, Case { 3, 0.9375, 0.4375 },
                           Case { 4, 1.0, 0.3705904774 }, Case { 5, 0.25, 0.175 },
                           Case { 6, 1.0, 0.0 }, Case { 7, 0.31640625, 0.00390625 }, Case { 12, 0.5625, 0.0625 } })
    {
        EXPECT_NEAR (pumpDuckAmount (c.shape, 0.25), c.atQuarter, 1.0e-9) << c.shape;
        EXPECT_NEAR (pumpDuckAmount (c.shape, 0.75), c.atThreeQuarters, 1.0e-9) << c.shape;
        EXPECT_NEAR (pumpDuckAmount (c.shape, 1.0), 0.0, 1.0e-12) << c.shape;
    }
}

TEST (SidechainPump, setterClampsWhatItStores)
{
    RenderTestProcessor p;
    p.setLanePump (2, PumpSettings { true, 2.0f, 0.0f, 9, -5 });
    const auto stored = p.getLanePump (2);
    EXPECT_TRUE (stored.on);
    EXPECT_FLOAT_EQ (stored.depth, 0.95f);
    EXPECT_FLOAT_EQ (stored.release, 0.1f);
    EXPECT_EQ (stored.shape, 7);
    EXPECT_EQ (stored.source, -1);
    EXPECT_FLOAT_EQ (p.getPublishedSnapshot()->lanes[2].pump.depth, 0.95f);

    p.setLanePump (3, PumpSettings { true, std::numeric_limits<float>::quiet_NaN(), 3.0f, -2, 14 });
    const auto nan = p.getLanePump (3);
    EXPECT_EQ (nan.depth, 0.0f);
    EXPECT_FLOAT_EQ (nan.release, 1.0f);
    EXPECT_EQ (nan.shape, 0);
    EXPECT_EQ (nan.source, 9);

    p.setLanePump (9, PumpSettings { true, 0.5f, 0.5f, 1, 1 });   // no such lane: nothing happens
    const auto bad = p.getLanePump (-1);
    EXPECT_FALSE (bad.on);
    EXPECT_EQ (bad.depth, 0.0f);
    EXPECT_FLOAT_EQ (bad.release, 0.5f);
    EXPECT_EQ (bad.source, -1);
}

TEST (PumpTriggerCurves, sourcesTriggerOnBeatsKickStepsAndLoopOnsetsOnlyWhileThePlayHeadRuns)
{
    PumpTriggerCurves curves;
    curves.prepare (48000);
    CurveBlock b;
    b.pumpFrom (5, -1);   // automatic kick
    b.pumpFrom (6, 9);    // host beats
    b.pumpFrom (7, 2);    // lane 2: a one-shot without SEQ, so no steps
    b.pumpFrom (8, 4);    // lane 4: a loop with a hit every 50 ms
    b.snapshot.lanes[4].isLoop = true;
    b.voices.laneActive[4] = true;
    for (int hit = 0; hit < 48000; hit += 2400)
        for (int i = hit; i < hit + 200; ++i)
            b.work.setSample (8, i, 0.8f);

    // Stopped: no source triggers and every curve stays far past any release.
    curves.build (b.snapshot, b.voices, b.work, false, 120.0, rate48);
    for (const int source : { 10, 9, 2, 4 })
        ASSERT_NE (curves.curve (source), nullptr);
    for (const int source : { 10, 9, 2, 4 })
        EXPECT_GT (curves.curve (source)[0], 1000.0f) << source;
    EXPECT_EQ (curves.curve (0), nullptr);   // nobody listens to lane 0

    // Playing one second at 120 BPM from beat 0.5: beats at 0.25 s, 0.75 s; the automatic kick
    // follows the beats while no sequenced kick lane exists.
    b.voices.startBeat = 0.5;
    curves.build (b.snapshot, b.voices, b.work, true, 120.0, rate48);
    EXPECT_EQ (triggersIn (curves.curve (9), 48000), (std::vector<int> { 12000, 36000 }));
    EXPECT_EQ (triggersIn (curves.curve (10), 48000), (std::vector<int> { 12000, 36000 }));
    EXPECT_TRUE (triggersIn (curves.curve (2), 48000).empty());
    EXPECT_FLOAT_EQ (curves.curve (9)[12000 + beat120 / 4], 0.25f);

    // Loop onsets: at most one per 120 ms, so every third hit of the 50 ms train.
    const auto onsets = triggersIn (curves.curve (4), 48000);
    ASSERT_FALSE (onsets.empty());
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_GE (onsets[k] - onsets[k - 1], (int) (0.12 * rate48));
    EXPECT_GE (onsets.size(), 5u);

    // A sequenced kick lane's steps replace the beats, and a curve carries on across blocks.
    b.voices.kickAvailable = true;
    b.voices.triggers.add (TriggerLists::autoKickList, 6000);
    b.voices.triggers.add (TriggerLists::autoKickList, 6000);   // two kick lanes on one step
    curves.build (b.snapshot, b.voices, b.work, true, 120.0, rate48);
    EXPECT_EQ (triggersIn (curves.curve (10), 48000), (std::vector<int> { 6000 }));
    EXPECT_FLOAT_EQ (curves.curve (10)[0], (float) ((48000 - 36000) / (double) beat120));
}

TEST (PumpTriggerCurves, everyHostBeatTriggersOnceOnItsOwnSampleOverFiveMinutesOfBlocks)
{
    // Tempos whose beats fall between samples: a beat in the last half sample of a block was once
    // rounded onto the next block's start and lost (44.1 kHz, 124 BPM, 64 samples: beat 115).
    struct Host { double rate; double bpm; };
    const std::vector<int> varying { 64, 1, 37, 512, 200, 13, 1024, 96, 511 };
    const std::vector<std::vector<int>> blockPlans { { 32 }, { 64 }, { 128 }, { 512 }, varying };
    constexpr int maxBlock = 1024;

    for (const Host host : { Host { 44100.0, 124.0 }, Host { 48000.0, 127.3 } })
        for (const auto& plan : blockPlans)
        {
            PumpTriggerCurves curves;
            curves.prepare (maxBlock);
            EngineSnapshot snapshot;
            snapshot.lanes[5].pump = PumpSettings { true, 0.6f, 0.5f, 0, -1 };   // automatic kick: the beats
            snapshot.lanes[6].pump = PumpSettings { true, 0.6f, 0.5f, 0, 9 };
            juce::AudioBuffer<float> work (2 * laneCount, maxBlock);
            work.clear();
            BlockVoiceResult voices;
            voices.bps = host.bpm / (host.rate * 60.0);

            const auto total = (int64_t) (300.0 * host.rate) + 777;   // five minutes, ending between beats
            std::vector<int64_t> hostBeats, autoKick;
            size_t next = 0;
            for (int64_t position = 0; position < total; position += voices.length)
            {
                voices.length = plan[next++ % plan.size()];
                voices.startBeat = (double) position * voices.bps;   // the host's position, as a host reports it
                curves.build (snapshot, voices, work, true, host.bpm, host.rate);
                for (int i = 0; i < voices.length; ++i)
                {
                    if (curves.curve (9)[i] == 0.0f)
                        hostBeats.push_back (position + i);
                    if (curves.curve (10)[i] == 0.0f)
                        autoKick.push_back (position + i);
                }
            }

            const auto where = juce::String (host.rate) + " Hz, " + juce::String (host.bpm) + " BPM, blocks of "
                               + juce::String (plan.front()) + (plan.size() > 1 ? " and more" : "");
            const auto beats = (size_t) std::ceil ((double) total * voices.bps);
            ASSERT_EQ (hostBeats.size(), beats) << where;
            EXPECT_EQ (autoKick, hostBeats) << where;
            for (size_t k = 0; k < beats; ++k)
            {
                const double exact = (double) k / voices.bps;
                ASSERT_GE ((double) hostBeats[k], exact - 0.01) << where << ", beat " << k;
                ASSERT_LT ((double) hostBeats[k], exact + 1.0) << where << ", beat " << k;
            }
        }
}

TEST (PumpTriggerCurves, onsetDetectorKeepsTheFirstSixteenHitsOfABlock)
{
    OnsetDetectorState detector;
    std::vector<float> clicks (48000 * 4, 0.0f);
    for (size_t hit = 0; hit < clicks.size(); hit += 7200)   // every 150 ms: 26 hits
        for (size_t i = hit; i < hit + 100; ++i)
            clicks[i] = 0.9f;
    std::array<int32_t, TriggerLists::capacity> offsets {};
    EXPECT_EQ (detectOnsetTriggers (detector, clicks.data(), nullptr, (int) clicks.size(), rate48, offsets.data(),
                                    TriggerLists::capacity),
               TriggerLists::capacity);
    EXPECT_EQ (offsets[15] - offsets[14], 7200);
}

TEST (SidechainPump, bassDucksOnTheBeatsOrOnAMutedKickLanesSteps)
{
    // BASS pumps by default from the automatic kick: without a kick lane, on every beat.
    auto render = [] (bool kickLane, int blockSize) {
        RenderTestProcessor p;
        RenderRun run (p, rate48, 512);
        installDcLoop (p, 5, 0.5f);
        if (kickLane)
        {
            p.installPreparedSampleForTesting (0, makeDc (4800, 0.5f));
            p.changeLane (0, [] (LaneState& l) {
                l.mute = true;
                l.steps = {};
                l.steps[2] = 1;   // the second eighth of every bar
                l.patternLength = 16;
            });
            p.setSequencer (0, true);
        }
        run.samples (2 * beat120 * 4, blockSize);   // two bars
        return run.left;
    };

    const auto beats = render (false, 512);
    for (int beat = 1; beat < 8; ++beat)
    {
        const size_t at = (size_t) (beat * beat120);
        EXPECT_NEAR (beats[at + (size_t) (0.006 * rate48)], 0.215f, 0.01f) << beat;   // 0.5 x (1 - 0.6), rising
        EXPECT_NEAR (beats[at + beat120 / 4], 0.425f, 0.01f) << beat;
        EXPECT_NEAR (beats[at - 1], 0.5f, 0.01f) << beat;
    }

    const auto steps = render (true, 512);
    const size_t step2 = beat120 / 2, bar = 4 * beat120;
    for (const size_t at : { step2, bar + step2 })
        EXPECT_NEAR (steps[at + (size_t) (0.006 * rate48)], 0.215f, 0.01f) << at;
    EXPECT_NEAR (steps[2 * beat120 + 300], 0.5f, 0.01f);   // no duck on the beat

    // The same pumping in other block sizes.
    for (const int blockSize : { 37, 8192 })
    {
        const auto other = render (false, blockSize);
        for (size_t i = 0; i < beats.size(); ++i)
            ASSERT_NEAR (other[i], beats[i], 1.0e-4f) << blockSize << " " << i;
    }
}
