/*
 * Checks when a sample loaded ahead of time may still be used for a lane. The fixture sets up a
 * processor and a slot that agree on everything, and each case then changes one thing on either
 * side before calling takePick. A change that makes the sample itself unsuitable refuses the pick
 * and empties the slot. A change of tempo, swing or tuning keeps the loaded sample and drops only
 * its finished render.
 */
#include "generation/GenerationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A processor whose lane 5 has a ready pre-loaded pick that matches it in every way. */
struct PickFixture
{
    PickFixture()
    {
        file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("picks/bass_loop.wav");
        file.getParentDirectory().createDirectory();
        // The file has to exist, since a pick whose file is gone is refused. Its content does not
        // matter here because the slot already holds a prepared sample.
        file.replaceWithText ("x");
        processor.hostBpm = 124.0;
        processor.hostTempoKnown = true;
        processor.grooveSettings.setSwing (0.27f);
        processor.changeLane (5, [] (LaneState& l) {
            l.targetRoot = 9;
            l.targetMinor = true;
            l.semitones = 2;
            // Must differ from the slot's file, as a pick equal to the lane's current sample is
            // refused.
            l.samplePath = "/elsewhere/current.wav";
        });
        reset();
    }

    // Fills the slot with the values given to the processor in the constructor. It has to run
    // after that setup, because scopesVersion is copied from the processor's state at this moment.
    void reset()
    {
        auto& slot = processor.prefetchSlot (5);
        slot = {};
        slot.path = file.getFullPathName();
        slot.prepared = std::make_shared<VantrelAudioProcessor::PreparedSample>();
        slot.rendered = std::make_shared<juce::AudioBuffer<float>> (2, 100);
        slot.renderedWith = { 1.5, 124.0, 0.27f };
        slot.hostBpm = 124.0;
        slot.hostTempoKnown = true;
        slot.wantLoop = true;
        slot.ready = true;
        slot.categoryKey = 5;
        slot.scopesVersion = processor.scopesVersionNow();
        slot.targetRoot = 9;
        slot.targetMinor = true;
        slot.semitones = 2;
        slot.swing = 0.27f;
    }

    GenerationProbe processor;
    juce::File file;
};
} // namespace

TEST (PrefetchedPick, aMatchingPickIsOfferedOnceWithItsRender)
{
    PickFixture f;
    PrefetchedPick out;
    ASSERT_TRUE (f.processor.takePick (5, {}, out));
    EXPECT_EQ (out.path, f.file.getFullPathName());
    EXPECT_NE (out.rendered, nullptr);
    EXPECT_DOUBLE_EQ (out.renderedWith.semitones, 1.5);
    EXPECT_DOUBLE_EQ (out.renderedWith.bpm, 124.0);
    // The first call used up the slot, so asking again fails although nothing else has changed.
    EXPECT_FALSE (f.processor.takePick (5, {}, out)) << "a slot is offered once";
    EXPECT_FALSE (f.processor.takePick (4, {}, out));
    EXPECT_FALSE (f.processor.takePick (9, {}, out));
}

TEST (PrefetchedPick, aPickThatNoLongerFitsIsRefused)
{
    const std::vector<std::pair<const char*, std::function<void (PickFixture&)>>> cases {
        { "category", [] (PickFixture& f) { f.processor.changeLane (5, [] (LaneState& l) { l.subtype = 13; }); } },
        { "packs", [] (PickFixture& f) { f.processor.setLibrary ({}, {}, { 0 }); } },
        { "loop flag", [] (PickFixture& f) { f.processor.prefetchSlot (5).wantLoop = false; } },
        { "current file", [] (PickFixture& f) { f.processor.changeLane (5, [&f] (LaneState& l) { l.samplePath = f.file.getFullPathName(); }); } },
        { "deleted", [] (PickFixture& f) { f.file.deleteFile(); } },
        { "not loaded", [] (PickFixture& f) { f.processor.prefetchSlot (5).prepared.reset(); } },
    };
    for (const auto& c : cases)
    {
        // A new fixture for each case, because takePick empties the slot and some cases change the
        // lane or delete the file. The constructor writes the file again.
        PickFixture f;
        c.second (f);
        PrefetchedPick out;
        EXPECT_FALSE (f.processor.takePick (5, {}, out)) << c.first;
        EXPECT_FALSE (f.processor.prefetchSlot (5).ready) << c.first;
        EXPECT_EQ (f.processor.prefetchSlot (5).rendered, nullptr) << c.first << ": a refused pick's audio is let go";
        EXPECT_EQ (f.processor.prefetchSlot (5).prepared, nullptr) << c.first;
    }

    PickFixture f;
    PrefetchedPick out;
    // The second argument lists paths that other lanes hold. Finding the pick's file among them is
    // enough to refuse it.
    EXPECT_FALSE (f.processor.takePick (5, { "/x.wav", f.file.getFullPathName() }, out)) << "another lane has it";
}

TEST (PrefetchedPick, changedTempoSwingOrTuningDropOnlyTheRender)
{
    const std::vector<std::pair<const char*, std::function<void (PickFixture&)>>> cases {
        { "tempo", [] (PickFixture& f) { f.processor.hostBpm = 124.02; } },
        { "tempo known", [] (PickFixture& f) { f.processor.prefetchSlot (5).hostTempoKnown = false; } },
        { "swing", [] (PickFixture& f) { f.processor.grooveSettings.setSwing (0.28f); } },
        { "no swing", [] (PickFixture& f) { f.processor.prefetchSlot (5).swing = -1.0f; } },
        { "semitones", [] (PickFixture& f) { f.processor.changeLane (5, [] (LaneState& l) { l.semitones = 0; }); } },
        { "target root", [] (PickFixture& f) { f.processor.changeLane (5, [] (LaneState& l) { l.targetRoot = 2; }); } },
        { "target minor", [] (PickFixture& f) { f.processor.changeLane (5, [] (LaneState& l) { l.targetMinor = false; }); } },
    };
    for (const auto& c : cases)
    {
        PickFixture f;
        c.second (f);
        PrefetchedPick out;
        ASSERT_TRUE (f.processor.takePick (5, {}, out)) << c.first;
        EXPECT_NE (out.prepared, nullptr) << c.first;
        EXPECT_EQ (out.rendered, nullptr) << c.first;
        // The render settings go back to zero together with the audio, so the 1.5 semitones and
        // 124 BPM of the dropped render are not passed on.
        EXPECT_DOUBLE_EQ (out.renderedWith.semitones, 0.0) << c.first;
        EXPECT_DOUBLE_EQ (out.renderedWith.bpm, 0.0) << c.first;
    }

    PickFixture f;
    // Off by 0.009 BPM and 0.004 swing, the render is kept, while the cases above drop it at 0.02
    // BPM and 0.01 swing. The limits lie between these values.
    f.processor.hostBpm = 124.009;
    f.processor.grooveSettings.setSwing (0.274f);
    PrefetchedPick out;
    ASSERT_TRUE (f.processor.takePick (5, {}, out));
    EXPECT_NE (out.rendered, nullptr) << "within the tolerances the render stays";
}
