#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <optional>

/** The extensions of files that are indexed, case-insensitive. */
inline constexpr const char* indexedAudioExtensions = "wav;wave;aif;aiff;aifc;flac;ogg";

/** True for a name worth indexing: an audio extension, not a "._" resource fork, not below a
    "__MACOSX" folder. Looks at the path only. */
bool isIndexableAudioPath (const juce::File& file);

/**
    Walks a pack folder depth-first and returns the indexable files in walk order. Symbolic links
    are followed, but every folder is entered once only (by its device and inode), so link cycles
    end and a hostile tree cannot make the walk explode. shouldStop is asked before each entry;
    when it answers true the walk ends and the result is empty.

    A name that is not valid UTF-8 (packs unzipped from other systems) is not handled reliably by
    juce::File, so such a file or folder is skipped; skippedName, when given, is told the path of
    each skipped folder and audio file in printable form.
*/
std::optional<juce::Array<juce::File>> collectPackFiles (const juce::File& folder, const std::function<bool()>& shouldStop,
                                                         const std::function<void (const juce::String&)>& skippedName = {});

/** Raw name bytes with every byte that is not part of valid, printable UTF-8 shown as \xNN. */
juce::String printableName (const std::string& rawName);
