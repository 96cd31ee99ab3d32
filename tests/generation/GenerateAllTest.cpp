/*
 * Runs whole generations on a processor with the demo pack and checks the lanes, groove, history,
 * pre-loaded picks and log they leave behind. The number given to run selects the work: -1
 * generates for all lanes, 0 and up renews that one lane, -3 undoes and -4 redoes. Since run waits
 * for the published result and an idle worker, lanes can be read straight after it. The tests
 * about overlap queue a request without waiting, or hook into it, so that a state restore or the
 * processor's destruction falls into a running generation.
 */
#include "engine/RenderHarness.h"
#include "generation/DemoPackProcessor.h"
#include "library/LoopTempoRules.h"
#include "library/LoopWarpEngine.h"
#include "support/LogReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <thread>

namespace
{
int countLines (const juce::String& text)
{
    int n = 0;
    for (const auto& line : readLogLines())
        n += line.contains (text) ? 1 : 0;
    return n;
}

// True only for 16 steps with exactly 0, 4, 8 and 12 set; an extra hit between the beats fails
// just like a missing one.
bool isFourOnTheFloor (const LaneState& lane)
{
    for (int i = 0; i < lane.patternLength; ++i)
        if ((lane.steps[(size_t) i] != 0) != (i % 4 == 0))
            return false;
    return lane.patternLength == 16;
}

bool inPack (const juce::String& path)
{
    return juce::File (path).isAChildOf (demoPack());
}

// The shape is compared first because the loops index both buffers with the size of the first. The
// small tolerance accepts rounding differences between two renders.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs (a.getSample (c, i) - b.getSample (c, i)) > 1.0e-6f)
                return false;
    return true;
}

/** The loop lanes whose audio differs from a fresh render of their loop at the lane's tuning, the
    host tempo and the processor's swing. Drum-like lanes may hold either warp mode's render: the
    one made when the loop was installed or the re-render pass's. */
std::vector<int> lanesPlayingStaleRenders (GeneratingProcessor& processor)
{
    std::vector<int> stale;
    for (int i = 0; i < laneCount; ++i)
    {
        const auto lane = processor.laneCopy (i);
        // Lanes without a loop, a prepared sample or a playing buffer have nothing to compare and
        // do not count as stale.
        if (! lane.isLoop || lane.prepared == nullptr || lane.playBuffer == nullptr)
            continue;
        // The user's tuning and the automatic transposition are added before clamping, so 12 + 9
        // semitones gives 18, not 21.
        const double tuning = juce::jlimit (-18.0, 18.0, lane.semitones + lane.autoTranspose);
        // The folded tempo has to come first: both the warp target and the render below are worked
        // out from it, not from the file's own tempo.
        const double fileBpm = foldLoopTempo (lane.fileBpm, lane.loopBars, processor.hostBpm.load(), processor.hostTempoKnown.load()).bpm;
        const double target = warpTargetBpm (fileBpm, processor.hostBpm.load(), processor.hostTempoKnown.load());
        // A negative category means the lane's own index decides. Lane 3 without a category is
        // type 3 and drum-like; lane 0 is type 0 and is not.
        const int type = lane.category < 0 ? i : lane.category;
        const bool drumLike = (type >= 1 && type <= 4) || type == 9;

        bool matches = false;
        // The plain mode is tried first; the drum mode is rendered only if that did not match and
        // the lane is drum-like, which spares needless renders.
        for (const bool drumMode : { false, true })
        {
            if (matches || (drumMode && ! drumLike))
                break;
            const auto fresh = renderWarpedLoop (*lane.prepared, tuning, fileBpm, target, lane.sampleRate, nullptr,
                                                 processor.grooveSettings.swing(), drumMode);
            // A null result stands for the prepared sample itself, so the lane must then be
            // playing that audio unchanged.
            matches = matches || sameAudio (fresh != nullptr ? *fresh : *lane.prepared, *lane.playBuffer);
        }
        if (! matches)
            stale.push_back (i);
    }
    return stale;
}

// Changes the stored tuning; where a test needs the audio to follow, it asks for a re-render
// itself and waits for it.
void setAllSemitones (GeneratingProcessor& processor, int semitones)
{
    for (int i = 0; i < laneCount; ++i)
        processor.changeLane (i, [semitones] (LaneState& l) { l.semitones = semitones; });
}
} // namespace

TEST (GenerateAll, fillsUnheldLanesWithLoopsAndLeavesHeldLanesAlone)
{
    GeneratingProcessor processor;
    ASSERT_TRUE (processor.indexed);

    // The held lane gets a constant signal, a path outside the pack and a single hit on step 5, so
    // a generation that touched its audio, file or pattern would show.
    auto held = makeDc (44100, 0.25f, 44100.0);
    held.isLoop = true;
    held.fileName = "held.wav";
    processor.installPreparedSampleForTesting (1, held);
    processor.changeLane (1, [] (LaneState& l) {
        l.samplePath = "/elsewhere/held.wav";
        l.steps.fill (0);
        l.steps[5] = 1;
        l.hold = true;
    });
    const auto heldBefore = processor.laneCopy (1);
    // All steps set is not four on the floor, so the later check passes only if the run has
    // written a new pattern.
    processor.changeLane (0, [] (LaneState& l) { l.steps.fill (1); });
    // Lane 7 gives up its tuning lock and gets values that must be cleared; lane 6 keeps its lock,
    // so its -3 must survive the same run.
    processor.changeLane (7, [] (LaneState& l) {
        l.tuneLocked = false;
        l.semitones = 4;
        l.targetRoot = 2;
    });
    processor.changeLane (6, [] (LaneState& l) { l.semitones = -3; });

    ASSERT_TRUE (processor.run (-1));
    const auto lanes = processor.lanesNow();

    // Comparing pointers proves that the lane still plays the same buffer, not a new render that
    // sounds alike.
    EXPECT_EQ (lanes[1].playBuffer, heldBefore.playBuffer);
    EXPECT_EQ (lanes[1].samplePath, heldBefore.samplePath);
    EXPECT_EQ (lanes[1].steps, heldBefore.steps);

    int loops = 0;
    for (int i = 0; i < laneCount; ++i)
    {
        // A lane may stay empty when nothing is installed in it, so empty ones are skipped here
        // and the minimum of six catches a run that fills too few.
        if (i == 1 || lanes[(size_t) i].playBuffer == nullptr)
            continue;
        EXPECT_TRUE (lanes[(size_t) i].isLoop) << i;
        EXPECT_TRUE (inPack (lanes[(size_t) i].samplePath)) << i;
        ++loops;
    }
    EXPECT_GE (loops, 6);
    EXPECT_TRUE (isFourOnTheFloor (lanes[0])) << "KICK keeps four on the floor";
    EXPECT_EQ (lanes[7].semitones, 0) << "without TUNE LOCK the tuning is reset";
    EXPECT_EQ (lanes[7].targetRoot, -1);
    EXPECT_EQ (lanes[6].semitones, -3) << "with TUNE LOCK it stays";
    EXPECT_EQ (lanes[6].targetRoot, 9);

    ASSERT_TRUE (lanes[3].samplePath.isNotEmpty());
    ASSERT_TRUE (lanes[4].samplePath.isNotEmpty());
    EXPECT_NE (lanes[3].samplePath, lanes[4].samplePath) << "two PERC lanes prefer different loops";

    EXPECT_EQ (processor.undoSteps(), 1u);
    EXPECT_EQ (processor.grooveSettings.stepCount(), 32);

    const auto lines = readLogLines();
    // The later searches begin at this index, so the picks and ready lines found are ones written
    // after the start line.
    const int start = findLogLine (lines, "GENERATE ALL start  scopePacks=0  files=");
    ASSERT_GE (start, 0);
    EXPECT_GE (findLogLine (lines, "GENERATE ALL picks:", start), 0);
    EXPECT_GE (findLogLine (lines, "GENERATE ALL ready in ", start), 0);
    EXPECT_GE (lines.indexOf ("   lane 1 HOLD"), 0);
    EXPECT_GE (countLines (" locked=1 now=held.wav"), 1);
}

TEST (GenerateAll, undoAndRedoRestoreFilesPatternsAndTuning)
{
    GeneratingProcessor processor (2);
    ASSERT_TRUE (processor.indexed);

    ASSERT_TRUE (processor.run (-1));
    const auto first = processor.lanesNow();
    const float swingAfterFirst = processor.grooveSettings.swing();
    // Set between the two runs, so it belongs to the state the second run saves for undo, while
    // the first run's own result had another value.
    processor.changeLane (6, [] (LaneState& l) { l.semitones = 3; });

    ASSERT_TRUE (processor.run (-1));
    const auto second = processor.lanesNow();
    EXPECT_EQ (second[6].semitones, 3) << "TUNE LOCK keeps the user's tuning";
    int changedFiles = 0;
    for (int i = 0; i < laneCount; ++i)
        changedFiles += first[(size_t) i].samplePath != second[(size_t) i].samplePath ? 1 : 0;
    EXPECT_GE (changedFiles, 3) << "lanes with another fitting loop move on to it";
    // No generation has seen this value. Undo must save it before it restores 3, or redo could not
    // bring back -1.
    processor.changeLane (6, [] (LaneState& l) { l.semitones = -1; });
    EXPECT_EQ (processor.undoSteps(), 2u);
    processor.setLaneHold (2, true);   // held since: undo leaves it alone
    // Marks the swing as hand-set and moves it away from both runs, so the undo has to overwrite a
    // user value to pass.
    processor.grooveSettings.setSwingUser (true);
    processor.grooveSettings.setSwing (0.66f);

    ASSERT_TRUE (processor.run (-3));
    auto now = processor.lanesNow();
    EXPECT_EQ (now[2].samplePath, second[2].samplePath);
    EXPECT_EQ (now[2].steps, second[2].steps);
    EXPECT_FLOAT_EQ (processor.grooveSettings.swing(), swingAfterFirst) << "undo brings the groove's swing back over a hand-set one";
    // With the hold released, redo may write to lane 2 as well. The undo had skipped it, so it
    // already holds the second run's pick and must end with the same one.
    processor.setLaneHold (2, false);
    for (int i = 0; i < laneCount; ++i)
    {
        if (i == 2)
            continue;
        EXPECT_EQ (now[(size_t) i].samplePath, first[(size_t) i].samplePath) << i;
        EXPECT_EQ (now[(size_t) i].steps, first[(size_t) i].steps) << i;
        EXPECT_EQ (now[(size_t) i].stepVel, first[(size_t) i].stepVel) << i;
        EXPECT_EQ (now[(size_t) i].patternLength, first[(size_t) i].patternLength) << i;
    }
    EXPECT_EQ (now[6].semitones, 3);
    // One of the two undo steps has moved over to the redo list; the redo below moves it back.
    EXPECT_EQ (processor.undoSteps(), 1u);
    EXPECT_EQ (processor.redoSteps(), 1u);

    ASSERT_TRUE (processor.run (-4));
    now = processor.lanesNow();
    for (int i = 0; i < laneCount; ++i)
    {
        EXPECT_EQ (now[(size_t) i].samplePath, second[(size_t) i].samplePath) << i;
        EXPECT_EQ (now[(size_t) i].steps, second[(size_t) i].steps) << i;
    }
    EXPECT_EQ (now[6].semitones, -1);
    EXPECT_EQ (processor.redoSteps(), 0u);

    // An empty list does nothing, and a new generation ends the redo road.
    ASSERT_TRUE (processor.run (-4));
    // The redo before this found an empty list and still completed. This undo puts one step on the
    // redo list so that the next generation has something to clear.
    ASSERT_TRUE (processor.run (-3));
    EXPECT_EQ (processor.redoSteps(), 1u);
    ASSERT_TRUE (processor.run (-1));
    EXPECT_EQ (processor.redoSteps(), 0u);
}

TEST (GenerateAll, undoAndRedoPlayRendersMadeAtTheRestoredTuningAndSwing)
{
    GeneratingProcessor processor (4);
    ASSERT_TRUE (processor.indexed);
    // With the swing set by hand, both runs use 0.18, so the first undo changes the tuning alone.
    processor.grooveSettings.setSwingUser (true);
    processor.grooveSettings.setSwing (0.18f);
    ASSERT_TRUE (processor.run (-1));
    setAllSemitones (processor, 5);
    ASSERT_TRUE (processor.run (-1));
    setAllSemitones (processor, 2);
    // The counter is read before the request and must grow before the idle check; waiting for idle
    // alone could succeed before the pass has even begun.
    const auto passes = processor.generationProtocol.completedPasses();
    processor.requestReRender();
    ASSERT_TRUE (waitUntil ([&] { return processor.generationProtocol.completedPasses() > passes; }));
    ASSERT_TRUE (processor.waitUntilIdle());
    // The starting point must be fresh at tuning 2, otherwise the checks after undo and redo would
    // not show which step left an old render.
    ASSERT_TRUE (lanesPlayingStaleRenders (processor).empty());

    // Undo brings the tuning back (the swing is the same).
    ASSERT_TRUE (processor.run (-3));
    // The second run started with all lanes at 5, so that is what its undo step holds; the 2 set
    // afterwards comes back with the redo.
    EXPECT_EQ (processor.laneCopy (6).semitones, 5);
    // Comparing with an empty list instead of asking for empty() makes a failure print the numbers
    // of the stale lanes.
    EXPECT_EQ (lanesPlayingStaleRenders (processor), std::vector<int> {});

    // Redo brings tuning and swing back while the user's swing is elsewhere.
    processor.grooveSettings.setSwing (0.30f);
    ASSERT_TRUE (processor.run (-4));
    EXPECT_EQ (processor.laneCopy (6).semitones, 2);
    EXPECT_FLOAT_EQ (processor.grooveSettings.swing(), 0.18f);
    EXPECT_EQ (lanesPlayingStaleRenders (processor), std::vector<int> {});
}

TEST (GenerateAll, aSecondRunTakesThePreloadedPicks)
{
    GeneratingProcessor processor (3);
    ASSERT_TRUE (processor.indexed);

    ASSERT_TRUE (processor.run (-1));
    // Loop lanes are counted after the first run, as an upper limit for how many loops the second
    // can report as pre-rendered.
    const int loopLanes = [&] {
        int n = 0;
        for (const auto& l : processor.lanesNow())
            n += l.isLoop ? 1 : 0;
        return n;
    }();

    ASSERT_TRUE (processor.run (-1));
    EXPECT_GT (preRenderedOfLastRun(), 0);
    EXPECT_LE (preRenderedOfLastRun(), loopLanes);

    // A hand-set swing keeps the pre-loaded samples but none of their renders.
    processor.grooveSettings.setSwingUser (true);
    processor.grooveSettings.setSwing (0.55f);
    ASSERT_TRUE (processor.run (-1));
    // Exactly 0 is needed: the swing is part of each render, so none fits any more, while -1 would
    // mean that no ready line was found.
    EXPECT_EQ (preRenderedOfLastRun(), 0);
}

TEST (GenerateAll, allLanesOnHoldStillRecordAStepAndChangeTheGroove)
{
    GeneratingProcessor processor;
    ASSERT_TRUE (processor.indexed);
    for (int i = 0; i < laneCount; ++i)
        processor.setLaneHold (i, true);
    // A count of 16 makes the 32 expected later a change made by the run, not a leftover.
    processor.grooveSettings.setStepCount (16);
    // Fixes the next style at 2 and hands the pending fills back as they are, so the style and its
    // swing of 0.30 can be predicted.
    processor.generationProtocol.drawNext (2, processor.generationProtocol.pendingFills());
    const auto before = processor.lanesNow();

    ASSERT_TRUE (processor.run (-1));
    EXPECT_EQ (processor.undoSteps(), 1u);
    EXPECT_EQ (processor.grooveSettings.grooveStyle(), 2);
    EXPECT_FLOAT_EQ (processor.grooveSettings.swing(), 0.30f);
    EXPECT_EQ (processor.grooveSettings.stepCount(), 32);
    const auto after = processor.lanesNow();
    for (int i = 0; i < laneCount; ++i)
        EXPECT_EQ (after[(size_t) i].steps, before[(size_t) i].steps) << i;
    EXPECT_GE (readLogLines().indexOf ("   lane 8 HOLD"), 0);
}

TEST (GenerateLane, renewsOneLaneWithoutTouchingTheGrooveOrTheHistory)
{
    GeneratingProcessor processor (4);
    ASSERT_TRUE (processor.indexed);
    ASSERT_TRUE (processor.run (-1));
    const auto before = processor.lanesNow();
    const auto style = processor.grooveSettings.grooveStyle();
    const auto swing = processor.grooveSettings.swing();
    // The step count and the kick pattern are put wrong on purpose: renewing lane 0 must restore
    // both, while style and swing stay as they were.
    processor.grooveSettings.setStepCount (16);
    processor.changeLane (0, [] (LaneState& l) { l.steps.fill (1); });

    ASSERT_TRUE (processor.run (0));
    const auto after = processor.lanesNow();
    EXPECT_TRUE (isFourOnTheFloor (after[0]));
    EXPECT_EQ (processor.grooveSettings.grooveStyle(), style);
    EXPECT_FLOAT_EQ (processor.grooveSettings.swing(), swing);
    EXPECT_EQ (processor.grooveSettings.stepCount(), 32);
    // The one step comes from the full generation above; renewing a single lane adds none.
    EXPECT_EQ (processor.undoSteps(), 1u);
    for (int i = 1; i < laneCount; ++i)
        EXPECT_EQ (after[(size_t) i].playBuffer, before[(size_t) i].playBuffer) << i;

    // On HOLD, GENERATE leaves the lane alone.
    processor.setLaneHold (5, true);
    // A request for a held lane still completes, so waiting for it does not hang; the lane just
    // keeps its buffer.
    ASSERT_TRUE (processor.run (5));
    EXPECT_EQ (processor.laneCopy (5).playBuffer, after[5].playBuffer);
}

namespace
{
using LanePicks = std::vector<std::pair<juce::String, decltype (LaneState::steps)>>;

/** The lanes' files and patterns: what a generation changes and its undo step keeps. */
LanePicks picksOf (GeneratingProcessor& processor)
{
    // Entry i belongs to lane i, so comparing two such lists compares the processors lane by lane.
    LanePicks picks;
    for (const auto& lane : processor.lanesNow())
        picks.emplace_back (lane.samplePath, lane.steps);
    return picks;
}
} // namespace

TEST (GenerateAll, aStateRestoredWhileItRunsIsAppliedWholeAfterIt)
{
    GeneratingProcessor source (3);
    ASSERT_TRUE (source.indexed);
    ASSERT_TRUE (source.run (-1));
    const auto state = savedState (source);

    // Another seed than the source's, so the generated picks are not simply a repeat of the ones
    // in the restored state.
    GeneratingProcessor processor (4);
    ASSERT_TRUE (processor.indexed);
    // Declared before the hook, whose callback refers to it, so the hook is destroyed first and
    // cannot reach a dead thread object.
    std::thread restorer;
    GenerationRequestHook hook ([&] (int32_t request) {
        // Only the first full generation starts the restore. Assigning to a thread that is still
        // joinable would end the program.
        if (request != -1 || restorer.joinable())
            return;
        // The restore starts while GENERATE ALL is under way, and has long reached the lanes when
        // the generation goes on.
        restorer = std::thread ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    });
    ASSERT_TRUE (processor.run (-1));
    ASSERT_TRUE (restorer.joinable());
    restorer.join();
    // Joining ends the restore call, but the worker may still have work left, so the state is
    // compared only once it is idle.
    ASSERT_TRUE (processor.waitUntilIdle());

    EXPECT_TRUE (savedState (processor) == state) << "every lane as restored, none as generated";
}

TEST (GenerateAll, requestedWhileAStateIsRestoredItStartsFromTheWholeRestoredState)
{
    GeneratingProcessor source (5);
    ASSERT_TRUE (source.indexed);
    ASSERT_TRUE (source.run (-1));
    const auto state = savedState (source);
    const auto restoredPicks = picksOf (source);

    GeneratingProcessor processor (6);
    ASSERT_TRUE (processor.indexed);
    ASSERT_TRUE (processor.run (-1));
    // The two grooves must differ, or neither the wait for lane 0 nor the final comparison would
    // prove anything.
    ASSERT_NE (picksOf (processor), restoredPicks);

    std::thread restorer ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    // Lane 0 showing the restored file means the restore has reached the lanes. The result is not
    // checked, because the test accepts both orders.
    waitUntil ([&] { return processor.getLaneSamplePath (0) == restoredPicks[0].first; }, 10000);
    processor.queueGeneration (-1);   // while the later lanes are still being restored, most runs
    restorer.join();
    ASSERT_TRUE (processor.waitForRequests() && processor.waitUntilIdle());

    // Either order is whole: the restore came last, or the generation's undo step is the restored groove.
    if (picksOf (processor) != restoredPicks)
    {
        // Other picks mean the generation came last; undoing it must then give the complete
        // restored groove, not a mixture of old and restored lanes.
        ASSERT_TRUE (processor.run (-3));
        EXPECT_EQ (picksOf (processor), restoredPicks);
    }
}

TEST (GenerationWorker, aSettledTempoChangeReWarpsTheLoopsOnce)
{
    GeneratingProcessor processor (5);
    ASSERT_TRUE (processor.indexed);
    ASSERT_TRUE (processor.run (-1));

    int loopLane = -1;
    // Takes the first loop lane with a known render tempo, since only there can the new tempo be
    // read back.
    for (int i = 0; i < laneCount && loopLane < 0; ++i)
        if (processor.laneCopy (i).isLoop && processor.laneCopy (i).renderBpm > 0.0)
            loopLane = i;
    ASSERT_GE (loopLane, 0);
    // Holding on to the old buffer keeps its address from being reused, so a different pointer
    // later really is a new render.
    const auto bufferBefore = processor.laneCopy (loopLane).playBuffer;

    const auto passesBefore = processor.generationProtocol.completedPasses();
    processor.hostBpm = 128.0;
    ASSERT_TRUE (waitUntil ([&] { return std::abs (processor.laneCopy (loopLane).renderBpm - 128.0) < 0.01; }));
    EXPECT_NE (processor.laneCopy (loopLane).playBuffer, bufferBefore);
    ASSERT_TRUE (processor.waitUntilIdle());
    // Read only after the worker is idle, so that a pass still finishing is not mistaken below for
    // one started by a steady tempo.
    const auto passesAfter = processor.generationProtocol.completedPasses();
    EXPECT_GE (passesAfter, passesBefore + 1);

    // A steady tempo starts no further passes.
    std::this_thread::sleep_for (std::chrono::milliseconds (1200));
    EXPECT_EQ (processor.generationProtocol.completedPasses(), passesAfter);
}

TEST (Prefetch, followsEachRequestForItsLanesOnly)
{
    GeneratingProcessor processor (6);
    ASSERT_TRUE (processor.indexed);
    ASSERT_TRUE (processor.run (-1));
    EXPECT_GE (processor.generationProtocol.pendingStyle(), 0) << "the next style is drawn ahead";
    EXPECT_FLOAT_EQ (processor.generationProtocol.prefetchSwing(), -1.0f);

    // Keeps the prepared samples themselves, so the comparison after the next request can tell an
    // untouched slot from one loaded again.
    std::array<VantrelAudioProcessor::SharedPreparedSample, laneCount> before;
    for (int i = 0; i < laneCount; ++i)
    {
        EXPECT_TRUE (processor.prefetchSlot (i).ready) << i;
        before[(size_t) i] = processor.prefetchSlot (i).prepared;
    }

    // Renewing lane 3 uses up its pick alone: that slot must be filled again, and the others must
    // still hold the same objects.
    ASSERT_TRUE (processor.run (3));
    for (int i = 0; i < laneCount; ++i)
    {
        EXPECT_TRUE (processor.prefetchSlot (i).ready) << i;
        if (i != 3)
        {
            EXPECT_EQ (processor.prefetchSlot (i).prepared, before[(size_t) i]) << i;
        }
    }

    // Other packs selected: every pre-loaded pick is stale.
    processor.setScopes ({ 0 });
    ASSERT_TRUE (processor.run (-1));
    EXPECT_EQ (preRenderedOfLastRun(), 0);
}

TEST (Prefetch, withEveryLaneOnHoldOnlyTheStyleIsDrawn)
{
    GeneratingProcessor processor (7);
    ASSERT_TRUE (processor.indexed);
    for (int i = 0; i < laneCount; ++i)
        processor.setLaneHold (i, true);
    // The run has no lane to fill, yet it must still draw the next style while leaving the slots
    // of the held lanes empty.
    ASSERT_TRUE (processor.run (-1));
    EXPECT_GE (processor.generationProtocol.pendingStyle(), 0);
    for (int i = 0; i < laneCount; ++i)
        EXPECT_FALSE (processor.prefetchSlot (i).ready) << i;
}

TEST (AddPackAndGenerate, indexesSelectsOnlyThatPackAndGeneratesFromIt)
{
    const auto other = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Other Pack");
    other.createDirectory();

    GeneratingProcessor processor;
    ASSERT_TRUE (processor.indexed);
    processor.setScopes ({ 0 });
    const auto versionBefore = processor.scopesVersionNow();

    const auto result = processor.addPackIndexAndGenerate (other);
    // The count covers the whole library, not just the added folder, so an empty pack leaves it at
    // the number of demo entries.
    EXPECT_EQ (result.fileCount, (int32_t) DemoPackWriter().entries().size()) << "an empty pack adds no rows";
    const auto scopes = processor.getScopes();
    ASSERT_EQ (scopes.size(), 1u);
    EXPECT_EQ (processor.getPackNames().size(), 2);
    EXPECT_GT (processor.scopesVersionNow(), versionBefore);
    EXPECT_NE (scopes.front(), 0) << "only the new pack is selected";

    // The call above has queued a generation of its own; it has to finish before the next pack
    // call, so the two do not overlap.
    ASSERT_TRUE (processor.waitForRequests());
    ASSERT_TRUE (processor.waitUntilIdle());

    // Adding a known folder again selects the existing pack 0 and leaves the file count as it was,
    // so its files are not indexed twice.
    const auto again = processor.addPackIndexAndGenerate (demoPack());
    EXPECT_EQ (processor.getScopes(), std::vector<int32_t> { 0 });
    ASSERT_TRUE (processor.waitForRequests());
    ASSERT_TRUE (processor.waitUntilIdle());
    EXPECT_EQ (again.fileCount, result.fileCount);
    int named = 0;
    for (int lane = 0; lane < laneCount; ++lane)
        named += processor.laneCopy (lane).name.isNotEmpty() ? 1 : 0;
    EXPECT_EQ (named, laneCount) << "the demo pack has a loop for every lane";
}

TEST (GenerateAll, deletingTheProcessorWhileItRunsFinishesWithinASecond)
{
    // A host closing a project right after GENERATE ALL: at once, while the picks load and warp, and
    // around the time the lanes are installed. The thread sanitizer slows every step several times.
#if defined (__SANITIZE_THREAD__)
    const auto limit = std::chrono::seconds (10);
#else
    const auto limit = std::chrono::seconds (1);
#endif
    for (const int delayMs : { 0, 40, 150, 350, 600 })
    {
        auto processor = std::make_unique<GeneratingProcessor>();
        ASSERT_TRUE (processor->indexed);
        // Returns without waiting for the result, so the delay that follows decides which stage of
        // the generation the deletion hits.
        processor->requestGenerateAll();
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

        const auto start = std::chrono::steady_clock::now();
        // Only the destructor is timed; building the processor and indexing the pack happen before
        // the clock starts.
        processor.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT (took, limit) << "deleted " << delayMs << " ms after GENERATE ALL";
        EXPECT_GE (countLines ("CLOSE  library worker"), 1);
    }
}
