#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** What makes a file system object unique, however many paths and links lead to it. */
struct FileIdentity
{
    juce::uint64 device = 0;
    juce::uint64 inode = 0;

    bool operator< (const FileIdentity& other) const noexcept
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

/** The identity of the object a path leads to (links followed); empty when it cannot be read. */
std::optional<FileIdentity> fileIdentity (const juce::File& file);
