/*
 * Takes the device and inode numbers from stat, so two hard links give equal identities.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

std::optional<FileIdentity> fileIdentity (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}
