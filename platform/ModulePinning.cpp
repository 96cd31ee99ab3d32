#include "platform/ModulePinning.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <link.h>

namespace
{
/** Load address of the program itself: the first object that dl_iterate_phdr reports. */
const void* programBaseAddress()
{
    const void* base = nullptr;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) -> int
    {
        auto lowest = ~(ElfW (Addr)) 0;
        for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
                lowest = info->dlpi_phdr[i].p_vaddr;
        *static_cast<const void**> (data) = reinterpret_cast<const void*> (info->dlpi_addr + lowest);
        return 1;
    }, &base);
    return base;
}
} // namespace

bool pinModuleContaining (const void* address)
{
    Dl_info info {};
    if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return false;

    if (info.dli_fbase == programBaseAddress())
        return true;

    // NOLOAD only looks the object up; NODELETE then keeps it mapped whatever dlclose calls follow,
    // so our own handle can be closed again at once.
    if (void* handle = dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
    {
        dlclose (handle);
        return true;
    }
    return false;
}

bool pinModuleInMemory()
{
    return pinModuleContaining (reinterpret_cast<const void*> (&pinModuleInMemory));
}
