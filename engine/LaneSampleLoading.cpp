/*
 * Tells whether the library holds at least one existing file that suits a lane's category and
 * subtype, within the chosen packs. The scan stops at the first match.
 */
#include "engine/LaneAccess.h"
#include "engine/VantrelAudioProcessor.h"

#include "library/NameClassification.h"

bool VantrelAudioProcessor::laneHasCandidates (int lane) const
{
    return laneStore.readLane (lane, false, [&] (const LaneState& l)
    {
        const int category = effectiveCategoryOf (l, lane);
        return sampleLibrary.readTables ([&] (const LibraryTables& library)
        {
            for (const auto& row : library.libraryEntries)
            {
                // An empty scope set means no restriction, so every pack passes.
                if (! library.scopes.empty() && library.scopes.count (row.packIndex) == 0)
                    continue;
                if (categoryMatchScore (category, l.subtype, row.category) <= 0)
                    continue;
                if (category == Category::topLoop && ! (row.isLoop && isTopLoopPath (row.file)))
                    continue;
                // Checked last, so the disk is asked only about rows that passed the table tests.
                if (row.file.existsAsFile())
                    return true;
            }
            return false;
        });
    });
}
