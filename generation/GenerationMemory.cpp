/*
 * Creates and destroys the generation memory behind a pointer with its own deleter.
 */
#include "generation/GenerationMemory.h"

void GenerationMemoryDeleter::operator() (GenerationMemory* memory) const noexcept
{
    delete memory;
}

GenerationMemoryPtr makeGenerationMemory()
{
    return GenerationMemoryPtr (new GenerationMemory());
}
