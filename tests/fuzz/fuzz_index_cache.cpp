// library_index.txt of any bytes, read as the plug-in reads its index cache. Entries it accepts
// must come back the same when written out and read again.
#include "FuzzSupport.h"

#include "library/IndexCacheFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    IndexCacheMap entries;
    if (! IndexCacheFile::read (fuzzing::inputFile ("library_index.txt", data, size), entries))
        return 0;
    const auto text = IndexCacheFile::toText (entries);
    IndexCacheMap again;
    if (! IndexCacheFile::parse (text.data(), text.size(), again) || again != entries)
        fuzzing::fail ("an index cache read back differently after writing it");
    return 0;
}
