#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** The contents of library.xml: the live packs' folders and the folders the user removed. */
struct LibraryList
{
    juce::StringArray packPaths;
    juce::StringArray removedPaths;
};

/**
    The library list file, library.xml in the Vantrel folder of the user's application data. The
    file is outside input: reading never trusts its size, nesting or entities.
*/
struct LibraryListFile
{
    static constexpr const char* rootTag = "VANTREL_GLOBAL_LIBRARY";

    /** Larger files are not a list this plug-in wrote; reading them is refused. */
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;

    static juce::File defaultLocation();

    /** The exact file text: XML declaration, CRLF line ends, two-space indentation. */
    static juce::String toText (const LibraryList& list);

    /** Empty when the text is not a library list (malformed, another root, a DTD, deep nesting). */
    static std::optional<LibraryList> parse (const juce::String& text);

    /** Empty when the file is missing, not a regular file, too large, not UTF-8 or not a list. */
    static std::optional<LibraryList> read (const juce::File& file);

    /** Writes the list through a temporary file; false on failure. */
    static bool write (const juce::File& file, const LibraryList& list);
};

/** The default library folder candidates, in the order they are tried. */
juce::Array<juce::File> defaultLibraryFolderCandidates();

/** The first candidate that is an existing folder with at least one entry, else the empty File. */
juce::File firstUsableLibraryFolder (const juce::Array<juce::File>& candidates);

/** firstUsableLibraryFolder of the default candidates. */
juce::File findDefaultLibraryFolder();
