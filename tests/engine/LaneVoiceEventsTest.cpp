/*
 * Feeds hand-made lane views to applyChangeCounters and checks how a voice reacts. An event is
 * signalled by a counter in the view that differs from the one the voice last saw, so the tests
 * raise counters instead of calling event methods. Restart, sample switch, trim and trigger are
 * covered, including two that arrive together.
 */
#include "RenderHarness.h"
#include "engine/LaneVoiceEvents.h"

#include <gtest/gtest.h>

using namespace LaneVoiceEvents;

namespace
{
LaneView viewWithAudio (int frames = 1000)
{
    LaneView v;
    v.sample = makeDc (frames, 1.0f).buffer;
    v.frames = frames;
    return v;
}
} // namespace

TEST (LaneVoiceEvents, restartStopsTheVoiceUnlessTheSampleChangedToo)
{
    auto v = viewWithAudio();
    LaneVoice voice;
    voice.current = v;
    voice.playing = true;
    voice.position = 500.0;

    v.restartCounter = 1;
    applyChangeCounters (voice, v);
    EXPECT_FALSE (voice.playing);
    EXPECT_EQ (voice.position, 0.0);

    voice.playing = true;
    voice.position = 300.0;
    // The restart and the new sample arrive in one view. The restart must not stop the voice here,
    // and the old position, 300, moves to previousPosition.
    v.restartCounter = 2;
    v.sampleCounter = 1;
    v.switchCounter = 1;
    v.switchAtBoundary = true;
    applyChangeCounters (voice, v);
    EXPECT_TRUE (voice.playing);            // the old content plays on until the switch
    EXPECT_TRUE (voice.previousActive);
    EXPECT_TRUE (voice.switchPending);
    EXPECT_EQ (voice.previousPosition, 300.0);
}

TEST (LaneVoiceEvents, trimChangesMoveThePositionOnlyWhenItFallsOutside)
{
    struct Case { double position; float trimStart, trimEnd; double expected; };
    // With 1000 frames the trim region is 250 to 750. The end is exclusive: 749 stays where it is,
    // but 750 goes back to the start at 250.
    const Case cases[] = { { 500.0, 0.25f, 0.75f, 500.0 }, { 100.0, 0.25f, 0.75f, 250.0 },
                           { 750.0, 0.25f, 0.75f, 250.0 }, { 749.0, 0.25f, 0.75f, 749.0 } };
    int counter = 0;
    for (const auto& c : cases)
    {
        auto v = viewWithAudio();
        LaneVoice voice;
        voice.position = c.position;
        v.trimStart = c.trimStart;
        v.trimEnd = c.trimEnd;
        v.trimCounter = ++counter;
        applyChangeCounters (voice, v);
        EXPECT_EQ (voice.position, c.expected) << c.position;
    }
}

TEST (LaneVoiceEvents, triggerStartsFromTheTopAndCancelsADelayedHit)
{
    auto v = viewWithAudio();
    LaneVoice voice;
    voice.position = 42.0;
    voice.delayedHitPending = true;
    voice.delaySamples = 0;
    v.triggerCounter = 1;
    applyChangeCounters (voice, v);
    EXPECT_TRUE (voice.playing);
    EXPECT_TRUE (voice.triggered);
    EXPECT_EQ (voice.position, 0.0);
    EXPECT_FALSE (voice.delayedHitPending);

    LaneVoice empty;
    LaneView noAudio;
    // Without a sample there is nothing to play, so the trigger must not start the voice.
    noAudio.triggerCounter = 1;
    applyChangeCounters (empty, noAudio);
    EXPECT_FALSE (empty.playing);
}
