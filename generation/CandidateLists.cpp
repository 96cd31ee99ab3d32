/*
 * Sorts library rows that fit a lane into fresh, used and current files, then draws one at random.
 * Rows pass the pack, loop, top-loop and category checks before they are sorted by path. The draw
 * goes through the lists in that order, so a used file comes up only when no fresh one exists on
 * disk.
 */
#include "generation/CandidateLists.h"

#include "library/NameClassification.h"
#include "library/SampleCategory.h"

#include <algorithm>

namespace
{
constexpr int strongMatch = 2;
constexpr int parentMatch = 1;
} // namespace

bool CandidateLists::empty() const noexcept
{
    return std::all_of (lists.begin(), lists.end(), [] (const auto& l) { return l.empty(); });
}

void CandidateLists::erase (const juce::File& file)
{
    for (auto& l : lists)
        l.erase (std::remove (l.begin(), l.end(), file), l.end());
}

void CandidateQuery::collect (bool wantLoop, int minScore)
{
    for (const auto& row : rows)
    {
        if (restrictToPacks && scopes.count (row.packIndex) == 0)
            continue;
        if (row.isLoop != wantLoop)
            continue;
        if (laneType == Category::topLoop && wantedSubtype == 0 && ! isTopLoopPath (row.file))
            continue;
        if (categoryMatchScore (laneType, wantedSubtype, row.category) < minScore)
            continue;

        const auto path = row.file.getFullPathName();
        // Tested before the used paths, so the lane's own file lands in the last list even if it
        // is also marked as used.
        if (path == currentPath)
            lists.lists[CandidateLists::current].push_back (row.file);
        else if (usedPaths.contains (path, false))
            lists.lists[CandidateLists::used].push_back (row.file);
        else
            lists.lists[CandidateLists::fresh].push_back (row.file);
    }
}

void CandidateQuery::collectWithFallback()
{
    collect (true, strongMatch);
    // Collecting appends, so the lists must be empty on entry; leftovers would suppress this
    // second pass.
    if (lists.empty() && wantedSubtype != 0)
        collect (true, parentMatch);
}

juce::File pickFromCandidateLists (const CandidateLists& lists, SharedRandom& random)
{
    for (const auto& list : lists.lists)
    {
        // Draws from a copy and drops each missing file, so the caller's lists stay unchanged and
        // the loop ends.
        auto remaining = list;
        while (! remaining.empty())
        {
            const auto index = (size_t) random.nextInt ((int) remaining.size());
            if (remaining[index].existsAsFile())
                return remaining[index];
            remaining.erase (remaining.begin() + (std::ptrdiff_t) index);
        }
    }
    return {};
}
