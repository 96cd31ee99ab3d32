#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <unordered_map>

/** The cached analysis of one file, valid while the file's size and modification time match. */
struct IndexCacheEntry
{
    juce::int64 fileSize = 0;
    juce::int64 modifiedMs = 0;     // milliseconds since 1970-01-01 UTC
    int32_t category = -1;
    bool isLoop = false;

    bool operator== (const IndexCacheEntry& other) const noexcept
    {
        return fileSize == other.fileSize && modifiedMs == other.modifiedMs && category == other.category && isLoop == other.isLoop;
    }
};

/** Keyed by the full path's UTF-8 bytes, compared exactly. */
using IndexCacheMap = std::unordered_map<std::string, IndexCacheEntry>;

/**
    The text of library_index.txt: a header line, then one line per entry with five TAB-separated
    fields (size, time, category, loop flag, path), LF line ends. The file is outside input: its
    size is capped and every line is judged on its own.
*/
struct IndexCacheFile
{
    static constexpr const char* header = "QMINDEX 8";
    static constexpr juce::int64 maxFileBytes = 128 * 1024 * 1024;

    static juce::File defaultLocation();

    /** False for paths that would break the line format (TAB, CR, LF, NUL) or are empty. */
    static bool canStorePath (const std::string& path) noexcept;

    /** The whole file text; entries whose path cannot be stored are left out. */
    static std::string toText (const IndexCacheMap& entries);

    /** Adds the entries of a cache text to the map, a later line overwriting an earlier one.
        Returns false and adds nothing when the first line is not the current header. */
    static bool parse (const char* data, size_t size, IndexCacheMap& into);

    /** parse of a file's content; false for a missing, irregular, oversized or foreign file. */
    static bool read (const juce::File& file, IndexCacheMap& into);
};

/** The index cache file's location (the same as IndexCacheFile::defaultLocation). */
juce::File getIndexCacheFile();
