/*
 * Pins the edit operations on small buffers whose results can be worked out by hand. Counting
 * buffers hold i + 1 at frame i, so a value shows which source frame it came from and what gain it
 * got. The tests go from selection rounding and rotation through applyEditOp, first for ops that
 * act, then for ops that cannot and must return the very buffer they were given. The last ones
 * cover extreme offsets and the op that reads an earlier edit state.
 */
#include "generation/ClipEditOps.h"
#include "generation/ClipEditTestSupport.h"
#include "generation/SliceVariation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace clipfixtures;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

/** x[i] = i + 1 with the frames in [from, to) replaced. */
std::vector<float> countingWith (int frames, int from, std::vector<float> replacement)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = (float) (i + 1);
    // The copy has no bounds check, so from plus the replacement's length must not exceed frames.
    std::copy (replacement.begin(), replacement.end(), v.begin() + from);
    return v;
}
} // namespace

TEST (ClipEditOps, selectionsBecomeFrameRanges)
{
    // Ends are fractions of the clip, in either order: 0.8 and 0.2 of 10 frames give 2 to 8, end
    // exclusive. A clip with frames yields at least one frame, so -inf and inf, both counted as 0,
    // give 0 to 1. Only the clip of 0 frames gives an empty range.
    const struct { double a, b; int n, start, end; } cases[] = {
        { 0.5, 0.5, 10, 5, 6 },      // a = b is one frame
        { 1.0, 1.0, 10, 9, 10 },     // the last frame
        { 0.8, 0.2, 10, 2, 8 },      // reversed ends
        { -3.0, 7.0, 10, 0, 10 },    // clamped
        { notANumber, 0.5, 10, 0, 5 },      // non-finite ends count as 0
        { -infinite, infinite, 10, 0, 1 },
        { 0.0, 0.0, 1, 0, 1 },
        { 0.3, 0.6, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto r = selectionToFrames (c.a, c.b, c.n);
        EXPECT_EQ (r.start, c.start) << c.a << " " << c.b << " " << c.n;
        EXPECT_EQ (r.end, c.end) << c.a << " " << c.b << " " << c.n;
    }
}

TEST (ClipEditOps, rotationShiftsFadesAndWraps)
{
    const auto x = countingBuffer (100);

    // Frame 24 holds 25 and is halfway through the 48-frame fade, so 12.5 is expected; frame 48 is
    // the first at full level.
    const auto still = rotateBuffer (*x, 0, false);
    EXPECT_EQ (still->getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (still->getSample (0, 24), 25.0f * 24.0f / 48.0f) << "the first 48 frames fade in even unshifted";
    EXPECT_EQ (still->getSample (0, 48), 49.0f);

    // Without wrapping, a shift of the whole length or more in either direction leaves no source
    // frame in the buffer.
    EXPECT_EQ (rotateBuffer (*x, 105, false)->getMagnitude (0, 100), 0.0f);
    EXPECT_EQ (rotateBuffer (*x, -100, false)->getMagnitude (0, 100), 0.0f);

    // The fade starts where the audio starts, not at frame 0: frame 57 is source frame 47, which
    // holds 48 and is scaled by 47/48. Frame 99 reads source frame 89, hence 90.
    const auto later = rotateBuffer (*x, 10, false);
    EXPECT_EQ (later->getMagnitude (0, 0, 10), 0.0f);
    EXPECT_FLOAT_EQ (later->getSample (0, 10 + 47), 48.0f * 47.0f / 48.0f);
    EXPECT_EQ (later->getSample (0, 99), 90.0f);

    // Source frames 90 to 99 move to 0 to 9. That is shorter than 48, so the fade shrinks to fit:
    // frame 5 holds 96 and is scaled by 5/10 to 48.
    const auto earlier = rotateBuffer (*x, -90, false);
    EXPECT_FLOAT_EQ (earlier->getSample (0, 5), 96.0f * 5.0f / 10.0f) << "a 10-frame remainder fades over 10";
    EXPECT_EQ (earlier->getMagnitude (0, 10, 90), 0.0f);

    // A wrapped rotation has no fade, as frame 0 already reads the full 2.
    const auto wrapped = rotateBuffer (*x, -1, true);
    EXPECT_EQ (wrapped->getSample (0, 0), 2.0f);
    EXPECT_EQ (wrapped->getSample (0, 99), 1.0f);
    // The lowest int64 has no positive counterpart, so plain negation would overflow; here only a
    // result of full length is asked for.
    EXPECT_EQ (channelOf (*rotateBuffer (*x, std::numeric_limits<int64_t>::min(), true)).size(), 100u);
    // 300 frames are three whole turns of 100, so the audio must come back bit for bit.
    EXPECT_TRUE (sameAudio (*rotateBuffer (*x, 300, true), *x));
}

TEST (ClipEditOps, eachOpTypeGivesItsHandComputedResult)
{
    const auto x = countingBuffer (16);
    const auto clip2 = bufferOf (1, 2, [] (int, int i) { return i == 0 ? 100.0f : 200.0f; });
    const auto ramp2 = bufferOf (1, 2, [] (int, int i) { return i == 0 ? 0.0f : 30.0f; });
    const auto ones8 = bufferOf (1, 8, [] (int, int) { return 1.0f; });
    const auto other = bufferOf (1, 16, [] (int, int i) { return -(float) (i + 1); });
    // The clip's peak is its last frame, 16, so this gain brings it to 0.891.
    const float g = 0.891f / 16.0f;

    std::vector<float> normalized, mixed;
    for (int i = 0; i < 16; ++i)
    {
        normalized.push_back ((float) (i + 1) * (1.0f + (g - 1.0f)));
        // The ramps over the 8 mixed frames overlap before reaching full level: the weights are 0,
        // 0.25, 0.5, 0.75, 0.75, 0.5, 0.25, 0. The piece is all ones, so the weight itself is what
        // gets added.
        const float w = i < 8 ? std::min ((float) std::min (i, 7 - i) / 4.0f, 1.0f) : 0.0f;
        mixed.push_back ((float) (i + 1) + w);
    }
    // A quarter of 16 frames is a shift of 4, which leaves 12 frames and so a 12-frame fade. Frame
    // 4 + j holds (j + 1) * j / 12, ending at 12 * 11 / 12 = 11 in frame 15.
    std::vector<float> slipped (16, 0.0f);
    for (int j = 0; j < 12; ++j)
        slipped[(size_t) j + 4] = (float) (j + 1) * (float) j / 12.0f;

    // For the move, frames 8 to 11 hold 9, 10, 11, 12 and an offset of -1 is clamped to frame 0.
    // Ramps of 0, 0.5, 0.5, 0 turn them into 0, 5, 5.5, 0, and the place they left becomes silent.
    // For the paste with source 0, the frames come from the state passed in, not from the clip the
    // op also carries.
    const struct { const char* name; EditOp op; SharedAudioBuffer state; std::vector<float> expected; } rows[] = {
        { "silence", makeOp (editOpSilence, 0.25, 0.5), {}, countingWith (16, 4, { 0, 0, 0, 0 }) },
        { "reverse, ends swapped", makeOp (editOpReverse, 0.5, 0.25), {}, countingWith (16, 4, { 8, 7, 6, 5 }) },
        { "paste of the clip", makeOp (editOpPaste, 0.0, 0.125, 0.75, -1, clip2), {}, countingWith (16, 12, { 100, 200 }) },
        { "paste stretches the clip", makeOp (editOpPaste, 0.0, 0.25, 0.5, -1, ramp2), {}, countingWith (16, 8, { 0, 10, 20, 30 }) },
        { "paste at the end writes one frame", makeOp (editOpPaste, 0.0, 0.25, 1.0, -1, ramp2), {}, countingWith (16, 15, { 0 }) },
        { "paste from its source state", makeOp (editOpPaste, 0.0, 0.25, 0.5, 0, clip2), other, countingWith (16, 8, { -1, -2, -3, -4 }) },
        { "whole-clip normalize", makeOp (editOpNormalize, 0.0, 1.0), {}, normalized },
        { "slip by a quarter", makeOp (editOpSlip, 0.0, 0.0, 0.25), {}, slipped },
        { "move to the start", makeOp (editOpMove, 0.5, 0.75, -1.0), {}, countingWith (16, 0, { 0, 5, 5.5f, 0, 5, 6, 7, 8, 0, 0, 0, 0 }) },
        { "mix with ramps", makeOp (editOpMix, 0.0, 0.5, 0.0, -1, ones8), {}, mixed },
        { "mix into one frame reads the first sample", makeOp (editOpMix, 0.5, 0.5, 0.0, -1, clip2), {}, countingWith (16, 8, { 9 }) },
    };
    for (const auto& row : rows)
    {
        const auto result = applyEditOp (row.op, x, nullptr, row.state, 1);
        // This compares pointers: an op that acts must hand back a new buffer, because the old one
        // may still be held elsewhere.
        ASSERT_NE (result, x) << row.name;
        const auto got = channelOf (*result);
        ASSERT_EQ (got.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], row.expected[i], 1.0e-5f) << row.name << " frame " << i;
    }
    EXPECT_EQ (channelOf (*x)[3], 4.0f) << "the input is never changed";
}

TEST (ClipEditOps, rangeGainRampsAndLimits)
{
    const auto flat = bufferOf (1, 400, [] (int, int) { return 0.5f; });
    // 0.1 to 0.9 of 400 frames is 40 to 359. The ramps start from unity gain at both ends, and -60
    // dB counts as true silence rather than a factor of 0.001.
    const auto silenced = applyEditOp (makeOp (editOpGain, 0.1, 0.9, -60.0), flat, nullptr, nullptr, 1);
    EXPECT_EQ (silenced->getSample (0, 40), 0.5f) << "the first frame of the range keeps its level";
    EXPECT_EQ (silenced->getSample (0, 359), 0.5f) << "so does the last";
    EXPECT_EQ (silenced->getSample (0, 200), 0.0f);

    const auto boosted = applyEditOp (makeOp (editOpGain, 0.0, 1.0, 30.0), flat, nullptr, nullptr, 1);
    EXPECT_NEAR (boosted->getSample (0, 200), 0.5f * std::pow (10.0f, 18.0f / 20.0f), 1.0e-5f) << "+30 dB counts as +18";
    EXPECT_EQ (boosted->getSample (0, 0), 0.5f) << "a whole-clip gain still ramps";

    // The peak of 0.5 asks for a gain of about 1.78. Frame 80 is only 40 frames into the 96-frame
    // ramp, so it must still be below the target. The whole-clip normalize in the table above has
    // no such ramp.
    const auto partial = applyEditOp (makeOp (editOpNormalize, 0.1, 0.9), flat, nullptr, nullptr, 1);
    EXPECT_EQ (partial->getSample (0, 40), 0.5f);
    EXPECT_NEAR (partial->getSample (0, 200), 0.891f, 1.0e-5f);
    EXPECT_LT (partial->getSample (0, 80), 0.891f) << "a partial normalize ramps in over 96 frames";
    EXPECT_NEAR (partial->getSample (0, 40 + 96), 0.891f, 1.0e-5f);
}

TEST (ClipEditOps, anOpThatCannotActReturnsTheSameBuffer)
{
    const auto x = countingBuffer (16);
    const auto three = countingBuffer (3);
    const auto one = countingBuffer (1);
    const auto noChannels = std::make_shared<juce::AudioBuffer<float>> (0, 16);
    const auto silent = bufferOf (1, 16, [] (int, int) { return 0.0f; });
    const auto emptyClip = std::make_shared<juce::AudioBuffer<float>> (1, 0);

    const struct { const char* name; EditOp op; SharedAudioBuffer current; } rows[] = {
        { "one frame", makeOp (editOpSilence, 0, 1), one },
        { "no channels", makeOp (editOpReverse, 0, 1), noChannels },
        { "restore without a render", makeOp (editOpRestore), x },
        { "flip without its state", makeOp (editOpFlip, 0, 0, 0, 0, {}, 5), x },
        { "paste without clip or state", makeOp (editOpPaste, 0, 0.5, 0.5), x },
        { "paste of an empty clip", makeOp (editOpPaste, 0, 0.5, 0.5, -1, emptyClip), x },
        { "normalize of silence", makeOp (editOpNormalize, 0, 1), silent },
        { "gain of NaN dB", makeOp (editOpGain, 0, 1, notANumber), x },
        { "gain of infinite dB", makeOp (editOpGain, 0, 1, infinite), x },
        { "slip by NaN", makeOp (editOpSlip, 0, 0, notANumber), x },
        { "move in three frames", makeOp (editOpMove, 0, 0.5, 0.2), three },
        { "move by infinity", makeOp (editOpMove, 0, 0.5, -infinite), x },
        { "mix without a piece", makeOp (editOpMix, 0, 0.5), x },
        { "type 0", makeOp (editOpNone, 0, 1), x },
        { "type 11", makeOp (11, 0, 1), x },
        { "type -5", makeOp (-5, 0, 1), x },
    };
    // Pointer equality is the point here: an equal copy would fail, since the unchanged pointer is
    // what shows that nothing happened.
    for (const auto& row : rows)
        EXPECT_EQ (applyEditOp (row.op, row.current, nullptr, nullptr, 1), row.current) << row.name;

    const auto render = countingBuffer (16, 2);
    EXPECT_EQ (applyEditOp (makeOp (editOpRestore), x, render, nullptr, 1), render) << "restore gives the render itself";
}

TEST (ClipEditOps, hugeShiftsAndOffsetsAreClampedNotOverflowed)
{
    const auto x = countingBuffer (128);
    // Times 128 frames, 1.0e300 still fits a double but no integer type, so it has to be clamped
    // before the conversion. 2.5 and -7 are ordinary values that merely lie outside the clip.
    for (const double c : { 1.0e300, -1.0e300, 2.5, -7.0 })
    {
        const auto slipped = applyEditOp (makeOp (editOpSlip, 0, 0, c), x, nullptr, nullptr, 1);
        EXPECT_EQ (slipped->getMagnitude (0, 128), 0.0f) << c << ": a shift past the end is silence";
        const auto moved = applyEditOp (makeOp (editOpMove, 0.25, 0.75, c), x, nullptr, nullptr, 1);
        // The piece is frames 32 to 95, 64 long, so its last possible start is 64. Its frame 32 is
        // source frame 64, which holds 65 and lies beyond the edge ramps.
        const int dest = c > 0 ? 64 : 0;
        EXPECT_EQ (moved->getSample (0, dest + 32), 65.0f) << c << ": the piece lands at the edge";
    }
}

TEST (ClipEditOps, flipVariesItsSourceStateNotTheCurrentBuffer)
{
    const auto state = noiseBuffer (8192, 2, 3);
    const auto current = countingBuffer (8192, 2);
    // The state and the current buffer differ, so a flip that read the wrong one would not match
    // the variation made directly from the state with the same seed.
    const auto result = applyEditOp (makeOp (editOpFlip, 0, 0, 0, 0, {}, 42), current, nullptr, state, 1);
    EXPECT_TRUE (sameAudio (*result, makeSliceVariation (*state, 1, 42)));

    // A state of 200 frames is too short to vary, and the op then falls back to the current
    // buffer, not to the state.
    const auto tooShort = noiseBuffer (200, 1, 3);
    EXPECT_EQ (applyEditOp (makeOp (editOpFlip, 0, 0, 0, 0, {}, 42), current, nullptr, tooShort, 1), current);
}
