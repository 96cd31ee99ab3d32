#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <vector>

/** One entry of a folder, with links resolved: a link to a folder is a folder. */
struct DirectoryListingEntry
{
    enum class Kind { file, folder, other };

    std::string name;   // the raw name bytes
    Kind kind = Kind::other;
};

/**
    The entries of one folder in the order the system gives them, without "." and "..". Only links
    and entries of unknown type cost a status call, so a folder of thousands of files is listed in
    a handful of system calls. Empty when the folder cannot be read.
*/
std::vector<DirectoryListingEntry> listDirectory (const juce::File& folder);
