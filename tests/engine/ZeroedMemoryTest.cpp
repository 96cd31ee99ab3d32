#include "platform/ZeroedFloatsBatch.h"
#include "platform/ZeroedMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Every float is 0, then each block is filled with its own number. */
void checkZeroAndMark (std::vector<ZeroedFloats>& blocks, const std::vector<size_t>& sizes)
{
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        ASSERT_NE (blocks[b], nullptr);
        size_t nonZero = 0;
        for (size_t i = 0; i < sizes[b]; ++i)
            nonZero += blocks[b][i] != 0.0f ? 1u : 0u;
        EXPECT_EQ (nonZero, 0u) << "block " << b;
        for (size_t i = 0; i < sizes[b]; ++i)
            blocks[b][i] = (float) (b + 1);
    }
}

/** No block wrote over another. */
void checkMarks (const std::vector<ZeroedFloats>& blocks, const std::vector<size_t>& sizes)
{
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        size_t wrong = 0;
        for (size_t i = 0; i < sizes[b]; ++i)
            wrong += blocks[b][i] != (float) (b + 1) ? 1u : 0u;
        EXPECT_EQ (wrong, 0u) << "block " << b;
    }
}
} // namespace

TEST (ZeroedMemory, batchedBlocksAreZeroSeparateAndOutliveTheirBatch)
{
    // Reverb-sized, delay-sized and larger than one region, as a 768 kHz prepare asks.
    const std::vector<size_t> sizes { 1, 15184, 196824, 1, 3000000, 20000, 10000000, 7 };
    std::vector<ZeroedFloats> blocks;
    {
        const ZeroedFloatsBatch batch;
        for (auto size : sizes)
            blocks.push_back (allocateZeroedFloats (size));
        checkZeroAndMark (blocks, sizes);
    }
    checkMarks (blocks, sizes);

    // Freed in any order, some while a new batch carves, whose blocks come zeroed again.
    blocks[1].reset();
    {
        const ZeroedFloatsBatch batch;
        blocks[1] = allocateZeroedFloats (sizes[1]);
        blocks[6].reset();
        blocks[6] = allocateZeroedFloats (sizes[6]);
        std::vector<ZeroedFloats> fresh;
        fresh.push_back (std::move (blocks[1]));
        fresh.push_back (std::move (blocks[6]));
        checkZeroAndMark (fresh, { sizes[1], sizes[6] });
        blocks[1] = std::move (fresh[0]);
        blocks[6] = std::move (fresh[1]);
    }
    for (auto& block : blocks)
        block.reset();

    // Outside a batch, blocks come as before.
    std::vector<ZeroedFloats> plain;
    plain.push_back (allocateZeroedFloats (100000));
    checkZeroAndMark (plain, { 100000 });
    EXPECT_EQ (allocateZeroedFloats (0), nullptr);
}
