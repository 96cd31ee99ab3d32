/*
 * Answers questions about a path with a fresh stat on every call, which follows links; nothing is
 * cached between calls.
 */
#include "platform/FileStatus.h"

#include <sys/stat.h>
#include <unistd.h>

std::optional<FileIdentity> fileIdentity (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}

std::optional<FileStamp> regularFileStamp (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;
    // Whole milliseconds, with the rest cut off: 5 s and 250999999 ns give 5250.
    return FileStamp { (juce::int64) info.st_size,
                       (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000 };
}

bool isReadOnlyFile (const juce::File& file)
{
    struct stat info {};
    const auto path = file.getFullPathName().toRawUTF8();
    // A missing path or a folder counts as not read-only.
    if (::stat (path, &info) != 0 || S_ISDIR (info.st_mode))
        return false;
    return (info.st_mode & S_IWUSR) == 0 || ::access (path, W_OK) != 0;
}
