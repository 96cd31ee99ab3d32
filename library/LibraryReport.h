#pragma once

#include "library/LibraryEntry.h"

#include <array>

/** The human-readable library_report.txt: files per category and the files left unidentified. */
struct LibraryReport
{
    static constexpr int categoryCount = 16;
    static constexpr int maxListedFiles = 1000;
    static constexpr int nameColumnWidth = 18;

    juce::int64 rowCount = 0;
    std::array<juce::int64, categoryCount> counts {};
    juce::int64 notIdentified = 0;
    juce::int64 unnamed = 0;
    juce::StringArray listedPaths;      // the first maxListedFiles unidentified rows, in row order
    juce::StringArray unnamedPaths;     // files and folders left out for names that are not valid UTF-8

    void add (const LibraryEntry& row);

    /** Notes an entry left out of the library for its name; the first maxListedFiles are listed. */
    void addUnnamed (const juce::String& printablePath);

    /** The report with LF line ends; the left-out entries get their own section when there are any. */
    juce::String toText() const;

    static juce::File defaultLocation();

    /** Writes the text as UTF-8 with CRLF line ends, through a temporary file; false on failure. */
    bool write (const juce::File& file) const;
};
