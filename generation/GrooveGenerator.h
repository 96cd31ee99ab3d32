#pragma once

#include "engine/GenerationProtocol.h"
#include "engine/GrooveGeneratorPtr.h"
#include "engine/LaneStore.h"
#include "engine/SharedRandom.h"
#include "generation/CandidateLists.h"
#include "generation/GenerationMemory.h"
#include "library/LoopRenderFacts.h"
#include "library/PreparedSample.h"
#include "library/SampleLibrary.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

/**
    The groove generator: its worker thread and request protocol, its random source and memory
    (history, tempo watch, pre-loads), and the work of GENERATE ALL, GENERATE, generation undo and
    loop re-renders. It reaches the lanes through the lane store, the packs through the sample
    library, and what else it needs of its owner through the references and functions it is made
    with; it never calls its owner's virtual functions, so a worker never races its owner's
    destruction.

    Lock order: the lane lock, then the sample library's locks; the generation mutex is never held
    while either is taken.
*/
class GrooveGenerator : private GeneratorServices   // what the owner lends, under the same names
{
public:
    explicit GrooveGenerator (const GeneratorServices& services) : GeneratorServices (services) {}
    ~GrooveGenerator();

    /** Starts the worker thread; throws when it cannot. */
    void launchWorker();

    /** Asks the worker to quit once its present step is done; awaitWorker() then waits for it. */
    void signalQuit();
    void awaitWorker();

    /** GENERATE ALL: every lane not on HOLD gets a new loop and pattern. */
    void requestGenerateAll();

    /** GENERATE on one lane (0..8; other values do nothing). */
    void requestLaneGeneration (int lane);

    /** Posts a request code (-1 all, 0..8 one lane, -3 undo, -4 redo) and fades its lanes out until
        it is done. Any thread but the audio thread. */
    void queueGeneration (int request);

    /** Asks the worker to warp the loop lanes again (after tuning changes, loads, lane copies). */
    void requestReRender();

    /** Test seam: called on the worker before each request runs; a throw simulates a failing request. */
    static std::function<void (int32_t request)>& requestHookForTesting();

    /** Makes the generation draws repeatable. */
    void seedRandom (juce::int64 seed) { generationRandom.setSeed (seed); }

    bool hasGenerationHistory (bool redo) const;   // the generation UNDO (REDO) list is not empty

    /** Draws a new step pattern for a lane in the current groove style. Caller holds the lane lock. */
    void generateLanePattern (int lane, juce::Random& random);

    /** As above, drawing from the generator's own random source (safe on any thread). */
    void generateLanePattern (int lane);

    /** Resets a KICK lane to four on the floor unless it already is. Caller holds the lane lock. */
    void enforceKickPattern (int lane);

    /** Installs a new sample in a lane, with its loop render and what that was made with when there
        is one. Caller holds the lane lock. */
    void assignPreparedSample (int lane, SharedPreparedSample sample, SharedAudioBuffer rendered,
                               const LoopRenderFacts& renderedWith);

    /** A loop lane's render was made for another tuning, tempo or swing than the present ones.
        Caller holds the lane lock. */
    bool loopRenderOutOfDate (const LaneState& lane) const;

    /** The lanes' files, patterns and tuning and the groove settings. Caller holds the lane lock. */
    GenerationSnapshot captureGenerationSnapshot() const;

    /** Draws the style and fills of the next generation into the protocol's pending style and fills. */
    void pickGrooveStyle();

    /** Takes the pending style (drawing one when none waits) and sets style, fills, swing and step count. */
    void applyGrooveSettings();

    /** The loops of the selected packs that fit a lane. Caller holds the lane lock. */
    CandidateLists buildCandidateLists (int lane, const juce::String& currentPath, const juce::StringArray& usedPaths);

    /** The lane plays a file of a pack that is not selected. Caller holds the lane lock. */
    bool laneSampleOutsideScope (int lane) const;

    /** Takes a lane's sample away when the selected packs have nothing for it. Caller holds the lane lock. */
    void emptyLane (int lane);

    /** Draws from the lists until a file passes the vet (strict for the first six of eight tries);
        empty when none does. No lock held. */
    SharedPreparedSample pickAndVetCandidate (int lane, CandidateLists lists, juce::String& pickedPath);

    /** A pre-loaded pick for the lane that is still valid; true with it in out. Generation worker only. */
    bool takePrefetchedPick (int lane, const juce::StringArray& excluded, PrefetchedPick& out);

    /** Ends a pre-load run: loop renders go back to the owner's own swing. */
    void clearPrefetchSwing();

    /** The history (guarded by the lane lock), tempo watch and pre-loading slots. */
    GenerationMemory memory;

private:
    friend struct GenerateAllTask;
    friend struct SnapshotLoadTask;
    friend struct PrefetchTask;
    template <typename Task>
    friend void runLaneJobs (GrooveGenerator&, const char*, int, Task&);

    std::thread generationThread;
    std::mutex generationMutex;
    std::condition_variable generationCondition;
    SharedRandom generationRandom;  // every generation draw, from any thread

    void publishSnapshot() { laneStore.publishSnapshot(); }
    void generationWorkerLoop();
    bool takeGenerationRequest (int32_t& request, uint32_t& serial);
    void runGenerationRequest (int32_t request);
    template <typename Work>
    void runGuarded (const char* what, Work&& work);
    void generateAll();
    void generateLane (int lane);
    void undoRedoGeneration (bool undo);
    void applyGenerationSnapshot (const GenerationSnapshot& snapshot);
    void prefetchNextPicks (int lane);
    void reRenderLoops();
    juce::String describeGenerateAllStart() const;
    void installGeneratedLane (int lane, const SharedPreparedSample& prepared, const SharedAudioBuffer& rendered,
                               const LoopRenderFacts& renderedWith, juce::Random& patternRandom);

    JUCE_DECLARE_NON_COPYABLE (GrooveGenerator)
};
