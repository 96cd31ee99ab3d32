#include "engine/SnapshotHandoff.h"

#include <algorithm>

SnapshotHandoff::~SnapshotHandoff()
{
    clear();
}

void SnapshotHandoff::publish (std::unique_ptr<EngineSnapshot> snapshot)
{
    // Make room first, so that nothing after the exchange can fail.
    retiredSnapshots.reserve (retiredSnapshots.size() + 1);

    if (auto* old = currentSnapshot.exchange (snapshot.release()))
        retiredSnapshots.emplace_back (old);

    // Read the audio thread's mark only after our exchange: a snapshot it marked before this
    // load is kept; one it marks later fails its re-check and is never read.
    const auto* inUse = snapshotInUse.load();
    retiredSnapshots.erase (std::remove_if (retiredSnapshots.begin(), retiredSnapshots.end(),
                                            [inUse] (const auto& s) { return s.get() != inUse; }),
                            retiredSnapshots.end());
}

const EngineSnapshot* SnapshotHandoff::acquire() noexcept
{
    auto* p = currentSnapshot.load();
    for (;;)
    {
        snapshotInUse.exchange (p);
        auto* now = currentSnapshot.load();
        if (now == p)
            return p;
        p = now;
    }
}

void SnapshotHandoff::clear()
{
    delete currentSnapshot.exchange (nullptr);
    retiredSnapshots.clear();
}
