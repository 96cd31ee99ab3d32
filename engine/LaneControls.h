/*
 * Gives an owner its lane interface without virtual calls: a call goes through store() to owner(),
 * a static cast of this object, and from there to the owner's laneStore. The class has no data of
 * its own, takes no lock and checks no argument; that is left to the store. Where a change needs a
 * follow-up in the owner, the store is changed first and its bool result, if it has one, decides
 * whether the follow-up happens. The waveform getter runs the other way and lends the store the
 * owner's play positions.
 */
#pragma once

#include "engine/LaneStore.h"

/**
    The editor's lane controls (message thread), which the processor offers as its own: each hands
    on to the owner's lane store (engine/LaneStore.h), which says what it does. A tuning change
    also asks the owner for a re-render, and a new row order counts up the owner's rowOrderVersion.

    Owner derives from LaneControls<Owner> and has the public members laneStore, playPosition and
    rowOrderVersion and the public method requestReRender().
*/
template <typename Owner>
class LaneControls
{
public:
    /** Builds a snapshot of the nine lanes and makes it current. Caller holds the lane lock. */
    void publishSnapshot() { store().publishSnapshot(); }

    juce::String getLaneSamplePath (int lane) const { return store().getLaneSamplePath (lane); }
    juce::String getLaneSampleName (int lane) const { return store().getLaneSampleName (lane); }
    LaneInfo getLaneInfo (int lane) const { return store().getLaneInfo (lane); }
    bool laneHasSample (int lane) const { return store().laneHasSample (lane); }
    void setLaneHold (int lane, bool hold) { store().setLaneHold (lane, hold); }
    bool isLaneHeld (int lane) const { return store().isLaneHeld (lane); }
    void setLanePlaybackEnabled (int lane, bool enabled) { store().setLanePlaybackEnabled (lane, enabled); }
    void enableLaneAndTrigger (int lane) { store().enableLaneAndTrigger (lane); }
    void disableLane (int lane) { store().disableLane (lane); }
    void markAllLanesRestarted() { store().markAllLanesRestarted(); }
    void releaseAllLanes() { store().releaseAllLanes(); }
    void setLaneMute (int lane, bool mute) { store().setLaneMute (lane, mute); }
    void setLaneSolo (int lane, bool solo) { store().setLaneSolo (lane, solo); }
    bool isLaneSoloed (int lane) const { return store().isLaneSoloed (lane); }
    bool isLaneAudible (int lane) const { return store().isLaneAudible (lane); }
    void setLaneSequencerEnabled (int lane, bool enabled) { store().setLaneSequencerEnabled (lane, enabled); }
    bool isLaneSequencerEnabled (int lane) const { return store().isLaneSequencerEnabled (lane); }
    void setLaneRepeatEnabled (int lane, bool enabled) { store().setLaneRepeatEnabled (lane, enabled); }
    void setLaneRepeatCycle (int lane, int beats) { store().setLaneRepeatCycle (lane, beats); }
    int getLaneRepeatCycle (int lane) const { return store().getLaneRepeatCycle (lane); }
    void setLaneSearchLoop (int lane, bool loop) { store().setLaneSearchLoop (lane, loop); }
    void setStepCount (int count) { store().setStepCount (count); }
    void setSwing (float value) { store().setSwing (value); }
    void setLaneStep (int lane, int step, bool on) { store().setLaneStep (lane, step, on); }
    bool getLaneStep (int lane, int step) const { return store().getLaneStep (lane, step); }
    /* Returns the whole grid by value, 9 lanes of 32 steps or 288 flags, so the caller can go
       through it without further calls. */
    std::array<std::array<bool, maxSteps>, laneCount> getAllLaneSteps() const { return store().getAllLaneSteps(); }
    void setLaneStepVelocity (int lane, int step, int velocity) { store().setLaneStepVelocity (lane, step, velocity); }
    int getLaneStepVelocity (int lane, int step) const { return store().getLaneStepVelocity (lane, step); }
    void setLaneCategory (int lane, int code) { store().setLaneCategory (lane, code); }
    int getLaneEffectiveCategory (int lane) const { return store().getLaneEffectiveCategory (lane); }
    int getLaneDisplayCategory (int lane) const { return store().getLaneDisplayCategory (lane); }
    void setLaneDensity (int lane, float density) { store().setLaneDensity (lane, density); }
    float getLaneDensity (int lane) const { return store().getLaneDensity (lane); }
    /* The re-render is requested only when the store returns true. The store is changed before the
       request, so work started by the request finds the new semitones. */
    void setLaneSemitones (int lane, int semitones) { if (store().setLaneSemitones (lane, semitones)) owner().requestReRender(); }
    int getLaneSemitones (int lane) const { return store().getLaneSemitones (lane); }
    /* The bool is unnamed and has no effect: passing true or false makes the same store call, and
       the store's result alone decides on the re-render. */
    void lockLaneTuning (int lane, bool) { if (store().lockLaneTuning (lane)) owner().requestReRender(); }
    bool isLaneTuningLocked (int lane) const { return store().isLaneTuningLocked (lane); }
    /* Root and mode travel in one call, so a change of both leads to one re-render request at
       most. */
    void setLaneTargetKey (int lane, int root, bool minor) { if (store().setLaneTargetKey (lane, root, minor)) owner().requestReRender(); }
    int getLaneTargetRoot (int lane) const { return store().getLaneTargetRoot (lane); }
    bool getLaneTargetMinor (int lane) const { return store().getLaneTargetMinor (lane); }
    /* Unlike the per-lane tuning setters, this one has no result to test and requests a re-render
       on every call, even when the key is the same as before. */
    void setMelodicTargetKey (int root, bool minor) { store().setMelodicTargetKey (root, minor); owner().requestReRender(); }
    double getLaneKeyShift (int lane) const { return store().getLaneKeyShift (lane); }
    void setLaneVolume (int lane, float gain) { store().setLaneVolume (lane, gain); }
    float getLaneVolume (int lane) const { return store().getLaneVolume (lane); }
    void setLanePan (int lane, float pan) { store().setLanePan (lane, pan); }
    float getLanePan (int lane) const { return store().getLanePan (lane); }
    void setLaneFades (int lane, float fadeIn, float fadeOut) { store().setLaneFades (lane, fadeIn, fadeOut); }
    void setLaneTrim (int lane, float start, float end) { store().setLaneTrim (lane, start, end); }
    /* The version moves only after the store has accepted the order, so a reader that sees it go
       from 7 to 8 can fetch the new order with getRowOrder. A refused order leaves the version
       alone. */
    void setRowOrder (const std::array<int, laneCount>& order) { if (store().setRowOrder (order)) owner().rowOrderVersion.fetch_add (1); }
    std::array<int, laneCount> getRowOrder() const { return store().getRowOrder(); }
    /* Play positions live in the owner as atomics and are passed by reference, so the store loads
       this lane's position during the call. The store only tries the lane lock, so a blank
       waveform can mean a busy lock as well as an invalid lane or one without audio. */
    LaneWaveform getLaneWaveform (int lane) const { return store().getLaneWaveform (lane, owner().playPosition); }
    /* The list is a copy made under the lane lock and stays valid after later edits; a lane
       outside 0..8 gives an empty one. */
    std::vector<float> getLaneCuts (int lane) const { return store().getLaneCuts (lane); }
    /* Empty for a lane without audio or outside the melodic categories, and "?" while the key is
       not known. */
    juce::String getLaneKeyText (int lane) const { return store().getLaneKeyText (lane); }
    /* A lane outside 0..8 reads as false, here and in the two getters below, so false does not
       prove that the lane exists. */
    bool isLaneMuted (int lane) const { return store().isLaneMuted (lane); }
    bool isLanePlaybackEnabled (int lane) const { return store().isLanePlaybackEnabled (lane); }
    bool isLaneRepeatEnabled (int lane) const { return store().isLaneRepeatEnabled (lane); }
    void setLanePump (int lane, const PumpSettings& settings) { store().setLanePump (lane, settings); }
    PumpSettings getLanePump (int lane) const { return store().getLanePump (lane); }
    void setLaneEqEnabled (int lane, bool on) { store().setLaneEqEnabled (lane, on); }
    bool isLaneEqEnabled (int lane) const { return store().isLaneEqEnabled (lane); }
    void setLaneEqBand (int lane, int band, const EqBand& value, int set) { store().setLaneEqBand (lane, band, value, set); }
    /* Passes on frequency, gain and Q only; a change of the band's type has to go through
       setLaneEqBand, which takes a whole EqBand. */
    void setLaneEqBandValues (int lane, int band, float freq, float gainDb, float q, int set) { store().setLaneEqBandValues (lane, band, freq, gainDb, q, set); }
    /* Takes no set number, unlike the two band setters, so the store picks the set;
       getLaneEqBandSet reads a set named by the caller. */
    EqBand getLaneEqBand (int lane, int band) const { return store().getLaneEqBand (lane, band); }
    EqBandSet getLaneEqBandSet (int lane, int set) const { return store().getLaneEqBandSet (lane, set); }
    void resetLaneEq (int lane) { store().resetLaneEq (lane); }
    void setLaneEqOutput (int lane, float gainDb, bool adaptiveQ) { store().setLaneEqOutput (lane, gainDb, adaptiveQ); }
    /* Both results come back through the reference parameters. */
    void getLaneEqOutput (int lane, float& gainDb, bool& adaptiveQ) const { store().getLaneEqOutput (lane, gainDb, adaptiveQ); }
    void setLaneTransientShaper (int lane, const TransientShaperSettings& settings) { store().setLaneTransientShaper (lane, settings); }
    TransientShaperSettings getLaneTransientShaper (int lane) const { return store().getLaneTransientShaper (lane); }
    void resetLaneTransientShaper (int lane) { store().resetLaneTransientShaper (lane); }
    const EngineSnapshot* getPublishedSnapshot() const noexcept { return store().getPublishedSnapshot(); }

    /** Buffers and replaced snapshots still held for the audio thread (message thread); steady
        editing must not make them grow. */
    size_t heldForAudioThread() const { return store().heldForAudioThread(); }

private:
    /* The cast is valid only because Owner derives from LaneControls<Owner>; naming another class
       as Owner would make it undefined behaviour. */
    Owner& owner() noexcept { return static_cast<Owner&> (*this); }
    const Owner& owner() const noexcept { return static_cast<const Owner&> (*this); }
    /* laneStore is a member of the derived class and is constructed after this base, so nothing
       here may be called from a base constructor or destructor. */
    LaneStore& store() noexcept { return owner().laneStore; }
    const LaneStore& store() const noexcept { return owner().laneStore; }
};
