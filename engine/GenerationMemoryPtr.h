#pragma once

#include <memory>

/** The groove generator's own memory (its history, tempo watch and pre-loads). The generation
    layer defines, makes and frees it, so the processor holds it knowing only its name. */
struct GenerationMemory;

struct GenerationMemoryDeleter
{
    void operator() (GenerationMemory* memory) const noexcept;
};

using GenerationMemoryPtr = std::unique_ptr<GenerationMemory, GenerationMemoryDeleter>;

/** A new, empty generation memory; defined beside GenerationMemory. */
GenerationMemoryPtr makeGenerationMemory();
