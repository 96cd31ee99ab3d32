/*
 * Moves one step back or forward through the generation history. The step to restore is taken and
 * the present state stored under the lane lock, the files are then loaded with the lock released,
 * and the lock is taken again to write everything into the lanes. Lane state can therefore change
 * between the two locked parts.
 */
#include "generation/GrooveGenerator.h"

#include "generation/GenerationMemory.h"
#include "generation/LaneContentHistory.h"
#include "generation/ParallelTasks.h"

void GrooveGenerator::undoRedoGeneration (bool undo)
{
    GenerationSnapshot target;
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        auto& source = undo ? memory.undo : memory.redo;
        auto& other = undo ? memory.redo : memory.undo;
        if (source.empty())
            return;
        // The step leaves its own list and the present state goes onto the opposite one, so an
        // undo followed by a redo comes back to where it began.
        target = std::move (source.back());
        source.pop_back();
        pushGenerationStep (other, captureGenerationSnapshot());
    }
    applyGenerationSnapshot (target);
}

void GrooveGenerator::applyGenerationSnapshot (const GenerationSnapshot& snapshot)
{
    SnapshotLoadTask task (*this, snapshot);
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (int i = 0; i < laneCount; ++i)
        {
            const auto& lane = laneStore.lanes[(size_t) i];
            const auto& path = snapshot.lanes[(size_t) i].samplePath;
            // Only a lane whose saved file differs from the present one is loaded; with the same
            // path just the pattern and tuning are restored.
            task.reload[(size_t) i] = ! lane.hold && path.isNotEmpty() && path != lane.samplePath;
        }
    }

    {
        const GenerationRenderingScope rendering (generationProtocol);
        runLaneJobs (*this, "undo/redo", laneCount, task);
    }

    const juce::ScopedLock lock (laneStore.laneLock);
    grooveSettings.setGrooveStyle (snapshot.grooveStyle);
    grooveSettings.setGrooveFills (snapshot.fills);
    // A swing that is NaN or infinite is restored as 0.
    grooveSettings.setSwing (std::isfinite (snapshot.swing) ? snapshot.swing : 0.0f);
    grooveSettings.setStepCount (snapshot.stepCount);

    for (int i = 0; i < laneCount; ++i)
    {
        auto& lane = laneStore.lanes[(size_t) i];
        const auto& saved = snapshot.lanes[(size_t) i];
        // HOLD is read again here because it may have been switched on while the files were
        // loading.
        if (lane.hold || ! saved.unlocked)
            continue;
        // When the load gave nothing, the lane keeps its present sample but still gets the saved
        // pattern and tuning below.
        if (task.reload[(size_t) i] && task.results.prepared[(size_t) i] != nullptr)
            assignPreparedSample (i, task.results.prepared[(size_t) i], task.results.rendered[(size_t) i],
                                  task.results.renderedWith[(size_t) i]);
        lane.searchLoop = saved.searchLoop;
        lane.semitones = saved.semitones;
        lane.targetRoot = saved.targetRoot;
        lane.steps = saved.steps;
        lane.stepVel = saved.stepVel;
        lane.stepDelay = saved.stepDelay;
        lane.patternLength = saved.patternLength;
        laneStore.updateLaneAutoTranspose (i);
        markNewLaneContent (lane);
        // The loops were rendered before the tuning and swing came back.
        if (loopRenderOutOfDate (lane))
            generationProtocol.askRerender();
    }

    publishSnapshot();
    if (generationProtocol.rerenderPending())
        requestReRender();
}
