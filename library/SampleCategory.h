#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** What a sample is: a category 0..9, a sub-type 10..15 of one of them, or -1 for none. */
using SampleCategory = int32_t;

namespace Category
{
constexpr SampleCategory none = -1;
constexpr SampleCategory kick = 0;
constexpr SampleCategory clap = 1;
constexpr SampleCategory hiHat = 2;
constexpr SampleCategory perc = 3;
constexpr SampleCategory perc2 = 4;   // a lane only: classification never yields it
constexpr SampleCategory bass = 5;
constexpr SampleCategory synth = 6;
constexpr SampleCategory vocal = 7;
constexpr SampleCategory fx = 8;
constexpr SampleCategory topLoop = 9;
constexpr SampleCategory snare = 10;
constexpr SampleCategory openHat = 11;
constexpr SampleCategory shaker = 12;
constexpr SampleCategory sub808 = 13;
constexpr SampleCategory padChord = 14;
constexpr SampleCategory riserImpact = 15;

constexpr int count = 16;
} // namespace Category

/** Display names of the codes 0..15, indexed by code. */
extern const char* const categoryDisplayNames[Category::count];

/** The display name of a code, or an empty string for a code outside 0..15. */
juce::String categoryDisplayName (SampleCategory code);

/** The category a sub-type belongs to; any other code comes back unchanged. */
SampleCategory parentCategory (SampleCategory code) noexcept;

/** How well a library row fits a lane: 2 exact or parent match, 1 the parent of a wanted
    sub-type, 0 no fit. wantedSubtype 0 means the lane wants no particular sub-type. */
int categoryMatchScore (SampleCategory laneCategory, SampleCategory wantedSubtype,
                        SampleCategory rowCategory) noexcept;

/** Lane types (a lane's category, else its index) whose loops are warped as drums, hits checked. */
bool isDrumLikeLaneType (int laneType) noexcept;
