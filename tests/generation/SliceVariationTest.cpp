/*
 * Checks the slice maps drawn from a seed and the audio rendered from them. buildSliceMap gives
 * each position a source slice, reversed and muted flags, a repeat count and bounds in frames;
 * makeSliceVariation renders such a map over a loop. The render test builds the map again from the
 * same frames, bars and seed to predict the samples, which works only because equal arguments give
 * equal maps.
 */
#include "generation/ClipEditTestSupport.h"
#include "generation/SliceVariation.h"

#include <gtest/gtest.h>

#include <limits>

using namespace clipfixtures;

namespace
{
std::string flags (const std::vector<uint8_t>& v)
{
    std::string s;
    for (auto f : v)
        s += (char) ('0' + f);
    return s;
}

/** Seeds whose first draw gives the slicing asked for. */
std::vector<int64_t> seedsSlicing (int slicesPerBar, int wanted)
{
    std::vector<int64_t> seeds;
    // There is no upper limit on the seeds tried, so slicesPerBar has to be a value the draw can
    // give, or the search does not end.
    for (int64_t seed = 1; (int) seeds.size() < wanted; ++seed)
        if (buildSliceMap (1 << 20, 1, seed).slicesPerBar == slicesPerBar)
            seeds.push_back (seed);
    return seeds;
}
} // namespace

// Stored edit logs keep only their FLIP seeds: these maps must never change.
TEST (SliceVariation, goldenMapsOfFixedSeeds)
{
    // Each row lists one entry per position, bars times slices: 2 x 32 = 64 in the first. In the
    // last row position 1 has source 0 and reversed 1, so it plays slice 0 backwards.
    const struct { int64_t seed; int bars, frames, slices; std::vector<int> source; const char *reversed, *muted, *repeats; } golden[] = {
        { 20260417, 2, 88200, 32,
          { 0, 25, 11, 11, 25, 25, 11, 25, 11, 11, 25, 11, 11, 25, 25, 11, 11, 25, 25, 25, 11, 11, 25, 11, 25, 11, 25, 25, 11, 25, 11, 11,
            11, 11, 11, 11, 11, 25, 25, 11, 25, 11, 11, 11, 11, 11, 11, 11, 25, 11, 25, 11, 11, 25, 25, 11, 11, 11, 25, 11, 25, 25, 25, 11 },
          "0000000000000000000000000000000000000000000000000000000000000000",
          "0100000010110000011010000000010000010000000011000100010010001000",
          "0000000000000000000000000000000000000000000000000000000000000000" },
        { -9, 1, 44100, 32,
          { 0, 14, 11, 12, 9, 12, 9, 8, 10, 6, 4, 4, 1, 2, 1, 0, 12, 14, 11, 12, 9, 12, 9, 8, 10, 6, 4, 4, 1, 2, 1, 0 },
          "00000000000000000000000000000000", "00000000000000000000000000000000", "00000000000000000000000000000000" },
        { 7, 1, 44100, 8, { 0, 0, 5, 4, 3, 2, 1, 0 }, "01000000", "00000000", "00000000" },
    };
    for (const auto& g : golden)
    {
        const auto m = buildSliceMap (g.frames, g.bars, g.seed);
        EXPECT_EQ (m.slicesPerBar, g.slices) << g.seed;
        EXPECT_EQ (m.source, g.source) << g.seed;
        EXPECT_EQ (flags (m.reversed), g.reversed) << g.seed;
        EXPECT_EQ (flags (m.muted), g.muted) << g.seed;
        EXPECT_EQ (flags (m.repeats), g.repeats) << g.seed;
    }
}

TEST (SliceVariation, slicesShorterThan64FramesGiveNothing)
{
    // 1500 frames in one bar make about 46 frames a slice at 32 slices, under the limit, but 93 at
    // 16 and 187 at 8, which must render at full length.
    const auto loop = noiseBuffer (1500, 2, 1);
    for (const auto seed : seedsSlicing (32, 3))
        EXPECT_EQ (makeSliceVariation (*loop, 1, seed).getNumSamples(), 0) << seed;
    for (const int slices : { 8, 16 })
        for (const auto seed : seedsSlicing (slices, 3))
        {
            const auto v = makeSliceVariation (*loop, 0, seed);
            EXPECT_EQ (v.getNumSamples(), 1500) << seed;
            EXPECT_EQ (v.getNumChannels(), 2);
            EXPECT_TRUE (sameAudio (v, makeSliceVariation (*loop, 1, seed))) << "bars 0 counts as 1";
        }

    const juce::AudioBuffer<float> noChannels (0, 1 << 16);
    EXPECT_EQ (makeSliceVariation (noChannels, 1, 3).getNumSamples(), 0);
    // At 32 slices a bar, 1 << 26 bars would need 2^31 positions, one more than the largest int.
    for (const int bars : { std::numeric_limits<int>::max(), 1 << 26 })
        EXPECT_EQ (makeSliceVariation (*loop, bars, 3).getNumSamples(), 0) << "the map size is checked before allocating";
}

TEST (SliceVariation, aSeedGivesOneMapAtEveryLength)
{
    for (const int64_t seed : { (int64_t) 1, (int64_t) 77, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() })
    {
        const auto a = buildSliceMap (44100 * 4, 2, seed);
        const auto b = buildSliceMap (44100 * 3, 2, seed);
        EXPECT_EQ (a.source, b.source) << seed;
        EXPECT_EQ (a.muted, b.muted);
        EXPECT_EQ (a.reversed, b.reversed);
        EXPECT_EQ (a.repeats, b.repeats);
        EXPECT_EQ (b.bounds.back(), 44100 * 3) << "the bounds scale with the length";
        EXPECT_EQ (b.bounds[(size_t) b.total / 2], 44100 * 3 / 2);
    }
}

TEST (SliceVariation, mapsStayAudibleAndInRange)
{
    for (int64_t seed = 1; seed <= 400; ++seed)
    {
        const auto m = buildSliceMap (1 << 20, 2, seed);
        const auto audible = std::count (m.muted.begin(), m.muted.end(), (uint8_t) 0);
        // Integer division: at 32 slices a bar two bars have 64 positions, so at least 21 must
        // sound.
        ASSERT_GE (audible, m.total / 3) << seed;
        for (int j = 0; j < m.total; ++j)
        {
            ASSERT_GE (m.source[(size_t) j], 0) << seed;
            ASSERT_LT (m.source[(size_t) j], m.total) << seed;
            ASSERT_LE (m.repeats[(size_t) j], 3) << seed;
        }
        ASSERT_FALSE (m.muted[0]) << "the first position is never muted";
    }
}

TEST (SliceVariation, joinsFadesAndRepeatsInTheRender)
{
    // A power of two splits evenly into 8, 16 or 32 slices, so source and target slices have equal
    // lengths, 2048 frames at 32.
    const int frames = 1 << 16;
    const auto loop = noiseBuffer (frames, 1, 9);
    const auto* x = loop->getReadPointer (0);
    int seamless = 0, downbeats = 0, ratchets = 0;
    for (int64_t seed = 1; seed <= 150; ++seed)
    {
        const auto m = buildSliceMap (frames, 1, seed);
        const auto v = makeSliceVariation (*loop, 1, seed);
        const auto* y = v.getReadPointer (0);
        for (int k = 0; k < m.total; ++k)
        {
            const auto at = (size_t) k;
            const int t = m.bounds[at], q = m.source[at], w = m.bounds[(size_t) q];
            const int len = m.bounds[at + 1] - t;
            if (m.muted[at])
            {
                ASSERT_EQ (v.getMagnitude (t, len), 0.0f) << seed << " position " << k;
                continue;
            }
            const bool plain = ! m.reversed[at] && m.repeats[at] == 0;
            // The neighbour counts as joined when it plays the adjoining slice forwards, so the
            // loop's own audio runs on across the boundary and needs no fade.
            const bool joinedBefore = k > 0 && ! m.muted[at - 1] && m.source[at - 1] == q - 1 && ! m.reversed[at - 1];
            const bool joinedAfter = k + 1 < m.total && ! m.muted[at + 1] && m.source[at + 1] == q + 1
                                     && ! m.reversed[at + 1] && m.repeats[at + 1] == 0;
            // The loop's outer edges count as joined too when slice 0 is first or the last slice
            // is last. With both sides joined the samples must match bit for bit; a fade on either
            // side would break that.
            if (plain && (joinedBefore || (k == 0 && q == 0)) && (joinedAfter || (k == m.total - 1 && q == m.total - 1)))
            {
                ++seamless;
                downbeats += k == 0 ? 1 : 0;
                ASSERT_EQ (std::memcmp (y + t, x + w, sizeof (float) * (size_t) len), 0) << seed << " position " << k;
            }
            if (m.repeats[at] == 3 && ! m.reversed[at])
            {
                ++ratchets;
                // Three repeats mean four plays in the slice, 512 frames each when it has 2048.
                // The second play must start again at w, not carry on through the source.
                const int period = len / 4;
                for (int l = 60; l < period; ++l)   // past the fade-in, before the fade-out
                    ASSERT_EQ (y[t + period + l], x[w + l]) << seed << " position " << k;
            }
        }
    }
    // Without these counts the test would pass even if no seed produced the cases it is about.
    EXPECT_GT (seamless, 0);
    EXPECT_GT (downbeats, 0);
    EXPECT_GT (ratchets, 0);
}

TEST (SliceVariation, shuffleBarsOnOneBarIsCopyHalf)
{
    for (int64_t seed = 1; seed <= 20; ++seed)
    {
        // Both copies start from one map and equally seeded generators, so a difference can come
        // only from the two functions.
        auto a = buildSliceMap (1 << 16, 1, seed), b = a;
        juce::Random ra (seed * 31), rb (seed * 31);
        SliceVariation::shuffleBars (a, ra);
        SliceVariation::copyHalf (b, rb);
        EXPECT_EQ (a.source, b.source) << seed;
    }
}
