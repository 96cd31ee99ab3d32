// The processor's index cache and the library report.
#include "engine/VantrelAudioProcessor.h"
#include "library/IndexCacheWriter.h"
#include "library/LibraryReport.h"

void VantrelAudioProcessor::loadIndexCache()
{
    const std::lock_guard<std::mutex> lock (indexCacheMutex);
    if (indexCacheLoaded)
        return;
    indexCacheLoaded = true;   // before looking, so that a missing file is not looked for again
    IndexCacheFile::read (getIndexCacheFile(), indexCache);
}

void VantrelAudioProcessor::saveIndexCache()
{
    std::string text;
    {
        const std::lock_guard<std::mutex> lock (indexCacheMutex);
        text = IndexCacheFile::toText (indexCache);
    }
    IndexCacheWriter::save (std::move (text));
}

void VantrelAudioProcessor::writeLibraryReport()
{
    LibraryReport report;
    {
        const juce::ScopedLock lock (laneLock);
        for (const auto& row : libraryEntries)
            report.add (row);
        for (const auto& [path, packIndex] : unnamedLibraryEntries)
            if (isLivePack (packIndex))
                report.addUnnamed (path);
    }
    report.write (LibraryReport::defaultLocation());
}
