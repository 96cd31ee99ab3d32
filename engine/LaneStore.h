#pragma once

#include "engine/BufferReleasePool.h"
#include "engine/GrooveSettings.h"
#include "engine/LaneInfo.h"
#include "engine/LaneState.h"
#include "engine/LaneWaveform.h"
#include "engine/SnapshotHandoff.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

/**
    The nine lane records behind one lock, and their hand-off to the audio thread: every change
    made under laneLock is published as an immutable snapshot that the audio thread reads without
    locks. The accessors are the editor's: a bad lane makes a setter do nothing and a getter return
    its default, and setters ignore non-finite numbers. Its lock is taken before the sample
    library's and never inside it.
*/
class LaneStore
{
public:
    /** The lanes start with their default volumes, patterns, categories, keys and pumps. */
    explicit LaneStore (GrooveSettings& grooveSettings);

    //==============================================================================
    // Guarded by laneLock.
    mutable juce::CriticalSection laneLock;
    std::array<LaneState, laneCount> lanes;
    int32_t structureCounter = 0;
    int32_t sequencerCounter = 0;
    std::array<int32_t, laneCount> rowOrder { 0, 5, 2, 1, 3, 4, 6, 7, 8 };

    /** Reads a lane under the lock; fallback for a bad lane. */
    template <typename Result, typename Read>
    Result readLane (int lane, Result fallback, Read&& read) const;

    /** Reads a lane only when the lock is free at once (the editor's paint never waits for a
        worker); fallback for a bad lane or a busy lock. */
    template <typename Result, typename Read>
    Result tryReadLane (int lane, Result fallback, Read&& read) const;

    /** Changes a valid lane under the lock, publishing afterwards when asked. */
    template <typename Edit>
    void changeLane (int lane, bool publish, Edit&& edit);

    //==============================================================================
    /** Builds a snapshot of the nine lanes and makes it current. Caller holds laneLock. */
    void publishSnapshot();

    /** The snapshot the audio thread would read next (tests and the editor's diagnostics). */
    const EngineSnapshot* getPublishedSnapshot() const noexcept { return snapshots.current(); }

    /** The audio thread's side of the hand-off. */
    SnapshotHandoff& snapshotHandoff() noexcept { return snapshots; }

    /** Buffers and replaced snapshots still held for the audio thread; steady editing must not
        make them grow. */
    size_t heldForAudioThread() const { return releasePool.size() + snapshots.retiredCount(); }

    /** Frees the buffers only the hand-off still holds (any thread but the audio thread). */
    void collectReleasedBuffers() { releasePool.collect(); }

    /** Frees every snapshot; only once no block can run. */
    void clearSnapshots() { snapshots.clear(); }

    /** Recomputes a lane's automatic transpose from its sample key and target key. Caller holds
        laneLock and publishes afterwards. */
    void updateLaneAutoTranspose (int lane);

    //==============================================================================
    juce::String getLaneSamplePath (int lane) const;
    juce::String getLaneSampleName (int lane) const;
    LaneInfo getLaneInfo (int lane) const;   // never waits for the lane lock: defaults while busy
    /** Whether the lane holds audio; waits for the lane lock, so a busy worker never makes a full
        lane read as empty. For commands, not for painting. */
    bool laneHasSample (int lane) const;
    void setLaneHold (int lane, bool hold);
    bool isLaneHeld (int lane) const;

    void setLanePlaybackEnabled (int lane, bool enabled);
    /** Enables a lane and, unless previewing, triggers its sample at once. */
    void enableLaneAndTrigger (int lane);
    void disableLane (int lane);
    /** Restarts every lane and starts previewing (the editor's audition). */
    void markAllLanesRestarted();
    /** Ends previewing and restarts every lane. */
    void releaseAllLanes();
    void setLaneMute (int lane, bool mute);
    void setLaneSolo (int lane, bool solo);
    bool isLaneSoloed (int lane) const;
    bool isLaneAudible (int lane) const;
    void setLaneSequencerEnabled (int lane, bool enabled);
    bool isLaneSequencerEnabled (int lane) const;
    void setLaneRepeatEnabled (int lane, bool enabled);
    void setLaneRepeatCycle (int lane, int beats);   // 1, 2, 4, 8 or 16; anything else is 4
    int getLaneRepeatCycle (int lane) const;
    void setLaneSearchLoop (int lane, bool loop);

    void setStepCount (int count);                   // 32, else 16; every lane's pattern follows
    void setSwing (float value);                     // the user's swing from now on
    void setLaneStep (int lane, int step, bool on);
    bool getLaneStep (int lane, int step) const;
    /** Every lane's step flags, read under one lock (the step editors' refresh). */
    std::array<std::array<bool, maxSteps>, laneCount> getAllLaneSteps() const;
    void setLaneStepVelocity (int lane, int step, int velocity);
    int getLaneStepVelocity (int lane, int step) const;

    void setLaneCategory (int lane, int code);       // 0..15; a sub-type also sets its parent
    int getLaneEffectiveCategory (int lane) const;
    int getLaneDisplayCategory (int lane) const;
    void setLaneDensity (int lane, float density);
    float getLaneDensity (int lane) const;

    // Tuning: a setter returns whether the lane is valid, so that its caller asks for a re-render.
    bool setLaneSemitones (int lane, int semitones);
    int getLaneSemitones (int lane) const;
    bool lockLaneTuning (int lane);                   // the lock is always on
    bool isLaneTuningLocked (int lane) const;
    bool setLaneTargetKey (int lane, int root, bool minor);
    int getLaneTargetRoot (int lane) const;
    bool getLaneTargetMinor (int lane) const;
    void setMelodicTargetKey (int root, bool minor); // BASS, SYNTH and VOCAL lanes
    double getLaneKeyShift (int lane) const;

    void setLaneVolume (int lane, float gain);
    float getLaneVolume (int lane) const;
    void setLanePan (int lane, float pan);
    float getLanePan (int lane) const;
    void setLaneFades (int lane, float fadeIn, float fadeOut);
    void setLaneTrim (int lane, float start, float end);
    /** Takes a permutation of 0..8 (else ignored); true when the order changed. */
    bool setRowOrder (const std::array<int, laneCount>& order);
    std::array<int, laneCount> getRowOrder() const;  // entry r: the channel shown in row r

    // Display reads of the editor's refresh and paint; a bad lane reads as empty or false.
    /** Never waits for the lane lock: defaults while busy. playPositions: the audio thread's. */
    LaneWaveform getLaneWaveform (int lane, const std::array<std::atomic<float>, laneCount>& playPositions) const;
    std::vector<float> getLaneCuts (int lane) const;
    juce::String getLaneKeyText (int lane) const;    // "A min", "?" or empty for non-melodic lanes
    bool isLaneMuted (int lane) const;
    bool isLanePlaybackEnabled (int lane) const;
    bool isLaneRepeatEnabled (int lane) const;

    /** The lane's sidechain pump, stored clamped; a bad lane does nothing or reads the defaults. */
    void setLanePump (int lane, const PumpSettings& settings);
    PumpSettings getLanePump (int lane) const;

    // Lane EQ: a bad band makes a setter do nothing and a getter return the default band, band
    // set or 0 dB; a set index is clamped to 0..4.
    void setLaneEqEnabled (int lane, bool on);
    bool isLaneEqEnabled (int lane) const;
    void setLaneEqBand (int lane, int band, const EqBand& value, int set);
    void setLaneEqBandValues (int lane, int band, float freq, float gainDb, float q, int set);
    EqBand getLaneEqBand (int lane, int band) const;   // from the stereo set
    EqBandSet getLaneEqBandSet (int lane, int set) const;
    void resetLaneEq (int lane);
    void setLaneEqOutput (int lane, float gainDb, bool adaptiveQ);   // a non-finite gain is 0 dB
    void getLaneEqOutput (int lane, float& gainDb, bool& adaptiveQ) const;

    // Lane transient shaper.
    void setLaneTransientShaper (int lane, const TransientShaperSettings& settings);
    TransientShaperSettings getLaneTransientShaper (int lane) const;
    void resetLaneTransientShaper (int lane);   // defaults, keeping on

private:
    GrooveSettings& grooveSettings;
    std::atomic<bool> previewing { false };
    SnapshotHandoff snapshots;
    BufferReleasePool releasePool;

    void applyLaneDefaults();

    JUCE_DECLARE_NON_COPYABLE (LaneStore)
};
