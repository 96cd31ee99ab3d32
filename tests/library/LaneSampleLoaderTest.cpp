// The lane sample loader on its own: a lane store, a sample library and the host's tempo, no processor.
#include "library/LaneSampleLoader.h"
#include "support/AudioFixtures.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace
{
using namespace fixtures;

// Members are built in the order of their declaration, and the loader is built from the ones above
// it, so it has to stay below them. The log callback likewise needs the mutex and the lines
// declared before it.
class LaneSampleLoaderAlone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearLibraryFiles();
        formats.registerBasicFormats();
        // createTempFile only picks an unused name, so the folder has to be made before a test
        // writes into it.
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    bool logged (const juce::String& text)
    {
        // The same lock guards the callback that adds lines, so a search never meets a list that
        // is being changed.
        const std::lock_guard<std::mutex> lock (mutex);
        return std::any_of (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.contains (text); });
    }

    std::mutex mutex;
    juce::StringArray lines;
    std::function<void (const juce::String&)> log = [this] (const juce::String& line)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (line);
    };

    GrooveSettings groove;
    LaneStore lanes { groove };
    SampleLibrary library { log };
    GenerationProtocol protocol;
    std::atomic<double> hostBpm { 124.0 };
    std::atomic<bool> hostTempoKnown { true };
    juce::AudioFormatManager formats;
    LaneSampleLoader loader { { lanes, library, groove, protocol, hostBpm, hostTempoKnown, formats, log } };
    juce::File folder = juce::File::createTempFile ("loader");
    juce::File wav = folder.getChildFile ("DP_120_Drum_Loop_01.wav");
};

TEST_F (LaneSampleLoaderAlone, PreparesAFileOnceAndServesItAgainFromTheCache)
{
    // Four bars of four beats at 120 BPM, which makes 8 seconds.
    ASSERT_TRUE (writeWav (wav, drumLoop (120.0, 4 * 4 * 60.0 / 120.0), 44100.0));

    const auto first = loader.loadPreparedSample (0, wav);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isLoop);
    // Compares pointers: the second load must return the very same object, not an equal copy.
    EXPECT_EQ (loader.loadPreparedSample (0, wav), first);

    // laneCount is the first index past the last lane. Both a bad lane and a missing file give
    // null.
    EXPECT_EQ (loader.loadPreparedSample (laneCount, wav), nullptr);
    EXPECT_EQ (loader.loadPreparedSample (0, folder.getChildFile ("missing.wav")), nullptr);
}

TEST_F (LaneSampleLoaderAlone, WarpsALoopToTheHostTempoAndLogsIt)
{
    ASSERT_TRUE (writeWav (wav, drumLoop (120.0, 4 * 4 * 60.0 / 120.0), 44100.0));
    const auto prepared = loader.loadPreparedSample (0, wav);
    ASSERT_NE (prepared, nullptr);
    ASSERT_TRUE (prepared->isLoop);

    LoopRenderFacts madeWith;
    const auto rendered = loader.renderLoopForLane (0, prepared, madeWith, false);
    ASSERT_NE (rendered, nullptr);
    EXPECT_NEAR (madeWith.bpm, 124.0, 0.01);
    // The host's 124 BPM is faster than the file's 120, so 8 s shrink to about 7.74 s.
    EXPECT_LT (rendered->getNumSamples(), prepared->buffer->getNumSamples());
    EXPECT_TRUE (logged ("LOOP lane"));

    // The facts still hold 124 from the render above, so the zero below shows that a refused call
    // clears them.
    EXPECT_EQ (loader.renderLoopForLane (laneCount, prepared, madeWith, false), nullptr);
    EXPECT_EQ (madeWith.bpm, 0.0);
}
} // namespace
