// library.xml of any bytes, read as the plug-in reads it at start-up. A list it accepts must
// come back the same when written out and read again.
#include "FuzzSupport.h"

#include "library/LibraryListFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto list = LibraryListFile::read (fuzzing::inputFile ("library.xml", data, size));
    if (! list)
        return 0;
    const auto again = LibraryListFile::parse (LibraryListFile::toText (*list));
    if (! again || again->packPaths != list->packPaths || again->removedPaths != list->removedPaths)
        fuzzing::fail ("a library list read back differently after writing it");
    return 0;
}
