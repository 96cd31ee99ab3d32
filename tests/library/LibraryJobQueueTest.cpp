/*
 * Checks the order in which packs wait to be indexed, using jobs that carry only a pack index and
 * are otherwise empty. The helpers build a queue and read its order back without taking anything
 * from it. Adding, prioritising, removing and taking are each compared with the full expected
 * order, so a job that moves by mistake shows up too.
 */
#include "library/LibraryJobQueue.h"

#include <gtest/gtest.h>

namespace
{
std::vector<int32_t> order (const LibraryJobQueue& queue)
{
    std::vector<int32_t> result;
    for (const auto& job : queue.getJobs())
        result.push_back (job.packIndex);
    return result;
}

LibraryJobQueue queueOf (std::initializer_list<int32_t> packs)
{
    LibraryJobQueue queue;
    for (auto p : packs)
        queue.add ({ p, {} }, false);
    return queue;
}
} // namespace

TEST (LibraryJobQueue, userRequestsGoToTheFrontOthersToTheBack)
{
    auto queue = queueOf ({ 0, 1 });
    queue.add ({ 2, {} }, true);
    queue.add ({ 3, {} }, false);
    EXPECT_EQ (order (queue), (std::vector<int32_t> { 2, 0, 1, 3 }));
    EXPECT_EQ (queue.takeFront()->packIndex, 2);
    EXPECT_EQ (order (queue), (std::vector<int32_t> { 0, 1, 3 }));
}

TEST (LibraryJobQueue, prioritiseMovesOnlyTheFirstJobBehindTheFront)
{
    struct Case { std::vector<int32_t> before; int32_t pack; std::vector<int32_t> after; };
    const Case cases[] = {
        { { 0, 2, 4 }, 4, { 4, 0, 2 } },
        { { 0, 2, 4 }, 0, { 0, 2, 4 } },             // the front is never examined
        { { 7, 1, 7, 3, 7 }, 7, { 7, 7, 1, 3, 7 } }, // the first job behind the front moves, only that one
        { { 0, 2 }, 9, { 0, 2 } },                   // not queued: nothing moves
        { {}, 1, {} },
    };
    for (const auto& c : cases)
    {
        LibraryJobQueue queue;
        for (auto p : c.before)
            queue.add ({ p, {} }, false);
        queue.prioritise (c.pack);
        EXPECT_EQ (order (queue), c.after) << "pack " << c.pack;
    }

    // Prioritising 2 then 4 leaves the higher pack first, as a selection of both does.
    auto queue = queueOf ({ 0, 2, 4 });
    // Each call moves its job to the very front: 0 2 4 becomes 2 0 4, and then 4 2 0.
    queue.prioritise (2);
    queue.prioritise (4);
    EXPECT_EQ (order (queue), (std::vector<int32_t> { 4, 2, 0 }));
}

TEST (LibraryJobQueue, removePackDropsEveryJobOfThePackAndCountsThem)
{
    auto queue = queueOf ({ 1, 2, 1, 3, 1 });
    // The job at the front goes as well, unlike in prioritise, which leaves the front alone.
    EXPECT_EQ (queue.removePack (1), 3);
    EXPECT_EQ (order (queue), (std::vector<int32_t> { 2, 3 }));
    EXPECT_EQ (queue.removePack (9), 0);
    queue.takeFront();
    queue.takeFront();
    EXPECT_TRUE (queue.isEmpty());
    // Taking from an empty queue is allowed and gives an empty optional.
    EXPECT_FALSE (queue.takeFront().has_value());
}
