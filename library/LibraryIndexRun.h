#pragma once

#include "library/LibraryEntry.h"

#include <vector>

/** A file waiting for analysis, with the size and time read before the analysis. */
struct PendingAnalysis
{
    juce::File file;
    juce::int64 fileSize = 0;
    juce::int64 modifiedMs = 0;
};

/** The state of one indexing run of a pack, shared by its flushes and analysis batches. */
struct LibraryIndexRun
{
    static constexpr size_t rowsPerFlush = 256;
    static constexpr size_t filesPerBatch = 48;
    static constexpr int32_t analysedFilesPerSave = 400;

    int32_t packIndex = -1;
    std::vector<LibraryEntry> pendingRows;
    std::vector<PendingAnalysis> pendingAnalyses;
    int32_t newFiles = 0;
    int32_t analysedSinceSave = 0;
    bool anyAnalysed = false;
};
