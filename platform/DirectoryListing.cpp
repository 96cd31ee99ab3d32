/*
 * Reads a folder through readdir and sorts each entry into a kind, asking stat only where the
 * directory record itself doesn't settle it.
 */
#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <sys/stat.h>

std::vector<DirectoryListingEntry> listDirectory (const juce::File& folder)
{
    std::vector<DirectoryListingEntry> entries;
    const std::string path = folder.getFullPathName().toStdString();
    DIR* dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return entries;

    while (const dirent* e = ::readdir (dir))
    {
        // Copied at once, because a later readdir may overwrite the record.
        const std::string name (e->d_name);
        if (name == "." || name == "..")
            continue;

        using Kind = DirectoryListingEntry::Kind;
        auto kind = Kind::other;
        if (e->d_type == DT_REG)
            kind = Kind::file;
        else if (e->d_type == DT_DIR)
            kind = Kind::folder;
        else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
        {
            // stat follows the link. When it fails, as for a dangling link, the entry is still
            // listed, as other.
            struct stat info {};
            if (::stat ((path + "/" + name).c_str(), &info) == 0)
                kind = S_ISDIR (info.st_mode) ? Kind::folder : S_ISREG (info.st_mode) ? Kind::file : Kind::other;
        }
        entries.push_back ({ name, kind });
    }
    ::closedir (dir);
    return entries;
}
