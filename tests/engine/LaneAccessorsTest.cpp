/*
 * Calls the lane setters and getters of the processor and checks three things: the value stored,
 * whether a new snapshot was published for the audio thread, and which counters in it moved. A
 * published change shows as a different snapshot pointer, so an ignored call can be told from a
 * stored one. Most setters go through one table of cases, each with a new processor; separate
 * tests cover steps, row order, swing, key text, bad indices and reads while another thread holds
 * the lane lock.
 */
#include "engine/RenderHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace
{
constexpr int lane = 5;   // BASS: melodic, so the key setters reach it too

struct Counters
{
    // The order in which the cases list their expected bumps: { 1, 0, 0, 0, 1 } is one restart and
    // one sequencer bump, and {} means none.
    int32_t restart, switched, trigger, trim, sequencer;

    static Counters of (const EngineSnapshot& s)
    {
        const auto& v = s.lanes[(size_t) lane];
        // Four of the counters belong to the lane, but the sequencer counter is shared by the
        // whole snapshot.
        return { v.restartCounter, v.switchCounter, v.triggerCounter, v.trimCounter, s.sequencerCounter };
    }
};

struct SetterCase
{
    const char* name;
    std::function<void (VantrelAudioProcessor&)> call;
    // Receives the lane from the snapshot fetched after the call. Values that a case does not look
    // up there are read through the processor's getters.
    std::function<bool (VantrelAudioProcessor&, const LaneView&)> stored;
    // False does not always mean that the call was ignored: hold is stored and reads back as set,
    // yet leaves the snapshot as it is.
    bool publishes;
    // Exact increments, so a counter that moves without being listed fails the case as well.
    Counters bumps;
};
} // namespace

TEST (LaneAccessors, settersStoreClampPublishAndBumpTheCountersTheAudioThreadWatches)
{
    // Captured by the cases that pass a non-finite value; the setters have to ignore it rather
    // than clamp it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range input mostly ends at the nearest limit: 24 steps become 16, -20 semitones -12,
    // volume 9 becomes 4 and a fade of 0.7 becomes 0.49. A target root of 40 is clamped to 11, not
    // wrapped to 4, and -3 becomes -1, which is off. A trim end before the start is moved to 0.001
    // behind it. Category 16 is dropped instead, while sub-type 13 is shown as 13 but counts as
    // category 5.
    const std::vector<SetterCase> cases = {
        { "playback off", [] (auto& p) { p.setLanePlaybackEnabled (lane, false); },
          [] (auto& p, auto& v) { return ! v.playbackEnabled && ! p.isLanePlaybackEnabled (lane); }, true, { 1, 1, 0, 0, 0 } },
        { "playback unchanged", [] (auto& p) { p.setLanePlaybackEnabled (lane, true); },
          [] (auto&, auto& v) { return v.playbackEnabled; }, false, { 0, 0, 0, 0, 0 } },
        { "disable", [] (auto& p) { p.disableLane (lane); },
          [] (auto&, auto& v) { return ! v.playbackEnabled; }, true, { 1, 0, 0, 0, 0 } },
        { "enable and trigger", [] (auto& p) { p.enableLaneAndTrigger (lane); },
          [] (auto&, auto& v) { return v.playbackEnabled; }, true, { 0, 0, 1, 0, 0 } },
        { "mute", [] (auto& p) { p.setLaneMute (lane, true); },
          [] (auto& p, auto& v) { return v.mute && p.isLaneMuted (lane) && ! p.isLaneAudible (lane); }, true, {} },
        { "solo", [] (auto& p) { p.setLaneSolo (lane, true); },
          [] (auto& p, auto& v) { return v.solo && p.isLaneSoloed (lane) && ! p.isLaneAudible (0); }, true, {} },
        { "sequencer", [] (auto& p) { p.setLaneSequencerEnabled (lane, true); },
          [] (auto& p, auto& v) { return v.sequencerEnabled && p.isLaneSequencerEnabled (lane); }, true, { 1, 0, 0, 0, 1 } },
        { "repeat", [] (auto& p) { p.setLaneRepeatEnabled (lane, true); },
          [] (auto& p, auto& v) { return v.repeatEnabled && p.isLaneRepeatEnabled (lane); }, true, {} },
        { "repeat cycle 16", [] (auto& p) { p.setLaneRepeatCycle (lane, 16); },
          [] (auto&, auto& v) { return v.repeatCycleBeats == 16; }, true, {} },
        { "repeat cycle 3 is 4", [] (auto& p) { p.setLaneRepeatCycle (lane, 3); },
          [] (auto& p, auto&) { return p.getLaneRepeatCycle (lane) == 4; }, true, {} },
        { "hold", [] (auto& p) { p.setLaneHold (lane, true); },
          [] (auto& p, auto&) { return p.isLaneHeld (lane); }, false, {} },
        { "step count 24 is 16", [] (auto& p) { p.setStepCount (24); },
          [] (auto& p, auto& v) { return p.grooveSettings.stepCount() == 16 && v.patternLength == 16; }, true, { 0, 0, 0, 0, 1 } },
        { "step on", [] (auto& p) { p.setLaneStep (lane, 31, true); },
          [] (auto& p, auto& v) { return v.steps[31] == 1 && p.getLaneStep (lane, 31) && v.stepVel[31] == 100; }, true, {} },
        { "velocity 0 is 1", [] (auto& p) { p.setLaneStepVelocity (lane, 3, 0); },
          [] (auto& p, auto& v) { return v.stepVel[3] == 1 && p.getLaneStepVelocity (lane, 3) == 1; }, true, {} },
        { "velocity 300 is 127", [] (auto& p) { p.setLaneStepVelocity (lane, 3, 300); },
          [] (auto&, auto& v) { return v.stepVel[3] == 127; }, true, {} },
        { "sub-type 13", [] (auto& p) { p.setLaneCategory (lane, 13); },
          [] (auto& p, auto&) { return p.getLaneEffectiveCategory (lane) == 5 && p.getLaneDisplayCategory (lane) == 13; }, false, {} },
        { "category 16 ignored", [] (auto& p) { p.setLaneCategory (lane, 16); },
          [] (auto& p, auto&) { return p.getLaneDisplayCategory (lane) == lane; }, false, {} },
        { "density", [] (auto& p) { p.setLaneDensity (lane, 1.5f); },
          [] (auto& p, auto&) { return p.getLaneDensity (lane) == 1.0f; }, false, {} },
        { "semitones", [] (auto& p) { p.setLaneSemitones (lane, -20); },
          [] (auto& p, auto& v) { return v.semitones == -12 && p.getLaneSemitones (lane) == -12; }, true, {} },
        { "tuning lock stays on", [] (auto& p) { p.lockLaneTuning (lane, false); },
          [] (auto& p, auto&) { return p.isLaneTuningLocked (lane); }, false, {} },
        { "target key", [] (auto& p) { p.setLaneTargetKey (lane, 40, false); },
          [] (auto& p, auto&) { return p.getLaneTargetRoot (lane) == 11 && ! p.getLaneTargetMinor (lane); }, true, {} },
        { "melodic target key off", [] (auto& p) { p.setMelodicTargetKey (-3, true); },
          [] (auto& p, auto&) { return p.getLaneTargetRoot (lane) == -1 && p.getLaneTargetMinor (lane)
                                       && p.getLaneTargetRoot (0) == -1 && ! p.getLaneTargetMinor (0); }, true, {} },
        { "volume", [] (auto& p) { p.setLaneVolume (lane, 9.0f); },
          [] (auto& p, auto& v) { return v.volume == 4.0f && p.getLaneVolume (lane) == 4.0f; }, true, {} },
        { "volume NaN ignored", [nan] (auto& p) { p.setLaneVolume (lane, nan); },
          [] (auto&, auto& v) { return v.volume == defaultLaneVolume (lane); }, false, {} },
        { "pan", [] (auto& p) { p.setLanePan (lane, -3.0f); },
          [] (auto& p, auto& v) { return v.pan == -1.0f && p.getLanePan (lane) == -1.0f; }, true, {} },
        { "fades", [] (auto& p) { p.setLaneFades (lane, 0.7f, 0.2f); },
          [] (auto&, auto& v) { return v.fadeIn == 0.49f && v.fadeOut == 0.2f; }, true, {} },
        { "fades NaN ignored", [nan] (auto& p) { p.setLaneFades (lane, nan, 0.2f); },
          [] (auto&, auto& v) { return v.fadeIn == 0.0f && v.fadeOut == 0.0f; }, false, {} },
        { "trim end before start", [] (auto& p) { p.setLaneTrim (lane, 0.5f, 0.2f); },
          [] (auto&, auto& v) { return v.trimStart == 0.5f && v.trimEnd == 0.5f + 0.001f; }, true, { 0, 0, 0, 1, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, as several expect untouched defaults, such as the lane's
        // own volume after a NaN.
        RenderTestProcessor processor;
        // Installed before the first snapshot is fetched, so whatever it changes is not counted as
        // an effect of the setter.
        processor.installPreparedSampleForTesting (lane, makeDc (4800, 0.5f));
        const auto* before = processor.getPublishedSnapshot();
        const auto was = Counters::of (*before);

        c.call (processor);

        const auto* after = processor.getPublishedSnapshot();
        EXPECT_EQ (after != before, c.publishes);
        EXPECT_TRUE (c.stored (processor, after->lanes[(size_t) lane]));
        const auto now = Counters::of (*after);
        EXPECT_EQ (now.restart - was.restart, c.bumps.restart);
        EXPECT_EQ (now.switched - was.switched, c.bumps.switched);
        EXPECT_EQ (now.trigger - was.trigger, c.bumps.trigger);
        EXPECT_EQ (now.trim - was.trim, c.bumps.trim);
        EXPECT_EQ (now.sequencer - was.sequencer, c.bumps.sequencer);
    }
}

TEST (LaneAccessors, aStepSwitchedOnAgainStartsFreshWhileAStepThatStaysOnKeepsItsValues)
{
    RenderTestProcessor processor;
    processor.setLaneStep (lane, 2, true);
    processor.setLaneStepVelocity (lane, 2, 40);
    // Writes the delay straight into the lane state, so the step now has two values that differ
    // from a fresh one.
    processor.changeLane (lane, [] (LaneState& l) { l.stepDelay[2] = 30; });

    // The step is already on, so this must not reset its velocity of 40 or its delay of 30.
    processor.setLaneStep (lane, 2, true);
    EXPECT_EQ (processor.getLaneStepVelocity (lane, 2), 40);
    EXPECT_EQ (processor.getPublishedSnapshot()->lanes[(size_t) lane].stepDelay[2], 30);

    // Going through off drops both values: the step comes back with velocity 100 and delay 0.
    processor.setLaneStep (lane, 2, false);
    processor.setLaneStep (lane, 2, true);
    EXPECT_EQ (processor.getLaneStepVelocity (lane, 2), 100);
    EXPECT_EQ (processor.getPublishedSnapshot()->lanes[(size_t) lane].stepDelay[2], 0);
}

TEST (LaneAccessors, rowOrderTakesOnlyNewPermutations)
{
    RenderTestProcessor processor;
    const int version = processor.rowOrderVersion.load();
    const std::array<int, laneCount> reversed { 8, 7, 6, 5, 4, 3, 2, 1, 0 };

    // The first order has 0 twice and no 5, the second has 9, which is no lane. The third is a
    // proper permutation but already the current order, so the version stays put for all three.
    processor.setRowOrder ({ 0, 0, 2, 1, 3, 4, 6, 7, 8 });
    processor.setRowOrder ({ 0, 5, 2, 1, 3, 4, 6, 7, 9 });
    processor.setRowOrder ({ 0, 5, 2, 1, 3, 4, 6, 7, 8 });
    EXPECT_EQ (processor.rowOrderVersion.load(), version);

    processor.setRowOrder (reversed);
    EXPECT_EQ (processor.getRowOrder(), reversed);
    EXPECT_EQ (processor.rowOrderVersion.load(), version + 1);
}

TEST (LaneAccessors, swingStoresClampedAndMarksTheUsersChoice)
{
    RenderTestProcessor processor;
    // Infinity is not taken as a choice by the user, whereas 1.5 is clamped to 1 and does count as
    // one.
    processor.setSwing (std::numeric_limits<float>::infinity());
    EXPECT_FALSE (processor.grooveSettings.swingUser());
    processor.setSwing (1.5f);
    EXPECT_EQ (processor.grooveSettings.swing(), 1.0f);
    EXPECT_TRUE (processor.grooveSettings.swingUser());
}

TEST (LaneAccessors, keyTextNamesTheKeyOfMelodicLanesOnly)
{
    RenderTestProcessor processor;
    for (int l : { 0, 5 })
    {
        processor.installPreparedSampleForTesting (l, makeDc (4800, 0.5f));
        // Roots count semitones from C, so 9 is A. Both lanes get the same key, and the differing
        // texts come from the lane alone.
        processor.changeLane (l, [] (LaneState& s) { s.keyKnown = true; s.detectedRoot = 9; s.detectedMinor = true; });
    }
    EXPECT_EQ (processor.getLaneKeyText (5), "A min");
    EXPECT_EQ (processor.getLaneKeyText (0), "");
    processor.changeLane (5, [] (LaneState& s) { s.keyKnown = false; });
    EXPECT_EQ (processor.getLaneKeyText (5), "?");
}

TEST (LaneAccessors, badLanesReadDefaultsAndChangeNothing)
{
    RenderTestProcessor processor;
    const auto* snapshot = processor.getPublishedSnapshot();
    // Just below, just above and far beyond the valid lanes 0 to 8.
    for (int bad : { -1, 9, 1 << 30 })
    {
        processor.setLaneVolume (bad, 2.0f);
        processor.setLaneStep (bad, 0, true);
        processor.setLaneMute (bad, true);
        processor.setLaneTrim (bad, 0.2f, 0.4f);
        EXPECT_EQ (processor.getLaneVolume (bad), 1.0f);
        EXPECT_EQ (processor.getLaneRepeatCycle (bad), 4);
        EXPECT_EQ (processor.getLaneStepVelocity (bad, 0), 100);
        EXPECT_EQ (processor.getLaneEffectiveCategory (bad), -1);
        EXPECT_EQ (processor.getLaneDisplayCategory (bad), -1);
        EXPECT_EQ (processor.getLaneTargetRoot (bad), -1);
        EXPECT_FALSE (processor.isLaneTuningLocked (bad));
        EXPECT_FALSE (processor.isLaneAudible (bad));
        EXPECT_FALSE (processor.laneHasCandidates (bad));
        EXPECT_FALSE (processor.loadLaneSample (bad, juce::File ("/nonexistent.wav")));
        EXPECT_TRUE (processor.getLaneCuts (bad).empty());
        EXPECT_EQ (processor.getLaneWaveform (bad).frames, 0);
    }
    // A valid lane with a step past the end reads the default velocity too.
    EXPECT_EQ (processor.getLaneStepVelocity (0, 40), 100);
    // The same pointer as at the start: none of the setters above published anything.
    EXPECT_EQ (processor.getPublishedSnapshot(), snapshot);
}

TEST (LaneAccessors, paintReadsReturnDefaultsWithoutWaitingWhileAWorkerHoldsTheLaneLock)
{
    RenderTestProcessor processor;
    processor.installPreparedSampleForTesting (2, makeDc (4800, 0.5f));
    // Shows that the sample can be read while the lock is free, so the 0 frames further down come
    // from the lock and not from an empty lane.
    ASSERT_EQ (processor.getLaneWaveform (2).frames, 4800);

    std::atomic<bool> held { false }, release { false };
    std::thread worker ([&]
    {
        // The callback runs with the lane lock held, so spinning inside it keeps the lane locked
        // until release is set.
        processor.changeLane (2, [&] (LaneState&)
        {
            held = true;
            while (! release.load())
                std::this_thread::yield();
        });
    });
    // Without this wait the reads could run before the worker has the lock.
    while (! held.load())
        std::this_thread::yield();

    // Release is set only after both reads, so a read that waited for the lock would hang the test
    // here.
    const auto waveform = processor.getLaneWaveform (2);
    const auto info = processor.getLaneInfo (2);
    release = true;
    // The checks come after the join, because leaving the test with the thread still joinable
    // would end the program.
    worker.join();

    EXPECT_EQ (waveform.frames, 0);
    EXPECT_EQ (waveform.playPosition, -1.0);
    EXPECT_FALSE (info.hasSample);
}
