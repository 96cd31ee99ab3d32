/*
 * Loads a library with dlopen, pins it through the address of one of its symbols, closes it and
 * then asks the loader whether it is still resident.
 */
#include "platform/ModulePinning.h"

#include <gtest/gtest.h>
#include <dlfcn.h>

TEST (ModulePinning, aPinnedLibraryOutlivesItsLastClose)
{
    // A small system library that this program does not link: without the pin, dlclose unloads it.
    const char* library = "libbz2.so.1.0";
    void* handle = dlopen (library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    void* symbol = dlsym (handle, "BZ2_bzlibVersion");
    ASSERT_NE (symbol, nullptr);

    EXPECT_TRUE (pinModuleContaining (symbol));
    dlclose (handle);
    // RTLD_NOLOAD maps nothing: a handle comes back only if the library is still loaded, and that
    // handle holds a reference needing its own dlclose.
    void* still = dlopen (library, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE (still, nullptr) << "the pinned library was unloaded";
    if (still != nullptr)
        dlclose (still);

    EXPECT_TRUE (pinModuleInMemory()) << "our own code lives in the test program, which is never unloaded";
    EXPECT_TRUE (pinModuleInMemory()) << "pinning twice is harmless";
    EXPECT_FALSE (pinModuleContaining (nullptr));
}
