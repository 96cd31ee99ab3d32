#pragma once

#include "library/LibraryEntry.h"

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

/** The sample library's packs, their selection and its rows. A pack index is its position in
    packFolders, never reused. Guarded by the owning SampleLibrary's mutex. */
struct LibraryTables
{
    std::vector<juce::File> packFolders;
    std::set<int32_t> removedPacks;
    juce::StringArray removedPackPaths;
    juce::StringArray missingPackPaths;   // listed packs whose folder was absent at start-up; kept in the list
    std::set<int32_t> scopes;
    int32_t scopesVersion = 0;
    std::vector<LibraryEntry> libraryEntries;
    std::unordered_set<std::string> libraryPaths;
    std::map<juce::String, int32_t> unnamedLibraryEntries;   // printable path -> pack: names that are not valid UTF-8

    bool isLivePack (int32_t packIndex) const noexcept
    {
        return packIndex >= 0 && (size_t) packIndex < packFolders.size() && removedPacks.count (packIndex) == 0;
    }
};
