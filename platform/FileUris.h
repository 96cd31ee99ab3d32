#pragma once

#include <juce_core/juce_core.h>

/** Local files as "file://" URIs with every byte outside the unreserved set percent-encoded, as drop
    targets and file managers read them: a raw path with a blank, '#' or '%' would reach them as a
    different file. */
namespace FileUris
{
juce::String uriFor (const juce::File& file);
juce::StringArray urisFor (const juce::StringArray& paths);
} // namespace FileUris
