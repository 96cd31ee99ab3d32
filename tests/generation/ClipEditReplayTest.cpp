/*
 * Checks that a lane's edit log, replayed on its render, rebuilds what the lane holds: played
 * audio, undo and redo buffers, and clipboard. matchesItsReplay does this on a copy of the lane,
 * and the fixture does the same through a saved state loaded into a fresh processor. One test
 * walks through a short sequence of slips, copy and paste; the other makes a long seeded run of
 * mixed edits and checks both lanes after each step.
 */
#include "generation/ClipEditTestSupport.h"
#include "generation/GenerationTestSupport.h"
#include "support/PackSample.h"
#include "library/WaveOverview.h"

#include <gtest/gtest.h>

using namespace clipfixtures;

namespace
{
constexpr int loopLane = 8, otherLane = 5;

// Two null buffers count as equal, but a null and a non-null one do not.
bool sameBuffer (const SharedAudioBuffer& a, const SharedAudioBuffer& b)
{
    return a == b || (a != nullptr && b != nullptr && sameAudio (*a, *b));
}

/** What replaying the lane's log on its render gives must be what the lane holds: the played
    buffer, every undo and redo buffer and the clipboard. */
::testing::AssertionResult matchesItsReplay (const LaneState& lane)
{
    if (lane.sourceBuffer == nullptr)
        return ::testing::AssertionSuccess();
    // The replay rewrites the copy, so the lane's own buffers stay as they were for the
    // comparison.
    LaneState replayed = lane;
    replayed.replayEditLog (lane.sourceBuffer);
    if (! sameBuffer (lane.playBuffer, replayed.playBuffer))
        return ::testing::AssertionFailure() << "the played buffer is not edit state " << lane.activeOps << " of its log";
    for (const bool redo : { false, true })
    {
        const auto& kept = redo ? lane.editRedo : lane.editUndo;
        const auto& expected = redo ? replayed.editRedo : replayed.editUndo;
        // The replayed list is read at the same index, so this relies on the replay keeping both
        // histories at their length and in their order.
        for (size_t i = 0; i < kept.size(); ++i)
            if (! sameBuffer (kept[i].buffer, expected[i].buffer))
                return ::testing::AssertionFailure() << (redo ? "redo" : "undo") << " entry " << i << " is not edit state "
                                                     << kept[i].opCount;
    }
    // A negative clipCount ties the clipboard to no edit state of this log, so there is nothing to
    // compare it with.
    if (lane.clipCount >= 0 && ! sameAudio (lane.clipboard, replayed.clipboard))
        return ::testing::AssertionFailure() << "the clipboard is not its range of edit state " << lane.clipCount;
    return ::testing::AssertionSuccess();
}

/** A processor with a noise loop in the TOP LOOP lane and a one-shot in the BASS lane. */
struct ClipEditReplay : ::testing::Test
{
    GenerationProbe p;
    SharedAudioBuffer loop = noiseBuffer (600, 2, 21);
    SharedAudioBuffer oneShot = noiseBuffer (450, 1, 22);

    void SetUp() override
    {
        p.installPreparedSampleForTesting (loopLane, packSample (loop, true));
        p.installPreparedSampleForTesting (otherLane, packSample (oneShot, false));
    }

    /** A fresh processor given each lane's render, as a reload prepares its file, then the state. */
    void expectSameAudioAfterReopen (const char* when)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        GenerationProbe fresh;
        for (int lane : { loopLane, otherLane })
        {
            // The fresh lane gets the unedited render, not the played buffer. The edits must come
            // from the restored state alone, or they would be applied twice.
            const auto l = p.laneCopy (lane);
            auto sample = packSample (l.sourceBuffer, l.isLoop);
            sample.bars = l.loopBars;
            fresh.installPreparedSampleForTesting (lane, sample);
        }
        // The samples have to be in place first, as the logs in the state are replayed on them.
        fresh.setStateInformation (blob.getData(), (int) blob.getSize());
        for (int lane : { loopLane, otherLane })
            EXPECT_TRUE (sameBuffer (fresh.laneCopy (lane).playBuffer, p.laneCopy (lane).playBuffer)) << when << ", lane " << lane;
    }
};
} // namespace

TEST_F (ClipEditReplay, aCopyBetweenTwoSlipNudgesKeepsThePasteAsApproved)
{
    // Alt+Right, Ctrl+C, Alt+Right, Ctrl+V.
    p.beginSlip (loopLane);
    p.slipTo (loopLane, 1.0f / 16.0f);
    ASSERT_TRUE (p.editClip (loopLane, clipCopy, 0.0f, 0.25f, 0.0f));
    const auto copied = p.laneCopy (loopLane).clipboard;
    // The clipboard is known by the edit state it was copied from. If this nudge were merged into
    // the first slip, that state would change and a replay would copy different audio. So the log
    // must hold two slips; the copy itself adds no op.
    p.beginSlip (loopLane);
    p.slipTo (loopLane, 1.0f / 16.0f);
    EXPECT_EQ (p.laneCopy (loopLane).editOps.size(), 2u) << "the nudge after a copy starts its own op";
    ASSERT_TRUE (p.editClip (loopLane, clipPaste, 0.5f, 0.5f, 0.5f));

    const auto lane = p.laneCopy (loopLane);
    EXPECT_TRUE (sameAudio (lane.clipboard, copied));
    EXPECT_TRUE (matchesItsReplay (lane));
    expectSameAudioAfterReopen ("after the paste");
}

TEST_F (ClipEditReplay, aSeededRandomRunOfEveryEditKeepsEachLaneEqualToItsReplay)
{
    // Selections on a small grid, so that gains repeat ranges and copies meet slips.
    juce::Random random (2026);
    // Nine values from 0 to 1 in steps of an eighth, so a and b are often equal or reversed as
    // well.
    auto grid = [&random] { return (float) random.nextInt (9) / 8.0f; };
    // Each new frame takes the source frame at or before its scaled position: from 600 frames to
    // 560, frame 559 reads 559 * 600 / 560 = 598. As i stays below frames, the index stays inside
    // the source.
    auto render = [] (const LaneState& l, int frames) {
        // A re-render at another tempo: the render changes length and the log is replayed on it.
        auto next = std::make_shared<juce::AudioBuffer<float>> (l.sourceBuffer->getNumChannels(), frames);
        for (int c = 0; c < next->getNumChannels(); ++c)
            for (int i = 0; i < frames; ++i)
                next->setSample (c, i, l.sourceBuffer->getSample (c, i * l.sourceBuffer->getNumSamples() / frames));
        return next;
    };

    constexpr int steps = 3000;
    for (int step = 0; step < steps; ++step)
    {
        // The loop lane gets about three steps in four, since it is the one that is also
        // re-rendered.
        const int lane = random.nextInt (4) == 0 ? otherLane : loopLane;
        const float a = grid(), b = grid();
        const int kind = random.nextInt (12);
        switch (kind)
        {
            case 0: case 1: p.editClip (lane, random.nextInt (9), a, b, grid()); break;
            case 2: p.editClip (lane, clipCopy, a, b, 0.0f); break;
            case 3: p.setRangeGain (lane, a, b, (float) (random.nextInt (13) - 6)); break;
            case 4: p.beginSlip (lane); p.slipTo (lane, (float) (random.nextInt (5) - 2) / 16.0f); break;
            case 5: p.beginMoveSelection (lane); p.moveSelectionTo (lane, a, b, (float) (random.nextInt (5) - 2) / 8.0f); break;
            case 6: p.flipLane (lane); break;
            case 7: case 8: p.undoClipEdit (lane, random.nextBool()); break;
            case 9: p.mixRangeIntoLane (lane == loopLane ? otherLane : loopLane, lane, a, b); break;
            case 10:
                // A whole-lane copy replaces what the target holds, so it is kept rare, about one
                // step in 96, to let long logs build up.
                if (random.nextInt (8) == 0)
                    p.copyLaneContent (lane == loopLane ? otherLane : loopLane, lane);
                break;
            default:
                p.changeLane (loopLane, [&] (LaneState& l) {
                    // Lane copies and their undo can change what this lane holds, so it is checked
                    // again at each re-render.
                    if (! l.isLoop || l.sourceBuffer == nullptr)
                        return;
                    const auto next = render (l, 560 + random.nextInt (80));
                    // Both pointers move to the new render before the replay, so no audio of the
                    // old length is left as the starting point.
                    l.sourceBuffer = l.playBuffer = next;
                    l.replayEditLog (next);
                    // The overview is taken after the replay, because it has to show the edited
                    // audio and not the bare render.
                    computeWaveOverview (*l.playBuffer, l.overviewMin, l.overviewMax);
                });
                break;
        }
        // Both lanes are checked although one was edited, which also catches a mix or copy that
        // disturbs the lane it reads from.
        for (int l : { loopLane, otherLane })
            ASSERT_TRUE (matchesItsReplay (p.laneCopy (l))) << "step " << step << ", kind " << kind << ", lane " << l;
        // Steps 499, 999 and so on up to 2999 give six reopens.
        if (step % 500 == 499)
            expectSameAudioAfterReopen ("after a save");
    }
}
