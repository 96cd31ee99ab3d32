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
*/
std::optional<juce::Array<juce::File>> collectPackFiles (const juce::File& folder, const std::function<bool()>& shouldStop);
