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

namespace
{
/** Folders are always reported, since they may hold samples; files only when they look like audio. */
void reportSkippedName (const DirectoryListingEntry& entry, const juce::String& printablePath,
                        const std::function<void (const juce::String&)>& skippedName)
{
    using Kind = DirectoryListingEntry::Kind;
    const bool worthReporting = entry.kind == Kind::folder
                             || (entry.kind == Kind::file && isIndexableAudioPath (juce::File::createFileWithoutCheckingPath (printablePath)));
    if (skippedName && worthReporting)
        skippedName (printablePath);
}
} // namespace

juce::String printableName (const std::string& rawName)
{
    juce::String printable;
    for (size_t i = 0; i < rawName.size();)
    {
        const auto byte = (unsigned char) rawName[i];
        const size_t length = byte < 0x80 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;

        if (byte >= 0x20 && byte != 0x7f && length > 0 && i + length <= rawName.size()
            && juce::CharPointer_UTF8::isValidString (rawName.data() + i, (int) length))
        {
            printable += juce::String::fromUTF8 (rawName.data() + i, (int) length);
            i += length;
        }
        else
        {
            printable += "\\x" + juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
            ++i;
        }
    }
    return printable;
}

std::optional<juce::Array<juce::File>> collectPackFiles (const juce::File& folder, const std::function<bool()>& shouldStop,
                                                         const std::function<void (const juce::String&)>& skippedName)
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

        const auto parentPath = juce::File::addTrailingSeparator (top.folder.getFullPathName());
        // The framework's string functions decode invalid UTF-8 by its lead bytes and can swallow
        // the '.' or '/' that follows, so such a name would lose its extension or its folder.
        if (! juce::CharPointer_UTF8::isValidString (entry.name.data(), (int) entry.name.size()))
        {
            reportSkippedName (entry, parentPath + printableName (entry.name), skippedName);
            continue;
        }

        // Other kinds (FIFOs, devices, dangling links) are never audio files.
        // Not getChildFile: a name such as "~x.wav" or "..x" must stay a plain child name.
        const auto file = juce::File::createFileWithoutCheckingPath (parentPath + juce::String::fromUTF8 (entry.name.data(), (int) entry.name.size()));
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
