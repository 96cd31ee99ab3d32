// The library's index cache and report.
#include "library/IndexCacheWriter.h"
#include "library/LibraryReport.h"
#include "library/SampleLibrary.h"

void SampleLibrary::loadIndexCache()
{
    const std::lock_guard<std::mutex> lock (indexCacheMutex);
    // The lock is held through the read below, so a second caller waits here until the first has
    // filled the map, then returns.
    if (indexCacheLoaded)
        return;
    indexCacheLoaded = true;   // before looking, so that a missing file is not looked for again
    IndexCacheFile::read (getIndexCacheFile(), indexCache);
}

void SampleLibrary::saveIndexCache()
{
    std::string text;
    {
        // Only building the text needs the map, so the lock is released before the text goes to
        // the writer.
        const std::lock_guard<std::mutex> lock (indexCacheMutex);
        text = IndexCacheFile::toText (indexCache);
    }
    IndexCacheWriter::save (std::move (text));
}

IndexCacheMap SampleLibrary::indexCacheCopy() const
{
    const std::lock_guard<std::mutex> lock (indexCacheMutex);
    return indexCache;
}

void SampleLibrary::writeLibraryReport()
{
    LibraryReport report;
    {
        // The rows are gathered under the lock, while the report file is written after its
        // release, so slow disk access blocks no user of the tables.
        const std::lock_guard<std::mutex> lock (tablesMutex);
        for (const auto& row : tables.libraryEntries)
            report.add (row);
        for (const auto& [path, packIndex] : tables.unnamedLibraryEntries)
            if (tables.isLivePack (packIndex))
                report.addUnnamed (path);
    }
    report.write (LibraryReport::defaultLocation());
}
