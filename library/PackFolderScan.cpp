#include "library/PackFolderScan.h"

#include "platform/DirectoryListing.h"
#include "platform/FileStatus.h"

#include <set>
#include <vector>

bool isIndexableAudioPath (const juce::File& file)
{
    const auto name = file.getFileName();
    return ! name.startsWith ("._")
           && file.hasFileExtension (indexedAudioExtensions)
           && ! file.getFullPathName().contains ("__MACOSX");
}

std::optional<juce::Array<juce::File>> collectPackFiles (const juce::File& folder, const std::function<bool()>& shouldStop)
{
    juce::Array<juce::File> files;
    if (! folder.isDirectory())
        return files;

    struct OpenFolder
    {
        juce::File folder;
        std::vector<DirectoryListingEntry> entries;
        size_t next = 0;
    };

    std::set<FileIdentity> enteredFolders;
    if (const auto id = fileIdentity (folder))
        enteredFolders.insert (*id);

    // An explicit stack: a deep tree must not exhaust the thread's stack.
    std::vector<OpenFolder> stack;
    stack.push_back ({ folder, listDirectory (folder) });

    while (! stack.empty())
    {
        auto& top = stack.back();
        if (top.next >= top.entries.size())
        {
            stack.pop_back();
            continue;
        }
        const auto& entry = top.entries[top.next++];

        if (shouldStop())
            return std::nullopt;

        // Other kinds (FIFOs, devices, dangling links) are never audio files.
        // Not getChildFile: a name such as "~x.wav" or "..x" must stay a plain child name.
        const auto file = juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (top.folder.getFullPathName())
                                                                     + juce::String::fromUTF8 (entry.name.data(), (int) entry.name.size()));
        if (entry.kind == DirectoryListingEntry::Kind::folder)
        {
            const auto id = fileIdentity (file);
            if (id.has_value() && enteredFolders.insert (*id).second)
                stack.push_back ({ file, listDirectory (file) });
        }
        else if (entry.kind == DirectoryListingEntry::Kind::file && isIndexableAudioPath (file))
        {
            files.add (file);
        }
    }
    return files;
}
