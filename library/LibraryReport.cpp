/*
 * Tallies library rows as they are handed in, and formats the totals and the listed paths as text
 * on request. Formatting and writing leave the tallies unchanged, so the caller adds everything
 * first and writes afterwards.
 */
#include "library/LibraryReport.h"

#include "engine/UserDataFolder.h"
#include "library/SafeFileAccess.h"
#include "library/SampleCategory.h"

void LibraryReport::add (const LibraryEntry& row)
{
    ++rowCount;
    // The range check keeps the code a valid index into counts; -1 and any code from 16 up count
    // as not identified.
    if (row.category >= 0 && row.category < categoryCount)
    {
        ++counts[(size_t) row.category];
        return;
    }
    // The count goes on after the list is full: 1200 such rows give a count of 1200 and 1000
    // listed paths.
    ++notIdentified;
    if (listedPaths.size() < maxListedFiles)
        listedPaths.add (row.file.getFullPathName());
}

void LibraryReport::addUnnamed (const juce::String& printablePath)
{
    ++unnamed;
    if (unnamedPaths.size() < maxListedFiles)
        unnamedPaths.add (printablePath);
}

juce::String LibraryReport::toText() const
{
    juce::String text;
    text << "QUILLMOTH - library report\n"
         << "Files in the library: " << rowCount << "\n"
         << "\n";
    // Categories without files get no line.
    for (int code = 0; code < categoryCount; ++code)
        if (counts[(size_t) code] > 0)
            text << categoryDisplayName (code).paddedRight (' ', nameColumnWidth) << counts[(size_t) code] << "\n";
    text << "\n"
         << "NOT IDENTIFIED (unreadable, silent or damaged files): " << notIdentified << "\n";
    for (const auto& path : listedPaths)
        text << "  " << path << "\n";
    if (unnamed > 0)
    {
        text << "\n"
             << "NOT INDEXED (file and folder names that are not valid UTF-8): " << unnamed << "\n";
        for (const auto& path : unnamedPaths)
            text << "  " << path << "\n";
    }
    return text;
}

juce::File LibraryReport::defaultLocation()
{
    return userDataFolder().getChildFile ("library_report.txt");
}

bool LibraryReport::write (const juce::File& file) const
{
    try
    {
        // toText must keep to bare LF, because a CRLF in its text would come out here as CR CR LF.
        const auto text = toText().replace ("\n", "\r\n");
        return replaceFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    catch (...)
    {
        return false;
    }
}
