#include "library/PackFolderScan.h"

#include "platform/FileIdentity.h"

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

    auto openFolder = [] (const juce::File& dir)
    {
        return juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories);
    };

    std::set<FileIdentity> enteredFolders;
    if (const auto id = fileIdentity (folder))
        enteredFolders.insert (*id);

    // An explicit stack: a deep tree must not exhaust the thread's stack.
    std::vector<juce::RangedDirectoryIterator> stack;
    stack.push_back (openFolder (folder));
    const juce::RangedDirectoryIterator end;

    while (! stack.empty())
    {
        auto& it = stack.back();
        if (it == end)
        {
            stack.pop_back();
            continue;
        }
        const auto entry = *it;
        ++it;

        if (shouldStop())
            return std::nullopt;

        const auto& file = entry.getFile();
        if (entry.isDirectory())
        {
            const auto id = fileIdentity (file);
            if (id.has_value() && enteredFolders.insert (*id).second)
                stack.push_back (openFolder (file));
        }
        else if (isIndexableAudioPath (file))
        {
            files.add (file);
        }
    }
    return files;
}
