// The groove generator on its own, without a processor: its worker serves requests given only a
// lane store, a sample library and a lane sample loader, survives a failing request, and undoes a
// generation.
#include "generation/GenerationRequests.h"
#include "generation/GrooveGenerator.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

namespace
{
// Builds the generator's surroundings by hand. Declaration order matters: members are built top to
// bottom and destroyed bottom to top, so the generator goes first, while the stores, protocol and
// mutexes it was given still exist. The log members lead because the library and loader callbacks
// write to them.
struct GeneratorAlone : ::testing::Test
{
    std::mutex logMutex;
    juce::StringArray lines;

    GrooveSettings groove;
    LaneStore lanes { groove };
    SampleLibrary library { [this] (const juce::String& line) { log (line); } };
    GenerationProtocol protocol;
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<bool> hostTempoKnown { true };
    std::mutex restoreMutex;
    std::atomic<bool> offlineWaitTimedOut { false };
    juce::AudioFormatManager formats;

    // No pack is selected, so no file is ever loaded, vetted or rendered.
    LaneSampleLoader loader { { lanes, library, groove, protocol, hostBpm, hostTempoKnown, formats,
                                [this] (const juce::String& line) { log (line); } } };
    GrooveGenerator generator { { loader.services(), loader, restoreMutex, offlineWaitTimedOut } };

    void SetUp() override
    {
        // Seeded before the worker starts, so no other thread is drawing numbers yet and every
        // test begins from the same sequence.
        generator.seedRandom (7);
        generator.launchWorker();
    }

    void TearDown() override
    {
        // The hook is static and outlives the fixture; left in place, it would also run in later
        // tests.
        GrooveGenerator::requestHookForTesting() = nullptr;
    }

    void log (const juce::String& line)
    {
        // Lines arrive from the worker as well as the test thread, so reading and writing share
        // one mutex.
        const std::lock_guard<std::mutex> lock (logMutex);
        lines.add (line);
    }

    bool logged (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (logMutex);
        for (const auto& line : lines)
            if (line.contains (text))
                return true;
        return false;
    }

    // Queues a request and waits until the completed serial reaches the posted one. True means
    // finished, not successful: a request that throws also returns true. False means 30 seconds
    // passed.
    bool runRequest (int request)
    {
        generator.queueGeneration (request);
        return waitUntil ([this] { return protocol.completedSerial() == protocol.requestSerial(); }, 30000);
    }

    std::array<std::array<bool, maxSteps>, laneCount> steps() const { return lanes.getAllLaneSteps(); }
};

TEST_F (GeneratorAlone, AFailingRequestIsLoggedAndTheWorkerServesTheNextOne)
{
    GrooveGenerator::requestHookForTesting() = [] (int32_t request)
    {
        if (request == GenerationRequest::all)
            throw std::runtime_error ("simulated");
    };
    ASSERT_TRUE (runRequest (GenerationRequest::all));
    EXPECT_TRUE (logged ("GENERATE error in GENERATE ALL: simulated"));
    // The argument picks the list: false asks for undo, true for redo. A failed generation must
    // not leave a step to undo.
    EXPECT_FALSE (generator.hasGenerationHistory (false));

    // Changing the hook is possible here because runRequest has returned and the worker has no
    // request left to run.
    GrooveGenerator::requestHookForTesting() = nullptr;
    ASSERT_TRUE (runRequest (GenerationRequest::all));
    EXPECT_TRUE (logged ("GENERATE ALL ready"));
    EXPECT_TRUE (generator.hasGenerationHistory (false));
    // With no pack selected, a generation still succeeds and writes patterns, but no lane gets a
    // sample.
    for (int lane = 0; lane < laneCount; ++lane)
        EXPECT_FALSE (lanes.laneHasSample (lane)) << "lane " << lane;
    EXPECT_NE (lanes.getPublishedSnapshot(), nullptr);
}

TEST_F (GeneratorAlone, UndoRestoresThePatternsAGenerationReplacedAndRedoBringsThemBack)
{
    const auto before = steps();
    ASSERT_TRUE (runRequest (GenerationRequest::all));
    const auto generated = steps();
    // Guards the test itself: if the generation had changed nothing, the undo check below would
    // pass without proving anything.
    ASSERT_NE (generated, before);

    ASSERT_TRUE (runRequest (GenerationRequest::undo));
    EXPECT_EQ (steps(), before);
    EXPECT_TRUE (generator.hasGenerationHistory (true));

    ASSERT_TRUE (runRequest (GenerationRequest::redo));
    EXPECT_EQ (steps(), generated);
}

TEST_F (GeneratorAlone, HeldLanesKeepTheirPatternAndAGenerateOfABadLaneDoesNothing)
{
    lanes.setLaneHold (0, true);
    const auto before = steps();
    ASSERT_TRUE (runRequest (GenerationRequest::all));
    EXPECT_EQ (steps()[0], before[0]);

    // laneCount is one past the last lane. The serials are compared at once, without waiting,
    // because a refused request must not raise the request serial.
    generator.requestLaneGeneration (laneCount);
    EXPECT_EQ (protocol.completedSerial(), protocol.requestSerial());
}
} // namespace
