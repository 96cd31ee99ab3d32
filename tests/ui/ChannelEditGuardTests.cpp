/*
 * Checks that edits and gestures from a panel reach only the channel the panel has loaded. The
 * fixture plays the panel's owner: it supplies the selected channel, records each begin and end
 * the guard reports, and counts reload requests. A test calls loaded() first, then changes the
 * selection, hides the panel or holds the mouse, and compares what the guard allowed and reported.
 */
#include "ui/controls/ChannelEditGuard.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace
{
// One begin or end reported by the guard. Equality lets a test compare the whole sequence, so a
// missing, repeated or misordered call fails.
struct GestureCall
{
    int channel, index;
    bool begin;
    bool operator== (const GestureCall& o) const { return channel == o.channel && index == o.index && begin == o.begin; }
};

// The guard is declared last and so destroyed first: its destructor may still report ends, which
// need calls and panel alive. It reads selected through the lambda, so a test moves the selection
// by assigning the field.
struct GuardFixture
{
    juce::Component panel;
    int selected = 4;
    std::vector<GestureCall> calls;
    int reloads = 0;
    std::unique_ptr<ChannelEditGuard> guard = std::make_unique<ChannelEditGuard> (
        panel, [this] { return selected; }, [this] (int c, int i, bool b) { calls.push_back ({ c, i, b }); });

    GuardFixture()
    {
        // A JUCE component starts invisible; without this the later setVisible (false) would
        // change nothing and the hide case would not be exercised.
        panel.setVisible (true);
        guard->onChannelChanged = [this] { ++reloads; };
    }
};
} // namespace

TEST (ChannelEditGuard, WritesOnlyToTheLoadedChannelAndAsksForAReloadWhenItMoved)
{
    GuardFixture f;
    EXPECT_EQ (f.guard->writableChannel(), -1) << "nothing loaded yet";
    EXPECT_EQ (f.reloads, 0);

    f.guard->loaded (4);
    EXPECT_EQ (f.guard->writableChannel(), 4);
    ASSERT_TRUE (f.guard->beginGesture (2));

    // A state restore reorders the rows mid-drag: the same row now shows channel 7.
    f.selected = 7;
    EXPECT_EQ (f.guard->writableChannel(), -1);
    EXPECT_EQ (f.reloads, 1);
    EXPECT_FALSE (f.guard->beginGesture (3)) << "no gesture may begin on a channel the panel did not load";
    // The gesture begun on channel 4 is ended on 4, although the row already shows 7, and the
    // refused index 3 leaves no entry.
    EXPECT_EQ (f.calls, (std::vector<GestureCall> { { 4, 2, true }, { 4, 2, false } }));

    f.guard->loaded (7);
    EXPECT_EQ (f.guard->writableChannel(), 7);
    EXPECT_EQ (f.reloads, 2) << "only the refused writes asked for a reload";
}

TEST (ChannelEditGuard, EveryWayOutEndsOpenGesturesOnceOnTheirChannel)
{
    struct Case
    {
        const char* name;
        std::function<void (GuardFixture&)> leave;
    };
    const Case cases[] = {
        { "channel change", [] (GuardFixture& f) { f.guard->loaded (1); } },
        { "hide", [] (GuardFixture& f) { f.panel.setVisible (false); } },
        { "module switch", [] (GuardFixture& f) { f.guard->endAllGestures(); } },
        { "destruction", [] (GuardFixture& f) { f.guard.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GuardFixture f;
        f.guard->loaded (4);
        ASSERT_TRUE (f.guard->beginGesture (0));
        ASSERT_TRUE (f.guard->beginGesture (5));
        EXPECT_TRUE (f.guard->beginGesture (5)) << "an open gesture is not begun twice";
        c.leave (f);
        EXPECT_EQ (f.calls, (std::vector<GestureCall> { { 4, 0, true }, { 4, 5, true }, { 4, 0, false }, { 4, 5, false } }));
        // The destruction case has already reset the guard. In the others, neither a late
        // endGesture nor the destructor may add a fifth call.
        if (f.guard != nullptr)
        {
            EXPECT_FALSE (f.guard->hasOpenGestures());
            f.guard->endGesture (5);
            f.guard.reset();
            EXPECT_EQ (f.calls.size(), 4u) << "an ended gesture is not ended again";
        }
    }
}

TEST (ChannelEditGuard, RefusesGestureIndicesOutOfRange)
{
    GuardFixture f;
    // With a channel loaded and selected panel-side as needed only by valid indices, the range
    // check has to refuse before anything is reported.
    f.guard->loaded (0);
    for (int index : { -1, 64, INT_MIN, INT_MAX })
        EXPECT_FALSE (f.guard->beginGesture (index)) << index;
    f.guard->endGesture (-1);
    EXPECT_TRUE (f.calls.empty());
}

TEST (ChannelEditGuard, APressHeldAcrossAChannelChangeWritesNothingUntilReleased)
{
    GuardFixture f;
    juce::Component dial;
    f.panel.setSize (100, 40);
    dial.setBounds (10, 10, 30, 20);
    f.panel.addAndMakeVisible (dial);
    PeerMouse mouse (f.panel);
    f.guard->loaded (4);

    mouse.press ({ 20.0f, 20.0f });
    EXPECT_EQ (f.guard->writableChannel(), 4);
    f.selected = 7;   // the panel's refresh reloads while the dial is held
    // Loading 7 makes the loaded and selected channels agree, so the -1 below comes from the held
    // press alone, and no reload is requested.
    f.guard->loaded (7);
    mouse.dragTo ({ 22.0f, 12.0f });
    EXPECT_EQ (f.guard->writableChannel(), -1) << "the held dial must not go on moving channel 7";
    mouse.release ({ 22.0f, 12.0f });
    EXPECT_EQ (f.guard->writableChannel(), 7);
    EXPECT_EQ (f.reloads, 0);
}
