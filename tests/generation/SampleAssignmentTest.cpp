/*
 * Checks what assigning a prepared sample does to a lane: which buffer it plays, which render
 * values it records, what it resets or keeps, and whether it asks for another render. A test sets
 * up a GenerationProbe, calls assign and compares the copy that laneCopy returns. The re-render
 * flag is shared state in generationProtocol, so tests that read it with rerenderPending first
 * clear it with takeRerender.
 */
#include "generation/GenerationTestSupport.h"
#include "library/WaveOverview.h"

#include <gtest/gtest.h>

namespace
{
// The overview is filled with 0.5 although the buffer is silent, so a lane that took it over can
// be told from one whose overview was computed from audio.
std::shared_ptr<VantrelAudioProcessor::PreparedSample> preparedLoop (const juce::String& name, double bpm)
{
    auto s = std::make_shared<VantrelAudioProcessor::PreparedSample>();
    s->buffer = std::make_shared<juce::AudioBuffer<float>> (2, 88200);
    s->buffer->clear();
    s->sampleRate = 44100.0;
    s->isLoop = true;
    s->bars = 2;
    s->bpm = bpm;
    s->keyValid = true;
    s->keyIsRootNote = false;
    s->keyPitchClass = 9;
    s->keyMinor = true;
    s->keyCents = 4.0;
    s->overviewMax.fill (0.5f);
    s->fileName = name;
    s->file = juce::File ("/packs/demo/" + name);
    return s;
}
} // namespace

TEST (SampleAssignment, aNewLoopReplacesTheLaneContentAndKeepsTheOldInHistory)
{
    GenerationProbe processor;
    processor.grooveSettings.setSwing (0.27f);
    // These values differ from what the assignment should leave, apart from the fade, which has to
    // survive it. The volume is set without volumeTouched, so it may be replaced by the default.
    processor.changeLane (5, [] (LaneState& l) {
        l.playBuffer = l.sourceBuffer = std::make_shared<juce::AudioBuffer<float>> (1, 500);
        l.samplePath = "/packs/old.wav";
        l.editOps.push_back ({});
        l.activeOps = 1;
        l.trimStart = 0.3f;
        l.fadeIn = 0.1f;
        l.volume = 2.0f;
    });
    const auto before = processor.laneCopy (5);

    const auto sample = preparedLoop ("bass_loop.wav", 124.0);
    const auto render = std::make_shared<juce::AudioBuffer<float>> (2, 85000);
    render->clear();
    render->setSample (1, 40000, -0.8f);   // a hit the prepared file does not have there
    // The three numbers are the semitones, tempo and swing the render was made with; they come
    // back as renderSemitones, renderBpm and renderSwing.
    processor.assign (5, sample, render, { 1.0, 124.0, 0.27f });
    const auto lane = processor.laneCopy (5);

    EXPECT_EQ (lane.playBuffer, render);
    EXPECT_EQ (lane.sourceBuffer, render);
    EXPECT_EQ (lane.prepared, sample->buffer);
    EXPECT_DOUBLE_EQ (lane.renderSemitones, 1.0);
    EXPECT_DOUBLE_EQ (lane.renderBpm, 124.0);
    EXPECT_FLOAT_EQ (lane.renderSwing, 0.27f);
    EXPECT_NE (lane.renderSerial, before.renderSerial);
    EXPECT_NE (lane.restartCounter, before.restartCounter);
    EXPECT_TRUE (lane.keyKnown);
    EXPECT_EQ (lane.detectedRoot, 9);
    EXPECT_TRUE (lane.detectedMinor);
    EXPECT_FALSE (lane.centsKnown);
    EXPECT_TRUE (lane.editOps.empty());
    EXPECT_EQ (lane.activeOps, 0);
    EXPECT_FLOAT_EQ (lane.trimStart, 0.0f);
    EXPECT_FLOAT_EQ (lane.fadeIn, 0.1f) << "fades stay";
    EXPECT_FLOAT_EQ (lane.volume, defaultLaneVolume (5));
    WaveOverviewColumns renderMin {}, renderMax {};
    computeWaveOverview (*render, renderMin, renderMax);
    EXPECT_EQ (lane.overviewMin, renderMin) << "the lane draws the render it plays";
    EXPECT_EQ (lane.overviewMax, renderMax);
    EXPECT_TRUE (lane.isLoop);
    EXPECT_EQ (lane.loopBars, 2);
    EXPECT_DOUBLE_EQ (lane.fileBpm, 124.0);
    EXPECT_EQ (lane.name, "bass_loop.wav");
    EXPECT_EQ (lane.samplePath, "/packs/demo/bass_loop.wav");
    // Must stop here on a mismatch, since back() on an empty history is undefined.
    ASSERT_EQ (lane.contentUndo.size(), 1u);
    EXPECT_EQ (lane.contentUndo.back().samplePath, "/packs/old.wav");
}

TEST (SampleAssignment, aUserVolumeStaysAndAnUntransposedLoopAsksForARender)
{
    GenerationProbe processor;
    processor.changeLane (6, [] (LaneState& l) {
        l.volume = 1.5f;
        l.volumeTouched = true;
        l.semitones = 2;
    });
    processor.generationProtocol.takeRerender();

    const auto sample = preparedLoop ("synth_loop.wav", 124.0);
    // Without a render the 3.0 and 128.0 passed along must not be recorded. The lane asks for 2
    // semitones but plays the file as it is, so a re-render has to be pending.
    processor.assign (6, sample, nullptr, { 3.0, 128.0, 0.0f });
    const auto lane = processor.laneCopy (6);
    EXPECT_EQ (lane.playBuffer, sample->buffer);
    EXPECT_EQ (lane.overviewMax, sample->overviewMax) << "the prepared file plays, its overview is drawn";
    EXPECT_DOUBLE_EQ (lane.renderBpm, 0.0) << "no render, no render tempo";
    EXPECT_DOUBLE_EQ (lane.renderSemitones, 0.0);
    EXPECT_FLOAT_EQ (lane.volume, 1.5f);
    EXPECT_TRUE (lane.contentUndo.empty()) << "an empty lane has nothing to keep";
    EXPECT_TRUE (processor.generationProtocol.rerenderPending());

    // The copy shares the audio buffer and differs only in isLoop. A one-shot leaves no prepared
    // buffer on the lane and raises no re-render.
    auto oneShot = std::make_shared<VantrelAudioProcessor::PreparedSample> (*sample);
    oneShot->isLoop = false;
    processor.generationProtocol.takeRerender();
    processor.assign (7, oneShot, nullptr, {});
    EXPECT_EQ (processor.laneCopy (7).prepared, nullptr);
    EXPECT_FALSE (processor.generationProtocol.rerenderPending());
}

TEST (SampleAssignment, aRenderMadeWhileTheSwingMovedIsRecordedAsMadeAndRenderedAgain)
{
    GenerationProbe processor;
    processor.stopGenerationWorker();   // it would take the re-render flag this test reads
    processor.hostBpm = 124.0;
    processor.hostTempoKnown = true;
    processor.grooveSettings.setSwing (0.30f);
    processor.generationProtocol.takeRerender();

    const auto render = std::make_shared<juce::AudioBuffer<float>> (2, 85000);
    // The render was made at swing 0.18 but the groove is now at 0.30. The lane must record 0.18,
    // because storing the current 0.30 would make the stale render look up to date.
    processor.assign (8, preparedLoop ("top_loop.wav", 124.0), render, { 0.0, 124.0, 0.18f });
    EXPECT_FLOAT_EQ (processor.laneCopy (8).renderSwing, 0.18f);
    EXPECT_TRUE (processor.generationProtocol.rerenderPending());

    processor.generationProtocol.takeRerender();
    processor.assign (8, preparedLoop ("top_loop_2.wav", 124.0), render, { 0.0, 124.0, 0.30f });
    EXPECT_FALSE (processor.generationProtocol.rerenderPending()) << "a render that fits asks for nothing";
}
