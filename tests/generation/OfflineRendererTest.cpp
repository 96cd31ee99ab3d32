/*
 * Renders small lane setups offline and compares the length, hit times and sample values with
 * numbers worked out by hand. The helpers make a groove whose lanes have no sample; a test puts
 * prepared lanes into it and calls renderOfflineLanes with a lane index, or -1 for the mix. At 120
 * BPM and 44100 Hz a beat is 22050 frames, so the shortest render of 8 beats has 176400. Raw mode
 * returns a lane's plain samples, while the normal mode applies its volume, pan, mute and pump.
 */
#include "generation/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;

/** A sample whose first frame is 1 and the rest 0, so every placed hit shows as one spike. */
SharedAudioBuffer clickSample (int frames, int channels = 2)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    b->clear();
    // The frames check keeps a zero-length buffer from being written at frame 0, which it does not
    // have.
    for (int ch = 0; ch < channels && frames > 0; ++ch)
        b->setSample (ch, 0, 1.0f);
    return b;
}

SharedAudioBuffer constantSample (int frames, float value)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b->getWritePointer (ch), value, frames);
    return b;
}

// A null sample gives 0 frames. Fields not set here keep their LaneView defaults, so a test
// switches on looping, steps or pump itself, after this call.
LaneView laneWith (SharedAudioBuffer sample, int category)
{
    LaneView v;
    v.sample = sample;
    v.frames = sample != nullptr ? sample->getNumSamples() : 0;
    v.sampleRate = rate;
    v.volume = 1.0f;
    v.effectiveCategory = category;
    return v;
}

OfflineRenderInput grooveAt (double bpm)
{
    OfflineRenderInput input;
    input.bpm = bpm;
    for (int m = 0; m < laneCount; ++m)
        input.lanes[(size_t) m].effectiveCategory = m;
    return input;
}

/** Frames whose left sample rises above half, as seconds. */
std::vector<double> spikes (const juce::AudioBuffer<float>& out)
{
    std::vector<double> at;
    // A click at full level passes the threshold and silence does not. Frame 22050 divided by the
    // rate is exactly 0.5, so callers can compare the times with ==.
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (out.getSample (0, i) > 0.5f)
            at.push_back (i / rate);
    return at;
}
} // namespace

TEST (OfflineRenderer, RenderLengthFollowsPatternLoopsAndTheLastHit)
{
    struct Case
    {
        const char* what;
        double bpm;
        std::function<void (OfflineRenderInput&)> setUp;
        int lane;
        double beats;
        int32_t frames;
    };
    const Case cases[] = {
        { "half-second one-shot", 120.0, [] (auto& in) { in.lanes[3] = laneWith (clickSample (22050), 3); }, 3, 8.0, 176400 },
        { "last step 31, swing 0.5, delay 60, a 1 s sample", 120.0,
          [] (auto& in)
          {
              // Step 31 of 32 starts at beat 7.75 and the 1 s sample lasts 2 beats, so the tail
              // reaches 9.75 even before swing and delay. The usual 8 beats are too short and 10
              // are expected.
              auto v = laneWith (clickSample (44100), 3);
              v.sequencerEnabled = true;
              v.patternLength = 32;
              v.steps[31] = 1;
              v.stepDelay[31] = 60;
              in.lanes[3] = v;
              in.swing = 0.5f;
          },
          3, 10.0, 220500 },
        { "mix with a 4-bar loop", 120.0,
          [] (auto& in)
          {
              auto v = laneWith (clickSample (352800), 8);
              v.isLoop = true;
              v.loopBars = 4;
              in.lanes[8] = v;
          },
          -1, 16.0, 352800 },
        { "capped at 256 beats", 40.0,
          [] (auto& in)
          {
              // 100 bars would be 400 beats. At 40 BPM a beat lasts 1.5 s, so the cap of 256 beats
              // gives 384 s, or 16934400 frames.
              auto v = laneWith (clickSample (1000), 8);
              v.isLoop = true;
              v.loopBars = 100;
              in.lanes[8] = v;
          },
          -1, 256.0, 16934400 },
        { "300 BPM renders at 240", 300.0, [] (auto&) {}, -1, 8.0, 88200 },
        { "10 BPM renders at 40", 10.0, [] (auto&) {}, -1, 8.0, 529200 },
        { "NaN BPM renders at 120", std::nan (""), [] (auto&) {}, -1, 8.0, 176400 },
    };
    for (const auto& c : cases)
    {
        auto input = grooveAt (c.bpm);
        c.setUp (input);
        EXPECT_DOUBLE_EQ (offlineRenderBeats (input, c.lane), c.beats) << c.what;
        EXPECT_EQ (offlineRenderFrames (c.beats, c.bpm), c.frames) << c.what;
    }
}

TEST (OfflineRenderer, SequencedHitsSoundInTheFirstPassOnlyAndReportTheirTimes)
{
    auto input = grooveAt (120.0);
    // The loop is silent: it stretches the render to 16 beats, but the spikes found below can come
    // from the clap alone.
    auto loop = laneWith (constantSample (352800, 0.0f), 8);
    loop.isLoop = true;
    loop.loopBars = 4;
    input.lanes[8] = loop;
    auto clap = laneWith (clickSample (100), 1);
    clap.sequencerEnabled = true;
    clap.patternLength = 16;
    // The 16-step pattern repeats within the 32-step pass, so 4 and 12 also sound as 20 and 28. A
    // step lasts 0.125 s, which puts step 20 at 2.5 s. The pass ends after 8 beats, or 4 s, and
    // the other half of the render must have no hits.
    clap.steps[4] = clap.steps[12] = 1;
    input.lanes[1] = clap;

    juce::AudioBuffer<float> out;
    std::vector<double> hits;
    renderOfflineLanes (input, -1, false, out, &hits);
    EXPECT_EQ (out.getNumSamples(), 352800);   // the loop's 16 beats
    const std::vector<double> expected { 0.5, 1.5, 2.5, 3.5 };   // steps 4, 12, 20, 28 of 32
    EXPECT_EQ (hits, expected);
    EXPECT_EQ (spikes (out), expected);
}

TEST (OfflineRenderer, KickLanesPlayEveryFourthStepWhateverTheirPattern)
{
    auto input = grooveAt (120.0);
    auto kick = laneWith (clickSample (100), 0);
    kick.sequencerEnabled = true;
    // Step 2 would sound at 0.25 s if the pattern counted. Steps 0, 4, 8 and so on up to 28 are
    // expected instead, one hit per beat.
    kick.steps[2] = 1;
    input.lanes[0] = kick;

    juce::AudioBuffer<float> out;
    std::vector<double> hits;
    renderOfflineLanes (input, 0, false, out, &hits);
    const std::vector<double> expected { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5 };
    EXPECT_EQ (hits, expected);
    EXPECT_EQ (spikes (out), expected);
}

TEST (OfflineRenderer, ALoopFollowsTheBeatThroughItsRegion)
{
    auto input = grooveAt (120.0);
    auto ramp = std::make_shared<juce::AudioBuffer<float>> (1, 88200);   // one bar at 120 BPM, mono
    // Each frame stores its own position in the bar, so an output value shows which source frame
    // was read.
    for (int i = 0; i < 88200; ++i)
        ramp->setSample (0, i, (float) i / 88200.0f);
    auto loop = laneWith (ramp, 8);
    loop.isLoop = true;
    loop.volume = 0.5f;
    loop.pan = -1.0f;
    input.lanes[8] = loop;

    juce::AudioBuffer<float> out;
    std::vector<double> hits;
    renderOfflineLanes (input, 8, false, out, &hits);
    ASSERT_EQ (out.getNumSamples(), 176400);
    EXPECT_TRUE (hits.empty());
    // Frames 88199 and 88200 lie on either side of the wrap, where the ramp falls from nearly 0.5
    // to 0. Neighbouring frames differ by about 5.7e-6 after the volume, so the tolerance rejects
    // a reading two frames off.
    for (int m : { 0, 1, 44100, 88199, 88200, 130000, 176399 })
    {
        EXPECT_NEAR (out.getSample (0, m), 0.5f * (float) (m % 88200) / 88200.0f, 1e-5f) << m;
        EXPECT_EQ (out.getSample (1, m), 0.0f) << m;
    }
}

TEST (OfflineRenderer, RawRendersEveryLaneAtUnityAndTheMixHonoursMuteSoloAndOn)
{
    auto input = grooveAt (120.0);
    auto quiet = laneWith (constantSample (1000, 0.5f), 5);
    // These settings would change or silence the lane in the normal mode. The raw render must
    // still return the bare 0.5 in both channels.
    quiet.volume = 0.25f;
    quiet.pan = 1.0f;
    quiet.mute = true;
    quiet.playbackEnabled = false;
    input.lanes[5] = quiet;
    input.masterGain = 0.5f;

    juce::AudioBuffer<float> out;
    renderOfflineLanes (input, 5, true, out, nullptr);
    EXPECT_EQ (out.getSample (0, 10), 0.5f);
    EXPECT_EQ (out.getSample (1, 10), 0.5f);

    renderOfflineLanes (input, 5, false, out, nullptr);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    input.lanes[5].mute = false;
    input.lanes[5].playbackEnabled = true;
    // Lane 5 is no longer muted or switched off, so only the solo on lane 6 keeps it out. What
    // remains is 0.5 x 0.5 = 0.25.
    input.lanes[6] = laneWith (constantSample (1000, 0.5f), 6);
    input.lanes[6].solo = true;
    renderOfflineLanes (input, -1, false, out, nullptr);
    EXPECT_EQ (out.getSample (0, 10), 0.25f);   // only the soloed lane, after the master gain

    // With the solo off the lanes add up. Lane 5 brings 0.5 x 0.25 x 0.5 = 0.0625 to the right
    // channel, for 0.3125 in all.
    input.lanes[6].solo = false;
    renderOfflineLanes (input, -1, false, out, nullptr);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.25f + 0.5f * 0.25f * 0.0f);   // lane 5 panned hard right
    EXPECT_FLOAT_EQ (out.getSample (1, 10), 0.25f + 0.5f * 0.25f * 0.5f);
}

TEST (OfflineRenderer, TheMixIsClampedToFullScaleAfterTheMasterGain)
{
    auto input = grooveAt (120.0);
    // At frame 10 the three lanes sum to 1.9, and the gain of 1.5 makes that 2.85, well above the
    // limit of 1.
    input.lanes[3] = laneWith (constantSample (1000, 0.9f), 3);
    input.lanes[4] = laneWith (constantSample (1000, 0.9f), 4);
    auto broken = constantSample (1000, 0.1f);
    // One bad frame in the left channel makes the whole sum there not a number. The other two
    // lanes are lost with it, so frame 20 gives 0 and not the clamped 1.
    broken->setSample (0, 20, std::nanf (""));
    input.lanes[6] = laneWith (broken, 6);
    input.masterGain = 1.5f;

    juce::AudioBuffer<float> out;
    renderOfflineLanes (input, -1, false, out, nullptr);
    EXPECT_EQ (out.getSample (0, 10), 1.0f);
    EXPECT_EQ (out.getSample (1, 10), 1.0f);
    EXPECT_EQ (out.getSample (0, 20), 0.0f);   // not a number: silence, never NaN in a file
    EXPECT_EQ (out.getSample (0, 5000), 0.0f);
}

TEST (OfflineRenderer, HostileLanesRenderFiniteAudioOfBoundedLength)
{
    const auto nan = std::nanf ("");
    struct Case
    {
        const char* what;
        std::function<void (LaneView&)> spoil;
    };
    // Replacing the sample does not update v.frames. The cases with no channels and three channels
    // keep a count of 4410 over 100 frames, so they also test a count larger than the buffer.
    const Case cases[] = {
        { "rate 0", [] (LaneView& v) { v.sampleRate = 0.0; } },
        { "rate NaN", [] (LaneView& v) { v.sampleRate = std::nan (""); } },
        { "NaN trims and fades", [nan] (LaneView& v) { v.trimStart = v.trimEnd = v.fadeIn = v.fadeOut = nan; } },
        { "trims reversed", [] (LaneView& v) { v.trimStart = 0.9f; v.trimEnd = 0.1f; } },
        { "NaN volume and pan", [nan] (LaneView& v) { v.volume = v.pan = nan; } },
        { "NaN pitch", [] (LaneView& v) { v.pitch = std::nan (""); } },
        { "huge pitch", [] (LaneView& v) { v.pitch = 1.0e9; } },
        { "no frames", [] (LaneView& v) { v.sample = std::make_shared<juce::AudioBuffer<float>> (2, 0); v.frames = 0; } },
        { "one frame", [] (LaneView& v) { v.sample = clickSample (1); v.frames = 1; } },
        { "no channels", [] (LaneView& v) { v.sample = std::make_shared<juce::AudioBuffer<float>> (0, 100); } },
        { "three channels", [] (LaneView& v) { v.sample = clickSample (100, 3); } },
        { "frame count above the buffer", [] (LaneView& v) { v.frames = 1 << 30; } },
        { "REPEAT cycle 0", [] (LaneView& v) { v.repeatEnabled = true; v.repeatCycleBeats = 0; } },
        { "REPEAT cycle 32", [] (LaneView& v) { v.repeatEnabled = true; v.repeatCycleBeats = 32; } },
        { "loop with REPEAT cycle 0", [] (LaneView& v) { v.isLoop = v.repeatEnabled = true; v.repeatCycleBeats = 0; } },
        { "loop with negative bars", [] (LaneView& v) { v.isLoop = true; v.loopBars = -5; } },
        { "pattern length 0", [] (LaneView& v) { v.sequencerEnabled = true; v.patternLength = 0; v.steps.fill (1); } },
        { "pump from a bad source", [] (LaneView& v) { v.pump = { true, 5.0f, -1.0f, 99, 42 }; } },
    };
    for (const auto& c : cases)
    {
        auto input = grooveAt (120.0);
        input.stepCount = 1000;
        input.swing = std::nanf ("");
        input.masterGain = std::nanf ("");
        auto v = laneWith (constantSample (4410, 0.5f), 5);
        c.spoil (v);
        input.lanes[5] = v;
        for (bool raw : { false, true })
        {
            juce::AudioBuffer<float> out;
            std::vector<double> hits;
            renderOfflineLanes (input, 5, raw, out, &hits);
            ASSERT_EQ (out.getNumChannels(), 2) << c.what;
            EXPECT_GE (out.getNumSamples(), 176400) << c.what;
            EXPECT_LE (out.getNumSamples(), 256 * 22050) << c.what;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); i += 97)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << c.what;
            for (double t : hits)
                EXPECT_TRUE (t >= 0.0 && t * rate < out.getNumSamples()) << c.what;
        }
    }
}

TEST (OfflineRenderer, PumpTriggerCurvesFollowStepsOrBeats)
{
    auto input = grooveAt (120.0);   // 22050 frames per beat
    auto loop = laneWith (clickSample (352800), 8);
    loop.isLoop = true;
    loop.loopBars = 4;
    input.lanes[8] = loop;
    auto kick = laneWith (clickSample (100), 0);   // every fourth step, first pass (8 beats) only
    // Neither the mute nor the off switch may stop this lane from driving the curves for keys 0
    // and 10.
    kick.mute = true;
    kick.playbackEnabled = false;
    input.lanes[0] = kick;
    auto idle = laneWith (clickSample (100), 2);   // a one-shot without active steps never triggers
    input.lanes[2] = idle;

    PumpTriggerCache triggers (input, 16.0);
    const auto curveAt = [&triggers] (int key, int32_t frame)
    {
        float value = 0.0f;
        triggers.fillCurve (key, frame, 1, &value);
        return value;
    };
    // A curve value is the number of beats since the last trigger. The kick's last step in its
    // 8-beat pass falls on beat 7, so beat 12.2 gives 5.2, while the beat grid restarted at 12 and
    // gives 0.2.
    struct Case
    {
        int key;
        double beat;
        float expected;
    } cases[] = {
        { 9, 0.0, 0.0f }, { 9, 0.5, 0.5f }, { 9, 12.2, 0.2f },   // beats
        { 8, 12.2, 0.2f },                                       // a loop lane gives the beat grid
        { 10, 3.5, 0.5f }, { 10, 12.2, 5.2f },                   // the kick's steps, first pass only
        { 0, 12.2, 5.2f },
        { 5, 3.0, 0.0f },                                          // an empty lane gives the beat grid
    };
    for (const auto& c : cases)
        EXPECT_NEAR (curveAt (c.key, (int32_t) std::llround (c.beat * 22050)), c.expected, 1e-5f) << c.key << " at " << c.beat;
    EXPECT_GT (curveAt (2, 100000), 40000.0f);

    // The piece runs from about beat 6.35 to 7.71 and so crosses the kick on beat 7, at frame
    // 154350. The curve must fall back to 0 inside the piece, not just count on from its first
    // value.
    std::vector<float> piece (30000);   // a piece of a curve equals its frames asked one by one
    triggers.fillCurve (10, 140000, (int) piece.size(), piece.data());
    for (int i = 0; i < (int) piece.size(); i += 1111)
        EXPECT_EQ (piece[(size_t) i], curveAt (10, 140000 + i)) << i;
}

TEST (OfflineRenderer, APumpOnTheBeatGridDucksAtEveryBeatButNotInRawMode)
{
    auto input = grooveAt (120.0);   // 22050 frames per beat
    auto pad = laneWith (constantSample (400000, 0.5f), 6);
    pad.pump = { true, 0.8f, 0.5f, 0, 9 };
    input.lanes[6] = pad;

    juce::AudioBuffer<float> out;
    renderOfflineLanes (input, 6, false, out, nullptr);
    for (int beat = 0; beat < 8; ++beat)
    {
        // Frame 300 is about 7 ms into the beat, and frame 21000 is still before the next beat at
        // 22050.
        const int at = beat * 22050;
        EXPECT_LT (out.getSample (0, at + 300), 0.3f) << beat;         // ducked just after the beat
        EXPECT_GT (out.getSample (0, at + 21000), out.getSample (0, at + 300)) << beat;   // recovering
    }

    renderOfflineLanes (input, 6, true, out, nullptr);
    EXPECT_EQ (out.getSample (0, 300), 0.5f);
}
