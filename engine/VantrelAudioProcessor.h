#pragma once

#include "engine/ClipEditControls.h"
#include "engine/GrooveGeneratorPtr.h"
#include "engine/GrooveSettings.h"
#include "engine/LaneControls.h"
#include "engine/LaneStore.h"
#include "engine/LivePlayer.h"
#include "engine/StereoHostParameters.h"
#include "library/AddPackResult.h"
#include "library/LaneSampleLoader.h"
#include "library/LibraryControls.h"
#include "library/LoopRenderFacts.h"
#include "library/PreparedSample.h"
#include "library/SampleCategory.h"
#include "library/SampleLibrary.h"
#include "platform/X11Clipboard.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace StateBlob { struct TakenAudio; }

/**
    The plug-in's audio processor, the hub its window and workers reach everything through. It owns
    the services that do the work and offers their methods as its own, each handed on in one line:
    the lane controls (LaneControls: the lane store), the packs and library (LibraryControls: the
    sample library), the clip edits (ClipEditControls: the clip editor), and below, the STEREO host
    parameters, sample loading, groove generation and offline export. The audio thread plays the
    lanes through the live player.
*/
class VantrelAudioProcessor : public juce::AudioProcessor,
                              public LaneControls<VantrelAudioProcessor>,
                              public LibraryControls<VantrelAudioProcessor>,
                              public ClipEditControls,
                              private ClipLaneOwner
{
public:
    using SampleRole = ::SampleRole;
    using PreparedSample = ::PreparedSample;

    VantrelAudioProcessor();
    ~VantrelAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    /** Called by the host for every block; entering offline processing arms the wait for final content. */
    void setNonRealtime (bool isNonRealtime) noexcept override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "QUILLMOTH"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Groove files hold the state blob. Saving writes file.withFileExtension ("qmgroove") whole
        or not at all; loading refuses anything that is not a state. False on failure. */
    bool saveGrooveFile (const juce::File& file);
    bool loadGrooveFile (const juce::File& file);

    //==============================================================================
    /** Appends one line to the log file; any thread but the audio thread. */
    void writeLog (const juce::String& message) const;

    //==============================================================================
    // Lane operations that reach beyond the lane store.

    /** Whether the selected packs hold a file that fits the lane. */
    bool laneHasCandidates (int lane) const;

    /** Decodes and warps a file outside the lane lock, then puts it into the lane. role, when given,
        prepares the file as for a lane of that role instead of the lane's own. */
    bool loadLaneSample (int lane, const juce::File& file, std::optional<SampleRole> role = std::nullopt);

    /** Insert effect slots, read and written whole. A bad lane or module: nothing, or an all-zero
        slot. STEREO lives in the lane's host parameters: reading rebuilds it from them, writing
        and resetting also set them, telling the host. */
    void setLaneFxSlot (int lane, int module, const FxSlot& slot);
    FxSlot getLaneFxSlot (int lane, int module) const;
    void resetLaneFxSlot (int lane, int module);   // defaults, the on flag kept

    //==============================================================================
    // The STEREO effect's host parameters (StereoHostParameters says what these do).
    static constexpr int stereoParameterSlots = StereoHostParameters::slotsPerLane;
    FxSlot stereoSlotFromHostParameters (int lane) const { return hostParameters.readSlot (lane); }
    void pushStereoSlotToHostParameters (int lane, const FxSlot& slot, bool notify) { hostParameters.writeSlot (lane, slot, notify); }
    void setStereoParameterGesture (int lane, int index, bool begin) { hostParameters.setGesture (lane, index, begin); }
    juce::RangedAudioParameter* getStereoParameter (int lane, int index) const noexcept { return hostParameters.get (lane, index); }

    //==============================================================================
    /** Copies a lane's 2048 scope samples, oldest first; false for a bad lane or destination. */
    bool copyLaneScope (int lane, float* destination) const noexcept { return meters.copyLaneScope (lane, destination); }

    /** Test seam: puts a prepared sample into a lane as a user load does, and publishes. */
    void installPreparedSampleForTesting (int lane, const PreparedSample& sample);

    //==============================================================================
    // Sample loading, loop vetting and lane loop rendering (LaneSampleLoader says what they do).
    using SharedPreparedSample = ::SharedPreparedSample;
    SampleCategory analyseLibraryFile (const juce::File& file, bool isLoop) { return sampleLoader.analyseLibraryFile (file, isLoop); }
    SharedPreparedSample loadPreparedSample (int lane, const juce::File& file, std::optional<SampleRole> role = std::nullopt) { return sampleLoader.loadPreparedSample (lane, file, role); }
    SharedPreparedSample vetLoopCandidate (int lane, const juce::File& file, bool strict) { return sampleLoader.vetLoopCandidate (lane, file, strict); }
    SharedAudioBuffer renderLoopForLane (int lane, SharedPreparedSample prepared, LoopRenderFacts& madeWith, bool forGeneration) { return sampleLoader.renderLoopForLane (lane, std::move (prepared), madeWith, forGeneration); }

    //==============================================================================
    // Groove generation: requests from the editor, run by the groove generator's worker
    // (GrooveGenerator says what they do).
    void requestGenerateAll();
    void requestLaneGeneration (int lane);
    void queueGeneration (int request);   // -1 all, 0..8 one lane, -3 undo, -4 redo
    void requestReRender();
    bool hasGenerationHistory (bool redo) const;

    /** Draws a new step pattern for a lane in the current groove style. Caller holds the lane lock. */
    void generateLanePattern (int lane);

    /** Indexes a folder on the calling thread, selects only it and queues GENERATE ALL. */
    AddPackResult addPackIndexAndGenerate (const juce::File& folder);

    /** Test seam: called on the worker before each request runs; a throw simulates a failing request. */
    static std::function<void (int32_t request)>& generationRequestHookForTesting();

    /** Test seam: makes the generation draws repeatable. */
    void seedGenerationRandomForTesting (juce::int64 seed);

    /** The groove generator, for tests and tools that reach its internals. */
    GrooveGenerator& grooveGenerator() const noexcept { return *generator; }

    //==============================================================================
    // Offline render and export on the caller's thread, at 44.1 kHz (OfflineExport.cpp says what
    // they do); the lane lock is held only to copy the lanes.
    bool renderOffline (int lane, bool raw, juce::AudioBuffer<float>& out, double* outBpm, int* outCategory,
                        std::vector<double>* hitTimes = nullptr);
    bool exportWav (const juce::File& target, int lane);
    bool exportMidi (const juce::File& target, int lane, int* noteCount = nullptr, juce::String* report = nullptr);

    /** The clipboard of copied loop files: it serves pastes while any plug-in instance lives,
        whether its window is open or not. */
    juce::SharedResourcePointer<X11FileClipboard> fileClipboard;

    //==============================================================================
    /** Test seam: called before each worker thread starts; a throw simulates a failed start. */
    static std::function<void (const char* workerName)>& workerStartHookForTesting();

    juce::AudioFormatManager audioFormats;

    /** Step count, swing, master gain, SYNC, style and fills: sanitised by their setters. */
    GrooveSettings grooveSettings;

    // Host and transport facts shared with the editor and the workers.
    std::atomic<double> hostBpm { 128.0 };
    std::atomic<bool> hostTempoKnown { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<float> beatPhase { -1.0f };
    std::atomic<int32_t> currentStep { -1 };
    std::atomic<double> sharedSampleRate { 44100.0 };
    std::atomic<int32_t> rowOrderVersion { 0 };
    std::array<std::atomic<float>, laneCount> playPosition;

    /** Packs, library rows, the indexing worker, the index cache and the prepared samples. Its locks
        are leaves: it may be called with laneLock held, never the other way round. */
    SampleLibrary sampleLibrary { [this] (const juce::String& line) { writeLog (line); } };

    /** The nine lanes, their lock and their hand-off to the audio thread. Its lock comes before the
        sample library's. */
    LaneStore laneStore { grooveSettings };

    /** The generation worker's requests, serials, flags and stage. */
    GenerationProtocol generationProtocol;

    // Meters, scope rings and peak holds written by the audio thread.
    EngineMeters meters;

private:
    bool startWorker (const char* name, const std::function<void()>& start);
    void stopWorkers();

    LaneSampleLoader sampleLoader { { laneStore, sampleLibrary, grooveSettings, generationProtocol, hostBpm, hostTempoKnown,
                                      audioFormats, [this] (const juce::String& line) { writeLog (line); } } };

    // The generator's worker, started and stopped beside the library's (ProcessorGeneration.cpp).
    GrooveGeneratorPtr generator;
    void startGenerationWorker();
    void askGenerationWorkerToQuit();
    void joinGenerationWorker();

    void publishLanes() override;   // the processor's side of ClipLaneOwner (ProcessorClipOwner.cpp)
    bool isLoopRenderStale (const LaneState& lane) const override;
    void askForReRender() override;

    // Audio thread.
    double sampleRate = 44100.0;
    LivePlayer player { { generationProtocol, meters, playPosition, currentStep } };

    // An offline render (a bounce) starts with final content: its first block waits, bounded, for
    // pending re-renders and generation requests. Armed at start, by prepareToPlay, by a state
    // restore and on entering offline processing; real-time blocks never wait.
    std::atomic<bool> offlineStartArmed { true };
    std::atomic<bool> offlineWaitTimedOut { false };   // logged by the generation worker
    bool laneContentIsFinal();
    void waitForFinalContent();

    StereoHostParameters hostParameters;   // owned by the framework, indexed here

    // A state restore and a generation request never interleave: each sees the other whole.
    std::mutex stateRestoreMutex;
    bool restoreState (const void* data, size_t size);   // false when the data is not a state
    void applyState (const juce::XmlElement& root, StateBlob::TakenAudio& audio);
    void restorePacks (const juce::XmlElement& root);
    void restoreLane (int lane, const juce::XmlElement& tune, int stateVersion, StateBlob::TakenAudio& audio);

    // The window's artwork, kept decoded while an instance lives so that every open of the window finds it.
    std::shared_ptr<void> editorArtwork;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelAudioProcessor)
};
