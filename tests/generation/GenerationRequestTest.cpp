/*
 * Posts generation requests and checks which lanes they mark, what they log and when they count as
 * done. Posting raises the request serial and marks lanes as pending; a worker thread then runs
 * the newest waiting request and the completed serial catches up, which is what the tests wait
 * for. Marks are added up at posting and stay until audio is rendered, so the tests that render
 * nothing can read them after the worker has finished. Several tests install a hook, held in one
 * static slot shared by all processors, to block the worker or make a request fail.
 */
#include "generation/GenerationRequests.h"
#include "generation/GenerationTestSupport.h"
#include "engine/RenderHarness.h"
#include "support/LogReader.h"

#include <gtest/gtest.h>

TEST (GenerationRequests, laneMasksByCode)
{
    // Nine lanes fill the bits 0x1FF. With lanes 2 (0x004) and 8 (0x100) on HOLD, a request for
    // all lanes leaves 0x1FF - 0x104 = 0x0FB.
    std::array<bool, laneCount> held {};
    held[2] = held[8] = true;
    const struct { int32_t code; uint32_t mask; } cases[] = {
        { 0, 0x001u }, { 2, 0x004u }, { 8, 0x100u },                      // one lane, even on HOLD
        { -1, 0x0FBu }, { -3, 0x0FBu }, { -4, 0x0FBu }, { -7, 0x0FBu },   // every lane not on HOLD
        { 9, 0u }, { 1000, 0u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (laneMaskForRequest (c.code, held), c.mask) << c.code;

    held.fill (true);
    EXPECT_EQ (laneMaskForRequest (-1, held), 0u);
}

TEST (GenerationRequests, postingFadesLanesBumpsTheSerialAndCompletes)
{
    GenerationProbe processor;
    processor.changeLane (3, [] (LaneState& l) { l.hold = true; });
    const auto serialBefore = processor.generationProtocol.requestSerial();
    const auto completedBefore = processor.generationProtocol.completedPasses();

    // Nothing takes the mask but the audio thread, so both requests' lanes stay marked.
    processor.requestLaneGeneration (5);
    processor.queueGeneration (-3);
    processor.requestLaneGeneration (9);   // not a lane: nothing posted
    // A negative code is refused here too: this call takes lane numbers only, while
    // queueGeneration above accepts -3.
    processor.requestLaneGeneration (-1);

    EXPECT_EQ (processor.generationProtocol.requestSerial(), serialBefore + 2);
    // Lane 3 is on HOLD, so -3 marks 0x1FF - 0x008 = 0x1F7. Lane 5 (0x020) is already among those
    // bits.
    EXPECT_EQ (processor.generationProtocol.pendingLanes(), 0x1F7u);
    ASSERT_TRUE (processor.waitForRequests());
    // Only an increase is certain: the second request can overwrite the first before the worker
    // wakes, so two posts may take one pass or two.
    EXPECT_TRUE (waitUntil ([&] { return processor.generationProtocol.completedPasses() > completedBefore; }));

    processor.queueGeneration (12);   // accepted, runs nothing, still completes
    EXPECT_EQ (processor.generationProtocol.pendingLanes(), 0x1F7u);
    EXPECT_TRUE (processor.waitForRequests());

    const auto lines = readLogLines();
    EXPECT_GE (findLogLine (lines, "queueGeneration(5)"), 0);
    EXPECT_GE (findLogLine (lines, "queueGeneration(-3)"), 0);
    EXPECT_GE (findLogLine (lines, "queueGeneration(12)"), 0);
}

TEST (GenerationRequests, theLaterOfTwoWaitingRequestsRuns)
{
    std::mutex mutex;
    std::vector<int32_t> ran;
    std::atomic<bool> holdFirst { true };
    // Declared before the processor, so it is destroyed after it; the mutex, list and flag the
    // hook captures live longer still.
    GenerationRequestHook hook ([&] (int32_t request) {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ran.push_back (request);
        }
        // The wait must stay outside the lock. With the mutex held here, the test thread could not
        // look into the list, would never clear holdFirst, and both threads would hang.
        while (holdFirst.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    GenerationProbe processor;
    processor.requestLaneGeneration (0);
    ASSERT_TRUE (waitUntil ([&] { const std::lock_guard<std::mutex> lock (mutex); return ! ran.empty(); }));

    // While the worker is busy, two more requests arrive; the newer overwrites the older.
    processor.requestLaneGeneration (1);
    processor.requestLaneGeneration (2);
    holdFirst = false;
    ASSERT_TRUE (processor.waitForRequests());

    const std::lock_guard<std::mutex> lock (mutex);
    // Request 1 was replaced while 0 was running, so it never reaches the hook.
    EXPECT_EQ (ran, (std::vector<int32_t> { 0, 2 }));
    // The overwritten request still leaves its mark: 0x1 + 0x2 + 0x4 = 0x7.
    EXPECT_EQ (processor.generationProtocol.pendingLanes(), 0x7u);
}

TEST (GenerationRequests, aRequestThatThrowsIsLoggedAndStillCompletes)
{
    GenerationRequestHook hook ([] (int32_t request) {
        if (request == -1)
            throw std::runtime_error ("scripted failure");
        // Not a std::exception, so it has no message to log; the worker has to survive this kind
        // as well.
        throw 42;
    });

    {
        GenerationProbe processor;
        processor.requestGenerateAll();
        ASSERT_TRUE (processor.waitForRequests());
        processor.requestLaneGeneration (4);
        ASSERT_TRUE (processor.waitForRequests());
        // Waiting between the two posts keeps them from merging, so the count is exact.
        EXPECT_EQ (processor.generationProtocol.completedPasses(), 2);
    }

    const auto lines = readLogLines();
    EXPECT_GE (findLogLine (lines, "GENERATE error in GENERATE ALL: scripted failure"), 0);
    EXPECT_GE (findLogLine (lines, "GENERATE error in GENERATE lane"), 0);
}

TEST (GenerationRequests, aFadedLaneComesBackWhenItsRequestFails)
{
    std::atomic<bool> release { false };
    // Keeps the request unfinished while the test renders, then fails it on demand, so the silent
    // and the restored lane can both be observed.
    GenerationRequestHook hook ([&] (int32_t) {
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        throw std::runtime_error ("scripted failure");
    });

    RenderTestProcessor processor;
    auto loop = makeDc (96000, 0.5f);
    loop.isLoop = true;
    processor.installPreparedSampleForTesting (0, loop);
    RenderRun run (processor, 48000.0, 512);
    run.samples (4096, 512);
    ASSERT_NE (run.left.back(), 0.0f);

    processor.requestLaneGeneration (0);
    run.samples (4096, 512);
    EXPECT_EQ (run.left.back(), 0.0f) << "the lane waits silently for its request";

    release = true;
    // The lane may sound again only once the failed request counts as completed, so rendering
    // before this point could still give silence.
    ASSERT_TRUE (waitUntil ([&] { return processor.generationProtocol.completedSerial() == processor.generationProtocol.requestSerial(); }));
    run.samples (1024, 512);
    EXPECT_NE (run.left.back(), 0.0f) << "the failed request no longer holds the lane";
}
