#pragma once

#include "generation/GrooveGenerator.h"
#include "support/Polling.h"
#include "support/ProcessorProbe.h"

#include <chrono>
#include <functional>
#include <thread>

/** A processor whose lanes and generation state a test reads and changes behind its locks. */
class GenerationProbe : public ProcessorProbe
{
public:
    void changeLane (int lane, const std::function<void (LaneState&)>& change)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        change (laneStore.lanes[(size_t) lane]);
        publishSnapshot();
    }

    /** Sends the generation worker away, so a test can read the flags it would otherwise take. It
        leaves at its next wake-up, which comes within its idle wait of 350 ms. */
    void stopGenerationWorker()
    {
        generationProtocol.quit();
        std::this_thread::sleep_for (std::chrono::milliseconds (800));
    }

    size_t undoSteps()
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        return grooveGenerator().memory.undo.size();
    }

    size_t redoSteps()
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        return grooveGenerator().memory.redo.size();
    }

    /** Replaces the library tables: pack folders, rows and selected packs. */
    void setLibrary (std::vector<juce::File> folders, std::vector<LibraryEntry> rows, std::set<int32_t> selected)
    {
        sampleLibrary.setTablesForTesting (std::move (folders), std::move (rows), std::move (selected));
    }

    bool outsideScope (int lane)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        return grooveGenerator().laneSampleOutsideScope (lane);
    }

    void empty (int lane)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        grooveGenerator().emptyLane (lane);
    }

    PrefetchedPick& prefetchSlot (int lane) { return grooveGenerator().memory.prefetched.picks[(size_t) lane]; }

    bool takePick (int lane, const juce::StringArray& excluded, PrefetchedPick& out)
    {
        return grooveGenerator().takePrefetchedPick (lane, excluded, out);
    }

    int32_t scopesVersionNow()
    {
        return sampleLibrary.getScopesVersion();
    }

    void assign (int lane, SharedPreparedSample sample, SharedAudioBuffer rendered, const LoopRenderFacts& renderedWith)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        grooveGenerator().assignPreparedSample (lane, std::move (sample), std::move (rendered), renderedWith);
    }

    void drawGrooveStyle() { grooveGenerator().pickGrooveStyle(); }
    void applyGrooveSettingsNow() { grooveGenerator().applyGrooveSettings(); }

    /** True once every posted request is done. */
    bool requestsDone() const { return generationProtocol.completedSerial() == generationProtocol.requestSerial(); }

    bool waitForRequests (int limitMs = 60000) const
    {
        return waitUntil ([this] { return requestsDone(); }, limitMs);
    }
};

/** Installs a hook on the worker's requests for the life of the object. */
struct GenerationRequestHook
{
    explicit GenerationRequestHook (std::function<void (int32_t)> hook)
    {
        VantrelAudioProcessor::generationRequestHookForTesting() = std::move (hook);
    }
    ~GenerationRequestHook() { VantrelAudioProcessor::generationRequestHookForTesting() = {}; }
};
