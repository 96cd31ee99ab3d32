/*
 * Turns category codes into names and parent categories, and scores how well a library row suits a
 * lane. The scoring rests on the parent mapping, so a new sub-type needs a name, a code and a case
 * in that switch to be matched through its parent.
 */
#include "library/SampleCategory.h"

const char* const categoryDisplayNames[Category::count] = {
    "KICK", "CLAP", "HI-HAT", "PERC", "PERC 2", "BASS", "SYNTH", "VOCAL", "FX", "TOP LOOP",
    "SNARE", "OPEN HAT", "SHAKER", "SUB / 808", "PAD / CHORD", "RISER / IMPACT"
};

juce::String categoryDisplayName (SampleCategory code)
{
    // As unsigned, a negative code becomes a huge number, so this one comparison rejects both -1
    // and 16.
    if ((uint32_t) code >= (uint32_t) Category::count)
        return {};

    return categoryDisplayNames[code];
}

SampleCategory parentCategory (SampleCategory code) noexcept
{
    switch (code)
    {
        case Category::snare:       return Category::clap;
        case Category::openHat:     return Category::hiHat;
        case Category::shaker:      return Category::perc;
        case Category::sub808:      return Category::bass;
        case Category::padChord:    return Category::synth;
        case Category::riserImpact: return Category::fx;
        default:                    return code;
    }
}

int categoryMatchScore (SampleCategory laneCategory, SampleCategory wantedSubtype,
                        SampleCategory rowCategory) noexcept
{
    // An unidentified file fits no lane, whatever the lane's own code says.
    if (rowCategory < 0)
        return 0;

    // Here the lane's own category is not consulted. With snare wanted, a snare row scores 2, a
    // clap row 1 and a kick row 0.
    if (wantedSubtype != 0)
    {
        if (rowCategory == wantedSubtype)
            return 2;

        return rowCategory == parentCategory (wantedSubtype) ? 1 : 0;
    }

    // Without a wanted sub-type, a row counts as its parent: a snare row scores 2 on a clap lane.
    const auto parent = parentCategory (rowCategory);

    if (parent == laneCategory)
        return 2;

    // The second PERC lane draws from the same rows as the first.
    return laneCategory == Category::perc2 && parent == Category::perc ? 2 : 0;
}

bool isDrumLikeLaneType (int laneType) noexcept
{
    return (laneType >= 1 && laneType <= 4) || laneType == 9;
}
