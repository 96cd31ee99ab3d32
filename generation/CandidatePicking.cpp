/*
 * Collects the sample candidates for a lane, tells whether the sample a lane plays lies outside
 * the library's scopes, and resets a lane to an empty state. The two queries read the tables
 * inside a readTables callback and leave the lane untouched. An invalid lane gives empty lists,
 * false or no change.
 */
#include "generation/GrooveGenerator.h"

#include "generation/CandidateLists.h"
#include "generation/LaneContentHistory.h"

CandidateLists GrooveGenerator::buildCandidateLists (int lane, const juce::String& currentPath,
                                                           const juce::StringArray& usedPaths)
{
    CandidateLists lists;
    if (! isValidLane (lane))
        return lists;

    const auto& state = laneStore.lanes[(size_t) lane];
    sampleLibrary.readTables ([&] (const LibraryTables& library)
    {
        // A negative category counts as unset, and the lane number then serves as the category.
        CandidateQuery query { library.libraryEntries, library.scopes, lists, state.category >= 0 ? state.category : lane,
                               state.subtype, ! library.scopes.empty(), currentPath, usedPaths };
        query.collectWithFallback();
    });
    return lists;
}

bool GrooveGenerator::laneSampleOutsideScope (int lane) const
{
    if (! isValidLane (lane))
        return false;
    const auto& state = laneStore.lanes[(size_t) lane];
    if (state.playBuffer == nullptr || state.samplePath.isEmpty())
        return false;

    return sampleLibrary.readTables ([&] (const LibraryTables& library)
    {
        const auto& scopes = library.scopes;
        // Without scopes nothing can lie outside them.
        if (scopes.empty())
            return false;

        for (const auto& row : library.libraryEntries)
            if (row.file.getFullPathName() == state.samplePath)
                return scopes.count (row.packIndex) == 0;

        // A path with no library entry is judged by the first pack folder that contains it; one in
        // no pack folder counts as not outside.
        const auto file = juce::File::createFileWithoutCheckingPath (state.samplePath);
        for (size_t i = 0; i < library.packFolders.size(); ++i)
            if (file.isAChildOf (library.packFolders[i]))
                return scopes.count ((int32_t) i) == 0;

        return false;
    });
}

void GrooveGenerator::emptyLane (int lane)
{
    if (! isValidLane (lane))
        return;
    auto& state = laneStore.lanes[(size_t) lane];

    // The old content must go into the history before the resets below drop it; a buffer of one
    // sample or none is not kept.
    if (state.playBuffer != nullptr && state.playBuffer->getNumSamples() > 1)
    {
        pushLaneContentHistory (state);
        trimContentHistories (laneStore.lanes.data(), laneStore.lanes.size(), MemoryBudget::instanceContentUndoBytes);
    }

    bumpCounter (state.restartCounter);
    state.playBuffer.reset();
    state.sourceBuffer.reset();
    state.prepared.reset();
    state.renderSemitones = 0.0;
    state.renderBpm = 0.0;
    bumpCounter (state.renderSerial);

    clearLaneEditState (state);

    state.overviewMin.fill (0.0f);
    state.overviewMax.fill (0.0f);
    state.isLoop = false;
    state.trimStart = 0.0f;
    state.trimEnd = 1.0f;
    state.name.clear();
    state.samplePath.clear();
    state.preparedCategory = -1;

    logLine ("lane " + juce::String (lane) + " emptied: the selected pack(s) have nothing for it");
}
