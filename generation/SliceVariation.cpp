/*
 * Re-chops a loop by cutting it into near-equal slices and deciding for each position which slice
 * sounds and whether it is reversed, muted or re-triggered. buildSliceMap starts with every slice
 * in its own place, runs a few operators in a drawn order, then may restore the downbeat and thins
 * out excess mutes; the render then works position by position. Operators change only the map, and
 * those that write slice numbers outright discard earlier changes there. Adding, removing or
 * reordering a random draw changes what a seed produces.
 */
#include "generation/SliceVariation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int minimumSliceFrames = 64;

template <typename Values>
void shuffleInPlace (Values& values, juce::Random& random)
{
    // Walks down from the last element, swapping each with one at or below it. The size is cast to
    // int before the subtraction, so an empty list gives -1 and no draw.
    for (int k = (int) values.size() - 1; k >= 1; --k)
        std::swap (values[(size_t) k], values[(size_t) random.nextInt (k + 1)]);
}

// True when the previous position plays the slice just before this one, both forwards, so the
// audio runs on across the border and a fade would only cut a dip into it.
bool isSeamlessStart (const SliceMap& m, int k)
{
    const int q = m.source[(size_t) k];
    return k > 0 && ! m.muted[(size_t) k - 1] && m.source[(size_t) k - 1] == q - 1 && ! m.reversed[(size_t) k]
           && ! m.reversed[(size_t) k - 1] && m.repeats[(size_t) k] == 0;
}

bool isSeamlessEnd (const SliceMap& m, int k)
{
    const int q = m.source[(size_t) k];
    return k + 1 < m.total && ! m.muted[(size_t) k + 1] && m.source[(size_t) k + 1] == q + 1
           && ! m.reversed[(size_t) k] && ! m.reversed[(size_t) k + 1] && m.repeats[(size_t) k] == 0
           && m.repeats[(size_t) k + 1] == 0;
}

void renderPosition (const SliceMap& m, int k, const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& out)
{
    const int t = m.bounds[(size_t) k];
    const int dl = m.bounds[(size_t) k + 1] - t;
    const int q = m.source[(size_t) k];
    const int w = m.bounds[(size_t) q], se = m.bounds[(size_t) q + 1], sl = se - w;
    // Slice lengths can differ by a frame through rounding, so the shorter of source and target
    // limits the copy and keeps it inside both.
    const int cnt = std::min (sl, dl);
    const int r = m.repeats[(size_t) k];
    const bool rev = m.reversed[(size_t) k] != 0;
    // The loop's first slice in first place, and its last slice in last place, get no fade at the
    // outer edge.
    const bool fadeIn = ! isSeamlessStart (m, k) && ! (k == 0 && q == 0);
    const bool fadeOut = ! isSeamlessEnd (m, k) && ! (k == m.total - 1 && q == m.total - 1);
    // Fades shrink with short slices. For 64 frames the fade-in takes 64 / 6 = 10 frames and the
    // fade-out 64 / 4 = 16, starting at frame 48.
    const int fi = std::min (48, std::max (1, cnt / 6));
    const int d = std::min (288, std::max (1, cnt / 4));
    const int e = cnt - d;
    const int period = r > 0 ? std::max (1, sl / (r + 1)) : 0;

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const auto* in = src.getReadPointer (ch);
        auto* o = out.getWritePointer (ch, t);
        for (int l = 0; l < cnt; ++l)
        {
            // Re-triggers replay the opening part of the slice: 64 frames with 3 repeats give a
            // period of 16, heard four times. The index stays below the period, so it never leaves
            // the slice.
            const int h = r > 0 ? l % period : l;
            float g = 1.0f;
            if (fadeIn && l < fi)
                g = (float) l / (float) fi;
            // The cosine falls to exactly 0 on the last frame. Taking the smaller gain keeps both
            // fades valid should they overlap.
            if (fadeOut && l >= e)
                g = std::min (g, (float) (0.5 - 0.5 * std::cos ((cnt - l - 1) * juce::MathConstants<double>::pi / d)));
            o[l] = g * in[rev ? se - h - 1 : w + h];
        }
    }
}
} // namespace

int randomIntInclusive (juce::Random& random, int lo, int hi)
{
    // nextInt needs a positive bound, so a range whose ends are crossed must not reach it.
    return lo < hi ? lo + random.nextInt (hi - lo + 1) : lo;
}

void SliceVariation::shuffleWithinBar (SliceMap& m, juce::Random& random)
{
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    const int S = m.slicesPerBar, P = m.slicesPerBeat;
    for (int bar = 0; bar < m.bars; ++bar)
    {
        std::vector<int> picked, sources;
        // Positions on a beat join only when b falls below 0.35; the rest join with a chance from
        // 0.3 to 0.85, set once for the whole loop.
        for (int j = 0; j < S; ++j)
            if ((b < 0.35f || j % P != 0) && random.nextFloat() < 0.3f + 0.55f * a)
                picked.push_back (bar * S + j);
        for (int p : picked)
            sources.push_back (m.source[(size_t) p]);
        // The picked positions trade their current slices among themselves, so nothing is lost or
        // doubled by this step.
        shuffleInPlace (sources, random);
        for (size_t i = 0; i < picked.size(); ++i)
            m.source[(size_t) picked[i]] = sources[i];
    }
}

void SliceVariation::stutterRun (SliceMap& m, juce::Random& random)
{
    const int S = m.slicesPerBar;
    for (int bar = 0; bar < m.bars; ++bar)
    {
        if (random.nextFloat() < 0.25f)
            continue;
        const int runs = random.nextInt (2) + 1;
        for (int run = 0; run < runs; ++run)
        {
            const int l0 = (random.nextInt (7) + 2) * S / 16;
            // Run lengths lie between 2 slices and half a bar, which keeps the offset range below
            // from going negative.
            const int L = l0 < 2 ? 2 : std::min (l0, S / 2);
            const int off = randomIntInclusive (random, 0, S - L);
            int d = 1;
            if (! random.nextBool())
                d = random.nextBool() ? 2 : std::max (1, L / 2);
            const int e = bar * S + off + random.nextInt (L);
            // Repeats a group of d slices around the drawn one. With offset 4, length 4, d = 2 and
            // e = 7, positions 4 to 7 play 6, 7, 6, 7. The cap stops the group from passing the
            // end of the bar.
            for (int k = 0; k < L; ++k)
                m.source[(size_t) (bar * S + off + k)] = std::min (e - (e % d) + (k % d), bar * S + S - 1);
        }
    }
}

void SliceVariation::reverseRuns (SliceMap& m, juce::Random& random)
{
    const int S = m.slicesPerBar;
    for (int bar = 0; bar < m.bars; ++bar)
    {
        const int runs = random.nextInt (3) + 1;
        for (int run = 0; run < runs; ++run)
        {
            const int x = random.nextInt (4);
            const int y = random.nextInt (2);
            const int l0 = y + (x + 1) * S / 16;
            const int L = l0 < 1 ? 1 : std::min (l0, S / 2);
            const int off = randomIntInclusive (random, 0, S - L);
            for (int k = 0; k < L; ++k)
            {
                const auto p = (size_t) (bar * S + off + k);
                // Order and direction are both turned round, so the stretch plays backwards as a
                // whole: at offset 4 and length 3, positions 4, 5, 6 play slices 6, 5, 4 reversed.
                m.source[p] = bar * S + off + L - 1 - k;
                m.reversed[p] = 1;
            }
        }
    }
}

void SliceVariation::muteSlices (SliceMap& m, juce::Random& random)
{
    const int S = m.slicesPerBar;
    const int M = std::max (2, S / 3);
    for (int bar = 0; bar < m.bars; ++bar)
    {
        const int c = M > 2 ? random.nextInt (M - 1) + 2 : 2;
        // Offset 0 is left out, so a bar's first slice is never muted here. The same slice may be
        // drawn twice, which makes the real number of mutes smaller than c.
        for (int i = 0; i < c; ++i)
            m.muted[(size_t) (bar * S + randomIntInclusive (random, 1, S - 1))] = 1;
    }
}

void SliceVariation::ratchet (SliceMap& m, juce::Random& random)
{
    const int S = m.slicesPerBar;
    const int hits = random.nextInt (m.bars + 2) + 1;
    for (int i = 0; i < hits; ++i)
    {
        const int bar = random.nextInt (m.bars);
        // Half of the draws aim at the last quarter of the bar, positions 12 to 15 of 16; the
        // others may hit anything but the first slice.
        const int f = random.nextBool() ? randomIntInclusive (random, 3 * S / 4, S - 1)
                                        : randomIntInclusive (random, 1, S - 1);
        m.repeats[(size_t) (bar * S + f)] = (uint8_t) (random.nextInt (3) + 1);
    }
}

void SliceVariation::motif (SliceMap& m, juce::Random& random)
{
    const int c = random.nextInt (3) + 2;
    std::array<int, 4> motif {};
    for (int i = 0; i < c; ++i)
        motif[(size_t) i] = m.total < 2 ? 0 : random.nextInt (m.total);
    const int mode = random.nextInt (3);
    const int S = m.slicesPerBar, P = m.slicesPerBeat;
    for (int j = 0; j < m.total; ++j)
    {
        // Mode 1 cycles through the motif in order, holding each entry for half a beat: with 4
        // slices per beat, positions 0 and 1 take entry 0, and 2 and 3 take entry 1. Mode 0 draws
        // for every position, mode 2 only off the beat.
        if (mode == 1)
            m.source[(size_t) j] = motif[(size_t) ((j / std::max (1, P / 2)) % c)];
        else if (mode == 0 || (j % S) % P != 0)
            m.source[(size_t) j] = motif[(size_t) random.nextInt (c)];
    }
}

void SliceVariation::rotateSegment (SliceMap& m, juce::Random& random)
{
    const int S = m.slicesPerBar;
    for (int bar = 0; bar < m.bars; ++bar)
    {
        if (random.nextFloat() < 0.4f)
            continue;
        const int start = randomIntInclusive (random, 0, S / 2);
        // At least a quarter bar is taken, two slices at the coarsest slicing, so a shift of 1 is
        // always possible.
        const int len = randomIntInclusive (random, S / 4, S - start);
        const int shift = randomIntInclusive (random, 1, len - 1);
        const auto first = m.source.begin() + bar * S + start;
        // A left rotation: slices 0 1 2 3 shifted by 1 become 1 2 3 0.
        std::rotate (first, first + shift % len, first + len);
    }
}

void SliceVariation::reverseBarOrder (SliceMap& m, juce::Random& random)
{
    const int S = m.slicesPerBar;
    const int bar = random.nextInt (m.bars);
    const bool secondHalf = random.nextBool();
    const auto first = m.source.begin() + bar * S + (secondHalf ? S / 2 : 0);
    // Only the order of the slices turns round; each still plays in the direction its own flag
    // gives.
    std::reverse (first, first + (secondHalf ? S / 2 : S));
}

void SliceVariation::copyHalf (SliceMap& m, juce::Random& random)
{
    const int S = m.slicesPerBar, half = S / 2;
    for (int bar = 0; bar < m.bars; ++bar)
    {
        if (random.nextFloat() < 0.45f)
            continue;
        const bool secondCopiesFirst = random.nextBool();
        for (int j = 0; j < half; ++j)
        {
            const auto lo = (size_t) (bar * S + j), hi = (size_t) (bar * S + half + j);
            // Just the slice numbers are copied, while mutes, reversals and repeats stay with
            // their positions.
            if (secondCopiesFirst)
                m.source[hi] = m.source[lo];
            else
                m.source[lo] = m.source[hi];
        }
    }
}

void SliceVariation::shuffleBars (SliceMap& m, juce::Random& random)
{
    if (m.bars == 1)
    {
        // A single bar has nothing to swap places with, so its halves are used instead.
        copyHalf (m, random);
        return;
    }
    std::vector<int> order ((size_t) m.bars);
    for (int k = 0; k < m.bars; ++k)
        order[(size_t) k] = k;
    shuffleInPlace (order, random);
    const int S = m.slicesPerBar;
    for (int k = 0; k < m.bars; ++k)
        for (int l = 0; l < S; ++l)
            m.source[(size_t) (k * S + l)] = order[(size_t) k] * S + l;
}

void SliceVariation::nudge (SliceMap& m, juce::Random& random)
{
    for (auto& s : m.source)
    {
        if (random.nextFloat() >= 0.45f)
            continue;
        const int sign = random.nextBool() ? 1 : -1;
        // The limits are those of the whole loop, so a nudged position may borrow a slice from the
        // neighbouring bar.
        s = std::clamp (s + sign * (random.nextInt (3) + 1), 0, m.total - 1);
    }
}

SliceMap buildSliceMap (int frames, int bars, int64_t seed)
{
    using Operator = void (*) (SliceMap&, juce::Random&);
    static constexpr std::array<Operator, 11> operators {
        SliceVariation::shuffleWithinBar, SliceVariation::stutterRun, SliceVariation::reverseRuns,
        SliceVariation::muteSlices, SliceVariation::ratchet, SliceVariation::motif,
        SliceVariation::rotateSegment, SliceVariation::reverseBarOrder, SliceVariation::copyHalf,
        SliceVariation::shuffleBars, SliceVariation::nudge
    };

    juce::Random random (seed);
    SliceMap m;
    m.bars = std::max (1, bars);
    const float r = random.nextFloat();
    m.slicesPerBar = r < 0.18f ? 8 : (r < 0.72f ? 16 : 32);
    m.slicesPerBeat = m.slicesPerBar / 4;

    // In 64 bits before anything is allocated: a huge bar count must not overflow the map size.
    const int64_t total = (int64_t) m.slicesPerBar * m.bars;
    // Returning here leaves total at 0, which callers must check. Two bars of 16 slices need 32 *
    // 64 = 2048 frames.
    if ((int64_t) frames < minimumSliceFrames * total)
        return m;

    m.total = (int) total;
    const auto n = (size_t) total;
    m.bounds.resize (n + 1);
    // Multiplying before dividing spreads the rounding and makes the last bound equal to the frame
    // count: 1001 frames in 8 slices end with bounds 875 and 1001.
    for (size_t j = 0; j <= n; ++j)
        m.bounds[j] = (int) ((int64_t) frames * (int64_t) j / total);
    m.source.resize (n);
    for (size_t j = 0; j < n; ++j)
        m.source[j] = (int) j;
    m.reversed.assign (n, 0);
    m.muted.assign (n, 0);
    m.repeats.assign (n, 0);

    const float keepDownbeat = random.nextFloat();
    std::array<size_t, 11> order {};
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    shuffleInPlace (order, random);
    // Two to five operators run, and since they are taken from a shuffled list none runs twice.
    const int count = random.nextFloat() < 0.15f ? 5 : random.nextInt (3) + 2;
    for (int i = 0; i < count; ++i)
        operators[order[(size_t) i]] (m, random);

    if (keepDownbeat < 0.62f)
    {
        m.source[0] = 0;
        m.reversed[0] = m.muted[0] = m.repeats[0] = 0;
    }

    const auto audible = std::count (m.muted.begin(), m.muted.end(), (uint8_t) 0);
    // When fewer than a third of the positions would sound, every third one is unmuted, so at
    // least that share is heard.
    if (audible < m.total / 3)
        for (size_t j = 0; j < n; j += 3)
            m.muted[j] = 0;
    return m;
}

juce::AudioBuffer<float> makeSliceVariation (const juce::AudioBuffer<float>& source, int bars, int64_t seed)
{
    if (source.getNumChannels() < 1)
        return {};
    const auto map = buildSliceMap (source.getNumSamples(), bars, seed);
    if (map.total == 0)
        return {};

    juce::AudioBuffer<float> out (source.getNumChannels(), source.getNumSamples());
    // Muted positions are never written, and a new JUCE buffer is not zeroed by itself.
    out.clear();
    for (int k = 0; k < map.total; ++k)
        if (! map.muted[(size_t) k])
            renderPosition (map, k, source, out);
    return out;
}
