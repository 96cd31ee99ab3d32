#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

/** The slice arrangement of one loop variation: which slice each position plays, and how. */
struct SliceMap
{
    int slicesPerBar = 0;    // S: 8, 16 or 32
    int slicesPerBeat = 0;   // P = S / 4
    int bars = 1;            // B
    int total = 0;           // N = S * B; 0 when the source is too short for the drawn slicing
    std::vector<int> bounds;              // N + 1 frame bounds of the source's slices
    std::vector<int> source;              // the slice each position plays
    std::vector<uint8_t> reversed, muted; // flags per position
    std::vector<uint8_t> repeats;         // 0..3 extra re-triggers per position
};

/** The eleven operators that rearrange a slice map, in their fixed order. Every draw comes from
    the one random source, so a seed always gives the same arrangement. */
struct SliceVariation
{
    static void shuffleWithinBar (SliceMap&, juce::Random&);
    static void stutterRun (SliceMap&, juce::Random&);
    static void reverseRuns (SliceMap&, juce::Random&);
    static void muteSlices (SliceMap&, juce::Random&);
    static void ratchet (SliceMap&, juce::Random&);
    static void motif (SliceMap&, juce::Random&);
    static void rotateSegment (SliceMap&, juce::Random&);
    static void reverseBarOrder (SliceMap&, juce::Random&);
    static void copyHalf (SliceMap&, juce::Random&);
    static void shuffleBars (SliceMap&, juce::Random&);
    static void nudge (SliceMap&, juce::Random&);
};

/** lo + nextInt (hi - lo + 1) when lo < hi, else lo without a draw. */
int randomIntInclusive (juce::Random& random, int lo, int hi);

/** The seeded arrangement for a source of the given frames and bars (0 counts as 1); total is 0
    when the slices would be shorter than 64 frames. */
SliceMap buildSliceMap (int frames, int bars, int64_t seed);

/** A seeded re-chop of a loop with the source's channels and length; empty when the source is
    too short for the drawn slicing or has no channels. */
juce::AudioBuffer<float> makeSliceVariation (const juce::AudioBuffer<float>& source, int bars, int64_t seed);
