// Packs, their selection and the library list file.
#include "engine/VantrelAudioProcessor.h"

#include "library/LibraryListFile.h"

bool VantrelAudioProcessor::isLivePack (int32_t packIndex) const
{
    return packIndex >= 0 && (size_t) packIndex < packFolders.size() && removedPacks.count (packIndex) == 0;
}

int32_t VantrelAudioProcessor::findOrAddPack (const juce::File& folder)
{
    const juce::ScopedLock lock (laneLock);
    missingPackPaths.removeString (folder.getFullPathName());
    for (size_t i = 0; i < packFolders.size(); ++i)
        if (packFolders[i] == folder)
            return removedPacks.erase ((int32_t) i) > 0 ? (int32_t) i : -1;

    packFolders.push_back (folder);
    return (int32_t) packFolders.size() - 1;
}

void VantrelAudioProcessor::addPack (const juce::File& folder, bool userRequest)
{
    if (! folder.isDirectory())
        return;

    {
        const juce::ScopedLock lock (laneLock);
        const auto path = folder.getFullPathName();
        if (removedPackPaths.contains (path))
        {
            // A folder the user removed comes back only when the user asks for it.
            if (! userRequest)
                return;
            removedPackPaths.removeString (path);
        }
    }

    const auto packIndex = findOrAddPack (folder);
    if (packIndex < 0)
        return;

    {
        const std::lock_guard<std::mutex> lock (libraryMutex);
        libraryJobs.add ({ packIndex, folder }, userRequest);
        ++pendingLibraryJobs;
    }
    libraryCondition.notify_one();
}

void VantrelAudioProcessor::prioritisePackJob (int32_t packIndex)
{
    const std::lock_guard<std::mutex> lock (libraryMutex);
    libraryJobs.prioritise (packIndex);
}

void VantrelAudioProcessor::setScopes (const std::vector<int32_t>& packIndices)
{
    std::vector<int32_t> selected;
    {
        const juce::ScopedLock lock (laneLock);
        scopes.clear();
        for (auto i : packIndices)
            if (isLivePack (i))
                scopes.insert (i);
        ++scopesVersion;
        selected.assign (scopes.begin(), scopes.end());
    }

    // Each call moves its job to the front: the highest selected pack is indexed first.
    for (auto i : selected)
        prioritisePackJob (i);
}

void VantrelAudioProcessor::setScope (int32_t packIndex)
{
    setScopes (packIndex < 0 ? std::vector<int32_t>() : std::vector<int32_t> { packIndex });
}

std::vector<int32_t> VantrelAudioProcessor::getScopes() const
{
    const juce::ScopedLock lock (laneLock);
    return { scopes.begin(), scopes.end() };
}

int32_t VantrelAudioProcessor::getScope() const
{
    const juce::ScopedLock lock (laneLock);
    return scopes.size() == 1 ? *scopes.begin() : -1;
}

juce::StringArray VantrelAudioProcessor::getPackNames() const
{
    const juce::ScopedLock lock (laneLock);
    juce::StringArray names;
    for (size_t i = 0; i < packFolders.size(); ++i)
        names.add (isLivePack ((int32_t) i) ? packFolders[i].getFileName() : juce::String());
    return names;
}

int32_t VantrelAudioProcessor::getLibraryFileCount() const
{
    const juce::ScopedLock lock (laneLock);
    return (int32_t) libraryEntries.size();
}

std::optional<bool> VantrelAudioProcessor::libraryLoopFlagFor (const juce::File& file)
{
    const juce::ScopedLock lock (laneLock);
    if (libraryPaths.count (file.getFullPathName().toStdString()) == 0)
        return std::nullopt;
    for (const auto& row : libraryEntries)
        if (row.file == file)
            return row.isLoop;
    return std::nullopt;
}

void VantrelAudioProcessor::removePack (int32_t packIndex)
{
    {
        const juce::ScopedLock lock (laneLock);
        if (! isLivePack (packIndex))
            return;

        removedPacks.insert (packIndex);
        removedPackPaths.addIfNotAlreadyThere (packFolders[(size_t) packIndex].getFullPathName());

        for (const auto& row : libraryEntries)
            if (row.packIndex == packIndex)
                libraryPaths.erase (row.file.getFullPathName().toStdString());
        libraryEntries.erase (std::remove_if (libraryEntries.begin(), libraryEntries.end(),
                                              [packIndex] (const LibraryEntry& row) { return row.packIndex == packIndex; }),
                              libraryEntries.end());

        scopes.erase (packIndex);
        ++scopesVersion;
    }

    {
        const std::lock_guard<std::mutex> lock (libraryMutex);
        pendingLibraryJobs -= libraryJobs.removePack (packIndex);
    }

    ++libraryVersion;
    writeLog ("pack removed pack=" + juce::String (packIndex));
    saveGlobalLibrary();
}

std::vector<LibraryJob> VantrelAudioProcessor::queuedLibraryJobs() const
{
    const std::lock_guard<std::mutex> lock (libraryMutex);
    return libraryJobs.getJobs();
}

void VantrelAudioProcessor::saveGlobalLibrary()
{
    LibraryList list;
    {
        const juce::ScopedLock lock (laneLock);
        for (size_t i = 0; i < packFolders.size(); ++i)
            if (isLivePack ((int32_t) i))
                list.packPaths.add (packFolders[i].getFullPathName());
        list.packPaths.addArray (missingPackPaths);   // an unmounted drive must not cost the user their list
        list.removedPaths = removedPackPaths;
    }

    const auto file = LibraryListFile::defaultLocation();

    // A list this plug-in could not read may still be the user's only record of their packs.
    if (libraryListUnreadable.exchange (false))
        file.moveFileTo (file.getSiblingFile ("library.xml.unreadable"));

    LibraryListFile::write (file, list);
}

void VantrelAudioProcessor::keepMissingPack (const juce::String& path)
{
    {
        const juce::ScopedLock lock (laneLock);
        if (missingPackPaths.contains (path))
            return;
        missingPackPaths.add (path);
    }
    writeLog ("LIBRARY pack missing, kept in the list: " + path);
}

void VantrelAudioProcessor::loadGlobalLibrary()
{
    const auto file = LibraryListFile::defaultLocation();
    std::optional<LibraryList> list;
    if (file.exists())
    {
        list = LibraryListFile::read (file);
        if (! list.has_value())
        {
            libraryListUnreadable = true;
            writeLog ("LIBRARY LIST unreadable, kept as library.xml.unreadable at the next save");
        }
    }

    int listedFolders = 0;
    if (list.has_value())
    {
        {
            const juce::ScopedLock lock (laneLock);
            for (const auto& path : list->removedPaths)
                removedPackPaths.addIfNotAlreadyThere (path);
        }

        for (const auto& path : list->packPaths)
        {
            if (! juce::File::isAbsolutePath (path))
                continue;
            const juce::File folder (path);
            if (folder.isDirectory())
            {
                addPack (folder, false);
                ++listedFolders;
            }
            else
            {
                keepMissingPack (path);
            }
        }
    }

    if (listedFolders == 0)
    {
        const auto folder = findDefaultLibraryFolder();
        if (folder != juce::File())
            addPack (folder, false);
    }
}

int32_t VantrelAudioProcessor::addPackNow (const juce::File& folder)
{
    {
        const juce::ScopedLock lock (laneLock);
        removedPackPaths.removeString (folder.getFullPathName());
    }

    if (! folder.isDirectory())
        return 0;

    const auto packIndex = findOrAddPack (folder);
    return packIndex < 0 ? 0 : indexLibraryFolder (packIndex, folder);
}

AddPackResult VantrelAudioProcessor::addPackIndexAndGenerate (const juce::File& folder)
{
    addPackNow (folder);
    {
        const juce::ScopedLock lock (laneLock);
        const auto found = std::find (packFolders.begin(), packFolders.end(), folder);
        if (found != packFolders.end())
        {
            scopes.clear();
            scopes.insert ((int32_t) std::distance (packFolders.begin(), found));
            ++scopesVersion;
        }
    }

    requestGenerateAll();

    AddPackResult result;
    result.fileCount = getLibraryFileCount();
    for (int lane = 0; lane < laneCount; ++lane)
    {
        const juce::ScopedLock lock (laneLock);
        result.laneNames[(size_t) lane] = lanes[(size_t) lane].name;
        result.namedLanes += result.laneNames[(size_t) lane].isNotEmpty() ? 1 : 0;
    }
    return result;
}
