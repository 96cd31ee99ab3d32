/*
 * Builds URIs with juce::URL, one for each path in the given order; duplicates are kept.
 */
#include "platform/FileUris.h"

namespace FileUris
{
juce::String uriFor (const juce::File& file)
{
    return juce::URL (file).toString (false);
}

juce::StringArray urisFor (const juce::StringArray& paths)
{
    juce::StringArray uris;
    for (const auto& path : paths)
        uris.add (uriFor (juce::File (path)));
    return uris;
}
} // namespace FileUris
