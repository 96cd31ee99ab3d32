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

/** Size and last modification of a regular file, as one consistent reading. */
struct FileStamp
{
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0;     // milliseconds since 1970-01-01 UTC
};

/** The stamp of a regular file (links followed); empty for anything else (folder, FIFO, device,
    dangling link) or when it cannot be read. One system call, for walks over many files. */
std::optional<FileStamp> regularFileStamp (const juce::File& file);

/** True when the path leads to an existing file marked read-only: no owner write permission (which
    binds even a process allowed to write anything), or none for this process. */
bool isReadOnlyFile (const juce::File& file);
