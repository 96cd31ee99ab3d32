#pragma once

#include "engine/InFlightBudget.h"
#include "engine/MemoryBudget.h"
#include "generation/GrooveGenerator.h"
#include "generation/CandidateLists.h"
#include "generation/GenerationHistory.h"
#include "generation/GuardedJobs.h"
#include "generation/PrefetchedPick.h"

#include <array>
#include <vector>

/** Sets the protocol's generation-render flag for a scope, so every loop render inside it is
    made as a generation render; cleared on every way out. */
class GenerationRenderingScope
{
public:
    explicit GenerationRenderingScope (GenerationProtocol& protocolToFlag) noexcept : protocol (protocolToFlag)
    {
        protocol.setGenerationRendering (true);
    }
    ~GenerationRenderingScope() { protocol.setGenerationRendering (false); }

    GenerationRenderingScope (const GenerationRenderingScope&) = delete;
    GenerationRenderingScope& operator= (const GenerationRenderingScope&) = delete;

private:
    GenerationProtocol& protocol;
};

/** What a lane job of a run produced: the loaded sample and its loop render. */
struct LaneJobResults
{
    std::array<SharedPreparedSample, laneCount> prepared {};
    std::array<SharedAudioBuffer, laneCount> rendered {};
    std::array<LoopRenderFacts, laneCount> renderedWith {};

    /** The lanes that already have a render (pre-loaded picks whose render still fits). */
    int renderedCount() const noexcept;
};

/** One lane's pick of a GENERATE ALL run. */
struct GenerateAllJob
{
    bool hasPick = false;
    juce::File file;
    CandidateLists lists;
};

/** Vets the pick of each lane (leniently, unless it was pre-loaded) and renders its loop. */
struct GenerateAllTask
{
    GenerateAllTask (GrooveGenerator& owner, const std::array<GenerateAllJob, laneCount>& laneJobs, LaneJobResults& out)
        : generator (owner), jobs (laneJobs), results (out) {}

    void run (int lane);

    GrooveGenerator& generator;
    const std::array<GenerateAllJob, laneCount>& jobs;
    LaneJobResults& results;
    InFlightBudget budget { MemoryBudget::generationWorkBytes };
};

/** Reloads the files of a generation history step for the lanes whose file differs. */
struct SnapshotLoadTask
{
    SnapshotLoadTask (GrooveGenerator& owner, const GenerationSnapshot& step) : generator (owner), snapshot (step) {}

    void run (int lane);

    GrooveGenerator& generator;
    const GenerationSnapshot& snapshot;
    std::array<bool, laneCount> reload {};
    LaneJobResults results;
    InFlightBudget budget { MemoryBudget::generationWorkBytes };
};

/** Vets and renders the next pick of each lane to pre-load, one result slot per job. */
struct PrefetchTask
{
    PrefetchTask (GrooveGenerator& owner, std::vector<PrefetchJob> jobsToRun, float runSwing)
        : generator (owner), jobs (std::move (jobsToRun)), slots (jobs.size()), swing (runSwing) {}

    void run (int index);

    GrooveGenerator& generator;
    std::vector<PrefetchJob> jobs;
    std::vector<PrefetchedPick> slots;
    float swing;
    InFlightBudget budget { MemoryBudget::generationWorkBytes };
};

/** Runs a task's lane jobs in parallel; an item that throws is logged and ends only that item. */
template <typename Task>
void runLaneJobs (GrooveGenerator& generator, const char* run, int count, Task& task)
{
    runGuardedJobs (run, count, task, [&generator] (const juce::String& message) { generator.logLine (message); });
}
