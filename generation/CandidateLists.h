#pragma once

#include "engine/SharedRandom.h"
#include "library/LibraryEntry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <set>
#include <vector>

/** The files one lane may pick, in library-row order: fresh files first, then files another lane
    uses or that were picked earlier in the run, then the lane's own current file. */
struct CandidateLists
{
    enum List { fresh = 0, used = 1, current = 2 };

    std::array<std::vector<juce::File>, 3> lists;

    bool empty() const noexcept;

    /** Removes every entry equal to the file from all three lists. */
    void erase (const juce::File& file);
};

/** What one lane collects its candidates from and for. */
struct CandidateQuery
{
    const std::vector<LibraryEntry>& rows;
    const std::set<int32_t>& scopes;
    CandidateLists& lists;        // filled
    int32_t laneType = -1;        // the lane's category, or its index when it has none
    int32_t wantedSubtype = 0;    // 0 none, else 10..15
    bool restrictToPacks = false; // some packs are selected
    juce::String currentPath;
    juce::StringArray usedPaths;

    /** Appends the fitting rows to the lists. */
    void collect (bool wantLoop, int minScore);

    /** Collects loops that fit well; when nothing at all fits a wanted sub-type, its parent's loops. */
    void collectWithFallback();
};

/** Draws a file: uniformly from the first list that still holds an existing file. Files that no
    longer exist are passed over. An empty file when nothing is left. */
juce::File pickFromCandidateLists (const CandidateLists& lists, SharedRandom& random);
