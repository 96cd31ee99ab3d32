#pragma once

#include "library/LaneSampleLoader.h"

#include <atomic>
#include <memory>
#include <mutex>

/** What a groove generator takes from its owner: the loader of the files it picks, with what that
    lends (the lanes, packs, settings, host tempo, formats and log) under the same names, and the
    state restore's lock and flag. References only, so that its workers never make a virtual call
    into the owner. Everything outlives the generator. */
struct GeneratorServices : LaneSampleLoaderServices
{
    LaneSampleLoader& sampleLoader;
    std::mutex& stateRestoreMutex;              // a request runs whole between two state restores
    std::atomic<bool>& offlineWaitTimedOut;     // logged by the worker
};

/** The groove generator (generation/GrooveGenerator.h). The generation layer defines, makes and
    frees it, so its owner holds it knowing only its name. */
class GrooveGenerator;

struct GrooveGeneratorDeleter
{
    void operator() (GrooveGenerator* generator) const noexcept;
};

using GrooveGeneratorPtr = std::unique_ptr<GrooveGenerator, GrooveGeneratorDeleter>;

/** A generator over the given services, its worker not yet started; defined beside GrooveGenerator. */
GrooveGeneratorPtr makeGrooveGenerator (const GeneratorServices& services);
