#pragma once

#include "engine/BlockRenderer.h"
#include "engine/ClipEditorPtr.h"
#include "engine/EngineMeters.h"
#include "engine/GrooveGeneratorPtr.h"
#include "engine/GrooveSettings.h"
#include "engine/LaneInfo.h"
#include "engine/LaneSignalChain.h"
#include "engine/LaneView.h"
#include "engine/LaneWaveform.h"
#include "engine/PumpTriggerCurves.h"
#include "engine/LaneStore.h"
#include "engine/TransportState.h"
#include "library/AddPackResult.h"
#include "library/LaneSampleLoader.h"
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


/** The plug-in's audio processor: nine lanes, the lock-free snapshot, the workers and the log. */
class VantrelAudioProcessor : public juce::AudioProcessor,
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
    /** Builds a snapshot of the nine lanes and makes it current. Caller holds the lane lock. */
    void publishSnapshot() { laneStore.publishSnapshot(); }

    /** Appends one line to the log file; any thread but the audio thread. */
    void writeLog (const juce::String& message) const;

    /** Draws a new step pattern for a lane in the current groove style, from the generator's own
        random source. Caller holds the lane lock. */
    void generateLanePattern (int lane);

    //==============================================================================
    // The editor's lane accessors (message thread), kept by the lane store (engine/LaneStore.h),
    // which says what they do.
    juce::String getLaneSamplePath (int lane) const { return laneStore.getLaneSamplePath (lane); }
    juce::String getLaneSampleName (int lane) const { return laneStore.getLaneSampleName (lane); }
    LaneInfo getLaneInfo (int lane) const { return laneStore.getLaneInfo (lane); }
    bool laneHasSample (int lane) const { return laneStore.laneHasSample (lane); }
    void setLaneHold (int lane, bool hold) { laneStore.setLaneHold (lane, hold); }
    bool isLaneHeld (int lane) const { return laneStore.isLaneHeld (lane); }
    void setLanePlaybackEnabled (int lane, bool enabled) { laneStore.setLanePlaybackEnabled (lane, enabled); }
    void enableLaneAndTrigger (int lane) { laneStore.enableLaneAndTrigger (lane); }
    void disableLane (int lane) { laneStore.disableLane (lane); }
    void markAllLanesRestarted() { laneStore.markAllLanesRestarted(); }
    void releaseAllLanes() { laneStore.releaseAllLanes(); }
    void setLaneMute (int lane, bool mute) { laneStore.setLaneMute (lane, mute); }
    void setLaneSolo (int lane, bool solo) { laneStore.setLaneSolo (lane, solo); }
    bool isLaneSoloed (int lane) const { return laneStore.isLaneSoloed (lane); }
    bool isLaneAudible (int lane) const { return laneStore.isLaneAudible (lane); }
    void setLaneSequencerEnabled (int lane, bool enabled) { laneStore.setLaneSequencerEnabled (lane, enabled); }
    bool isLaneSequencerEnabled (int lane) const { return laneStore.isLaneSequencerEnabled (lane); }
    void setLaneRepeatEnabled (int lane, bool enabled) { laneStore.setLaneRepeatEnabled (lane, enabled); }
    void setLaneRepeatCycle (int lane, int beats) { laneStore.setLaneRepeatCycle (lane, beats); }
    int getLaneRepeatCycle (int lane) const { return laneStore.getLaneRepeatCycle (lane); }
    void setLaneSearchLoop (int lane, bool loop) { laneStore.setLaneSearchLoop (lane, loop); }
    void setStepCount (int count) { laneStore.setStepCount (count); }
    void setSwing (float value) { laneStore.setSwing (value); }
    void setLaneStep (int lane, int step, bool on) { laneStore.setLaneStep (lane, step, on); }
    bool getLaneStep (int lane, int step) const { return laneStore.getLaneStep (lane, step); }
    std::array<std::array<bool, maxSteps>, laneCount> getAllLaneSteps() const { return laneStore.getAllLaneSteps(); }
    void setLaneStepVelocity (int lane, int step, int velocity) { laneStore.setLaneStepVelocity (lane, step, velocity); }
    int getLaneStepVelocity (int lane, int step) const { return laneStore.getLaneStepVelocity (lane, step); }
    void setLaneCategory (int lane, int code) { laneStore.setLaneCategory (lane, code); }
    int getLaneEffectiveCategory (int lane) const { return laneStore.getLaneEffectiveCategory (lane); }
    int getLaneDisplayCategory (int lane) const { return laneStore.getLaneDisplayCategory (lane); }
    void setLaneDensity (int lane, float density) { laneStore.setLaneDensity (lane, density); }
    float getLaneDensity (int lane) const { return laneStore.getLaneDensity (lane); }
    void setLaneSemitones (int lane, int semitones) { if (laneStore.setLaneSemitones (lane, semitones)) requestReRender(); }
    int getLaneSemitones (int lane) const { return laneStore.getLaneSemitones (lane); }
    void lockLaneTuning (int lane, bool) { if (laneStore.lockLaneTuning (lane)) requestReRender(); }
    bool isLaneTuningLocked (int lane) const { return laneStore.isLaneTuningLocked (lane); }
    void setLaneTargetKey (int lane, int root, bool minor) { if (laneStore.setLaneTargetKey (lane, root, minor)) requestReRender(); }
    int getLaneTargetRoot (int lane) const { return laneStore.getLaneTargetRoot (lane); }
    bool getLaneTargetMinor (int lane) const { return laneStore.getLaneTargetMinor (lane); }
    void setMelodicTargetKey (int root, bool minor) { laneStore.setMelodicTargetKey (root, minor); requestReRender(); }
    double getLaneKeyShift (int lane) const { return laneStore.getLaneKeyShift (lane); }
    void setLaneVolume (int lane, float gain) { laneStore.setLaneVolume (lane, gain); }
    float getLaneVolume (int lane) const { return laneStore.getLaneVolume (lane); }
    void setLanePan (int lane, float pan) { laneStore.setLanePan (lane, pan); }
    float getLanePan (int lane) const { return laneStore.getLanePan (lane); }
    void setLaneFades (int lane, float fadeIn, float fadeOut) { laneStore.setLaneFades (lane, fadeIn, fadeOut); }
    void setLaneTrim (int lane, float start, float end) { laneStore.setLaneTrim (lane, start, end); }
    void setRowOrder (const std::array<int, laneCount>& order) { if (laneStore.setRowOrder (order)) rowOrderVersion.fetch_add (1); }
    std::array<int, laneCount> getRowOrder() const { return laneStore.getRowOrder(); }
    LaneWaveform getLaneWaveform (int lane) const { return laneStore.getLaneWaveform (lane, playPosition); }
    std::vector<float> getLaneCuts (int lane) const { return laneStore.getLaneCuts (lane); }
    juce::String getLaneKeyText (int lane) const { return laneStore.getLaneKeyText (lane); }
    bool isLaneMuted (int lane) const { return laneStore.isLaneMuted (lane); }
    bool isLanePlaybackEnabled (int lane) const { return laneStore.isLanePlaybackEnabled (lane); }
    bool isLaneRepeatEnabled (int lane) const { return laneStore.isLaneRepeatEnabled (lane); }
    void setLanePump (int lane, const PumpSettings& settings) { laneStore.setLanePump (lane, settings); }
    PumpSettings getLanePump (int lane) const { return laneStore.getLanePump (lane); }
    void setLaneEqEnabled (int lane, bool on) { laneStore.setLaneEqEnabled (lane, on); }
    bool isLaneEqEnabled (int lane) const { return laneStore.isLaneEqEnabled (lane); }
    void setLaneEqBand (int lane, int band, const EqBand& value, int set) { laneStore.setLaneEqBand (lane, band, value, set); }
    void setLaneEqBandValues (int lane, int band, float freq, float gainDb, float q, int set) { laneStore.setLaneEqBandValues (lane, band, freq, gainDb, q, set); }
    EqBand getLaneEqBand (int lane, int band) const { return laneStore.getLaneEqBand (lane, band); }
    EqBandSet getLaneEqBandSet (int lane, int set) const { return laneStore.getLaneEqBandSet (lane, set); }
    void resetLaneEq (int lane) { laneStore.resetLaneEq (lane); }
    void setLaneEqOutput (int lane, float gainDb, bool adaptiveQ) { laneStore.setLaneEqOutput (lane, gainDb, adaptiveQ); }
    void getLaneEqOutput (int lane, float& gainDb, bool& adaptiveQ) const { laneStore.getLaneEqOutput (lane, gainDb, adaptiveQ); }
    void setLaneTransientShaper (int lane, const TransientShaperSettings& settings) { laneStore.setLaneTransientShaper (lane, settings); }
    TransientShaperSettings getLaneTransientShaper (int lane) const { return laneStore.getLaneTransientShaper (lane); }
    void resetLaneTransientShaper (int lane) { laneStore.resetLaneTransientShaper (lane); }
    const EngineSnapshot* getPublishedSnapshot() const noexcept { return laneStore.getPublishedSnapshot(); }

    /** Whether the selected packs hold a file that fits the lane. */
    bool laneHasCandidates (int lane) const;
    bool hasGenerationHistory (bool redo) const;     // the generation UNDO (REDO) list is not empty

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
    // Host parameters: six per lane, all of the lane's STEREO effect.
    static constexpr int stereoParameterSlots = 9;   // [0] on switch, [r + 1] STEREO row r

    FxSlot stereoSlotFromHostParameters (int lane) const;
    void pushStereoSlotToHostParameters (int lane, const FxSlot& slot, bool notify);
    void setStereoParameterGesture (int lane, int parameterIndex, bool begin);
    juce::RangedAudioParameter* getStereoParameter (int lane, int parameterIndex) const noexcept;

    //==============================================================================
    // Sample library (SampleLibrary): packs and their selection, the library rows, the index cache and report.
    void addPack (const juce::File& folder, bool userRequest) { sampleLibrary.addPack (folder, userRequest); }
    int32_t findOrAddPack (const juce::File& folder) { return sampleLibrary.findOrAddPack (folder); }
    void removePack (int32_t packIndex) { sampleLibrary.removePack (packIndex); }
    void prioritisePackJob (int32_t packIndex) { sampleLibrary.prioritisePackJob (packIndex); }
    void setScopes (const std::vector<int32_t>& packIndices) { sampleLibrary.setScopes (packIndices); }
    void setScope (int32_t packIndex) { setScopes (packIndex < 0 ? std::vector<int32_t>() : std::vector<int32_t> { packIndex }); }
    std::vector<int32_t> getScopes() const { return sampleLibrary.getScopes(); }
    int32_t getScope() const { return sampleLibrary.getScope(); }
    juce::StringArray getPackNames() const { return sampleLibrary.getPackNames(); }
    int32_t getLibraryFileCount() const { return sampleLibrary.getLibraryFileCount(); }
    void saveGlobalLibrary() { sampleLibrary.saveGlobalLibrary(); }
    void loadGlobalLibrary() { sampleLibrary.loadGlobalLibrary(); }
    int32_t addPackNow (const juce::File& folder) { return sampleLibrary.addPackNow (folder); }
    /** Indexes a folder on the calling thread, selects only it and queues GENERATE ALL. */
    AddPackResult addPackIndexAndGenerate (const juce::File& folder);
    int32_t indexLibraryFolder (int32_t packIndex, const juce::File& folder) { return sampleLibrary.indexLibraryFolder (packIndex, folder); }
    void loadIndexCache() { sampleLibrary.loadIndexCache(); }
    void saveIndexCache() { sampleLibrary.saveIndexCache(); }
    void writeLibraryReport() { sampleLibrary.writeLibraryReport(); }

    //==============================================================================
    // Clip edits, FLIP and clip undo (message thread): each hands on to the processor's ClipEditor
    // (generation/ClipEditor.h), which says what they do.
    bool editClip (int lane, int command, float selStart, float selEnd, float position);
    bool undoClipEdit (int lane, bool redo);
    bool takeContentRestoredFlag (int lane);
    int64_t peekClipUndo (int lane, bool redo) const;   // newest step's id; 1 for a content step; 0 none
    void clearClipRedo (int lane);
    bool copyLaneContent (int fromLane, int toLane);
    bool mixRangeIntoLane (int fromLane, int toLane, float selStart, float selEnd);
    bool setRangeGain (int lane, float selStart, float selEnd, float dB);
    void beginSlip (int lane);
    void slipTo (int lane, float offset);
    float getSlip (int lane) const;
    void beginMoveSelection (int lane);
    void moveSelectionTo (int lane, float selStart, float selEnd, float offset);
    float getClipboardLength (int lane) const;
    bool flipLane (int lane);
    int64_t nextEditId() noexcept;   // the id of a new undo step: the editor's trim steps share the count

    //==============================================================================
    /** Copies a lane's 2048 scope samples, oldest first; false for a bad lane or destination. */
    bool copyLaneScope (int lane, float* destination) const noexcept { return meters.copyLaneScope (lane, destination); }
    /** Buffers and replaced snapshots still held for the audio thread (message thread); steady
        editing must not make them grow. */
    size_t heldForAudioThread() const { return laneStore.heldForAudioThread(); }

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
    // Groove generation. Requests come from the editor; the work runs on the generation worker.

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
    static std::function<void (int32_t request)>& generationRequestHookForTesting();

    /** Test seam: makes the generation draws repeatable. */
    void seedGenerationRandomForTesting (juce::int64 seed);

    /** The groove generator, for tests and tools that reach its internals. */
    GrooveGenerator& grooveGenerator() const noexcept { return *generator; }

    //==============================================================================
    // Offline render and export, on the caller's thread; the lane lock is held only to copy the
    // lanes (their sample buffers are shared, never copied).

    /** Renders one lane (0..8) or the mix (-1) at 44.1 kHz into out (2 channels, cleared first),
        with everything the user hears, or raw: every lane at unity through its shaper and EQ only.
        Writes the tempo used and, for one lane, its effective category when those pointers are
        given; appends one-shot hit times (seconds) to hitTimes. False, with nothing written, for
        any other lane index. Changes nothing in the processor. */
    bool renderOffline (int lane, bool raw, juce::AudioBuffer<float>& out, double* outBpm, int* outCategory,
                        std::vector<double>* hitTimes = nullptr);

    /** Writes the render of the mix (-1) or one lane as a 44.1 kHz 24-bit stereo WAV file; the old
        file is replaced only by a complete new one. False when nothing was written. */
    bool exportWav (const juce::File& target, int lane);

    /** Writes the notes extracted from each lane's raw render as a Standard MIDI File: format 1
        with a conductor and nine lane tracks for all lanes (-1), format 0 for one lane. False,
        without touching the target, when no lane yields a note or the write fails. noteCount and
        report (one line per lane) are filled when given. */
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
    void createHostParameters();
    bool startWorker (const char* name, const std::function<void()>& start);
    void stopWorkers();

    LaneSampleLoader sampleLoader { { laneStore, sampleLibrary, grooveSettings, generationProtocol, hostBpm, hostTempoKnown,
                                      audioFormats, [this] (const juce::String& line) { writeLog (line); } } };

    // The generator's worker, started and stopped beside the library's (ProcessorGeneration.cpp).
    GrooveGeneratorPtr generator;
    void startGenerationWorker();
    void askGenerationWorkerToQuit();
    void joinGenerationWorker();

    ClipEditorPtr clipEditor;   // the clip edits of the lanes, through the lane lock
    void publishLanes() override;   // the processor's side of ClipLaneOwner (ProcessorClipOwner.cpp)
    bool isLoopRenderStale (const LaneState& lane) const override;
    void askForReRender() override;

    // Audio thread.
    std::array<LaneVoice, laneCount> voices;
    TransportState transport;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> workBuffer;
    std::array<float, laneCount> pumpGain;
    PumpTriggerCurves pumpCurves;
    BlockRenderer voiceRenderer { voices, transport };
    LaneSignalChain signalChain;
    std::array<FxSlot, laneCount> stereoSlots {};
    void renderPiece (const EngineSnapshot&, const BlockClock&, float master, juce::AudioBuffer<float>& output,
                      int start, int numSamples, uint32_t completed);

    // An offline render (a bounce) starts with final content: its first block waits, bounded, for
    // pending re-renders and generation requests. Armed at start, by prepareToPlay, by a state
    // restore and on entering offline processing; real-time blocks never wait.
    std::atomic<bool> offlineStartArmed { true };
    std::atomic<bool> offlineWaitTimedOut { false };   // logged by the generation worker
    bool laneContentIsFinal();
    void waitForFinalContent();

    // Host parameters: owned by the framework, indexed here.
    juce::RangedAudioParameter* stereoParameters[laneCount][stereoParameterSlots] {};
    std::array<std::array<std::atomic<bool>, stereoParameterSlots>, laneCount> stereoGestures {};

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
