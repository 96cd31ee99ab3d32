// Packs, their selection and the library list file.
#include "library/SampleLibrary.h"

#include "library/LibraryListFile.h"

SampleLibrary::SampleLibrary (Log logLine) : log (std::move (logLine)) {}

SampleLibrary::~SampleLibrary()
{
    // Both signals go out before the wait. The members are destroyed once this body returns, so
    // the worker has to be finished by then.
    requestAbort();
    beginClosing();
    waitForWorker();
}

// Returns the pack's index when there is something to index, and -1 when the folder is already a
// live pack. A removed pack gets its old index back: with folders A, B, C and B removed, adding B
// again returns 1, not 3.
int32_t SampleLibrary::findOrAddPack (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    // The folder is here again, so its path must not be saved a second time from the missing list.
    tables.missingPackPaths.removeString (folder.getFullPathName());
    for (size_t i = 0; i < tables.packFolders.size(); ++i)
        if (tables.packFolders[i] == folder)
            return tables.removedPacks.erase ((int32_t) i) > 0 ? (int32_t) i : -1;

    tables.packFolders.push_back (folder);
    return (int32_t) tables.packFolders.size() - 1;
}

// Queues a folder for the worker. A path that is no folder, or a pack that is already live,
// changes nothing in the queue.
void SampleLibrary::addPack (const juce::File& folder, bool userRequest)
{
    if (! folder.isDirectory())
        return;

    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        const auto path = folder.getFullPathName();
        if (tables.removedPackPaths.contains (path))
        {
            // A folder the user removed comes back only when the user asks for it.
            if (! userRequest)
                return;
            tables.removedPackPaths.removeString (path);
        }
    }

    const auto packIndex = findOrAddPack (folder);
    if (packIndex < 0)
        return;

    {
        // The tables and the job queue have a mutex each. The methods here release one before
        // taking the other, so no lock order has to be kept.
        const std::lock_guard<std::mutex> lock (libraryMutex);
        libraryJobs.add ({ packIndex, folder }, userRequest);
        ++pendingLibraryJobs;
    }
    libraryCondition.notify_one();
}

void SampleLibrary::prioritisePackJob (int32_t packIndex)
{
    const std::lock_guard<std::mutex> lock (libraryMutex);
    libraryJobs.prioritise (packIndex);
}

// Replaces the whole selection. Indices that are not live packs are dropped silently: {5, 2, 9}
// with 9 removed selects 2 and 5. The version rises even when the selection stays the same.
void SampleLibrary::setScopes (const std::vector<int32_t>& packIndices)
{
    // A copy, because prioritisePackJob takes the queue's mutex and is called after the tables are
    // unlocked.
    std::vector<int32_t> selected;
    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        tables.scopes.clear();
        for (auto i : packIndices)
            if (tables.isLivePack (i))
                tables.scopes.insert (i);
        ++tables.scopesVersion;
        selected.assign (tables.scopes.begin(), tables.scopes.end());
    }

    // Each call moves its job to the front: the highest selected pack is indexed first.
    for (auto i : selected)
        prioritisePackJob (i);
}

// Selects by folder instead of index. An unknown folder leaves the selection and its version as
// they were.
void SampleLibrary::selectOnly (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    const auto& folders = tables.packFolders;
    const auto found = std::find (folders.begin(), folders.end(), folder);
    if (found != folders.end())
    {
        tables.scopes.clear();
        tables.scopes.insert ((int32_t) std::distance (folders.begin(), found));
        ++tables.scopesVersion;
    }
}

std::vector<int32_t> SampleLibrary::getScopes() const
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    return { tables.scopes.begin(), tables.scopes.end() };
}

// The selected pack if there is exactly one; -1 stands for no selection as well as for several
// packs.
int32_t SampleLibrary::getScope() const
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    return tables.scopes.size() == 1 ? *tables.scopes.begin() : -1;
}

int32_t SampleLibrary::getScopesVersion() const
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    return tables.scopesVersion;
}

juce::StringArray SampleLibrary::getPackNames() const
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    juce::StringArray names;
    // Removed packs keep an empty name, so that a position in this list is still a pack index:
    // with the second of three removed, the third stays at 2.
    for (size_t i = 0; i < tables.packFolders.size(); ++i)
        names.add (tables.isLivePack ((int32_t) i) ? tables.packFolders[i].getFileName() : juce::String());
    return names;
}

int32_t SampleLibrary::getLibraryFileCount() const
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    return (int32_t) tables.libraryEntries.size();
}

// No value means the file is not in the library, which differs from false, a known file that is no
// loop.
std::optional<bool> SampleLibrary::loopFlagFor (const juce::File& file) const
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    // The path lookup spares unknown files the walk over all rows.
    if (tables.libraryPaths.count (file.getFullPathName().toStdString()) == 0)
        return std::nullopt;
    for (const auto& row : tables.libraryEntries)
        if (row.file == file)
            return row.isLoop;
    return std::nullopt;
}

// Fills the tables directly, without folders on disk. It leaves libraryPaths alone, and
// loopFlagFor looks there first.
void SampleLibrary::setTablesForTesting (std::vector<juce::File> folders, std::vector<LibraryEntry> rows, std::set<int32_t> selected)
{
    const std::lock_guard<std::mutex> lock (tablesMutex);
    tables.packFolders = std::move (folders);
    tables.libraryEntries = std::move (rows);
    tables.scopes = std::move (selected);
    ++tables.scopesVersion;
}

void SampleLibrary::removePack (int32_t packIndex)
{
    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        if (! tables.isLivePack (packIndex))
            return;

        // The folder keeps its slot in packFolders and is only marked, as erasing it would shift
        // the index of every later pack.
        tables.removedPacks.insert (packIndex);
        tables.removedPackPaths.addIfNotAlreadyThere (tables.packFolders[(size_t) packIndex].getFullPathName());

        auto& rows = tables.libraryEntries;
        // The paths go first, since they are taken from the rows that the next step erases.
        for (const auto& row : rows)
            if (row.packIndex == packIndex)
                tables.libraryPaths.erase (row.file.getFullPathName().toStdString());
        rows.erase (std::remove_if (rows.begin(), rows.end(),
                                    [packIndex] (const LibraryEntry& row) { return row.packIndex == packIndex; }),
                    rows.end());

        tables.scopes.erase (packIndex);
        ++tables.scopesVersion;
    }

    {
        const std::lock_guard<std::mutex> lock (libraryMutex);
        // addPack counted each job as it was queued, so jobs dropped here must leave the count
        // too.
        pendingLibraryJobs -= libraryJobs.removePack (packIndex);
    }

    ++libraryVersion;
    log ("pack removed pack=" + juce::String (packIndex));
    // This locks the tables itself, so it may only be called after the block above has released
    // them.
    saveGlobalLibrary();
}

std::vector<LibraryJob> SampleLibrary::queuedJobs() const
{
    const std::lock_guard<std::mutex> lock (libraryMutex);
    return libraryJobs.getJobs();
}

// Copies the lists under the lock and writes the file after it, so that other threads do not wait
// for the disk.
void SampleLibrary::saveGlobalLibrary()
{
    LibraryList list;
    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        for (size_t i = 0; i < tables.packFolders.size(); ++i)
            if (tables.isLivePack ((int32_t) i))
                list.packPaths.add (tables.packFolders[i].getFullPathName());
        list.packPaths.addArray (tables.missingPackPaths);   // an unmounted drive must not cost the user their list
        // Removals are saved as well; otherwise a removed default folder would return at the next
        // start.
        list.removedPaths = tables.removedPackPaths;
    }

    const auto file = LibraryListFile::defaultLocation();

    // A list this plug-in could not read may still be the user's only record of their packs.
    if (libraryListUnreadable.exchange (false))
        file.moveFileTo (file.getSiblingFile ("library.xml.unreadable"));

    LibraryListFile::write (file, list);
}

// Remembers a listed folder that is not there now, so that the next save writes it back.
// findOrAddPack forgets it once the folder is added.
void SampleLibrary::keepMissingPack (const juce::String& path)
{
    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        if (tables.missingPackPaths.contains (path))
            return;
        tables.missingPackPaths.add (path);
    }
    log ("LIBRARY pack missing, kept in the list: " + path);
}

void SampleLibrary::loadGlobalLibrary()
{
    const auto file = LibraryListFile::defaultLocation();
    std::optional<LibraryList> list;
    // No file at all is an ordinary first start and does not count as unreadable.
    if (file.exists())
    {
        list = LibraryListFile::read (file);
        if (! list.has_value())
        {
            libraryListUnreadable = true;
            log ("LIBRARY LIST unreadable, kept as library.xml.unreadable at the next save");
        }
    }

    int listedFolders = 0;
    if (list.has_value())
    {
        {
            // Removed paths must be in place before the packs are added, because addPack checks
            // them: a path in both lists stays out.
            const std::lock_guard<std::mutex> lock (tablesMutex);
            for (const auto& path : list->removedPaths)
                tables.removedPackPaths.addIfNotAlreadyThere (path);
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

    // Only folders found on disk count. If both listed packs are on an unmounted drive, they are
    // kept as missing and the default folder is added too.
    if (listedFolders == 0)
    {
        const auto folder = findDefaultLibraryFolder();
        if (folder != juce::File())
            addPack (folder, false);
    }
}

// Indexes on the calling thread instead of queueing a job, and returns what indexLibraryFolder
// reports. A missing folder or an already live pack gives 0.
int32_t SampleLibrary::addPackNow (const juce::File& folder)
{
    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        // A direct call counts as the user's wish, so an earlier removal no longer holds.
        tables.removedPackPaths.removeString (folder.getFullPathName());
    }

    if (! folder.isDirectory())
        return 0;

    const auto packIndex = findOrAddPack (folder);
    return packIndex < 0 ? 0 : indexLibraryFolder (packIndex, folder);
}
