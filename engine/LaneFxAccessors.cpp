/*
 * Validates, stores, reads and resets one effect slot of one lane. Slots live in the lane store
 * behind its lock, but STEREO is also pushed to host parameters, and those are what a read of it
 * returns. Writers update the store under the lock and then publish a snapshot.
 */
#include "engine/VantrelAudioProcessor.h"

namespace
{
bool isValidModule (int module) noexcept
{
    // A negative index becomes a huge unsigned number, so one comparison rejects -1 as well as
    // fxModuleCount.
    return (unsigned) module < (unsigned) fxModuleCount;
}
} // namespace

void VantrelAudioProcessor::setLaneFxSlot (int lane, int module, const FxSlot& slot)
{
    if (! isValidLane (lane) || ! isValidModule (module))
        return;

    // The host hears of STEREO changes before the lane lock is taken.
    if (module == fxStereo)
        pushStereoSlotToHostParameters (lane, slot, true);

    const juce::ScopedLock lock (laneStore.laneLock);
    laneStore.lanes[(size_t) lane].fxSlots[(size_t) module] = sanitizeFxSlot (module, slot);
    publishSnapshot();
}

FxSlot VantrelAudioProcessor::getLaneFxSlot (int lane, int module) const
{
    if (! isValidLane (lane) || ! isValidModule (module))
        return {};
    if (module == fxStereo)
        return stereoSlotFromHostParameters (lane);

    const juce::ScopedLock lock (laneStore.laneLock);
    return laneStore.lanes[(size_t) lane].fxSlots[(size_t) module];
}

void VantrelAudioProcessor::resetLaneFxSlot (int lane, int module)
{
    if (! isValidLane (lane) || ! isValidModule (module))
        return;

    // Both branches below replace the default's on flag with the current one, so a reset never
    // switches the effect on or off.
    auto slot = defaultFxSlot (module);
    if (module == fxStereo)
    {
        slot.on = stereoSlotFromHostParameters (lane).on;
        pushStereoSlotToHostParameters (lane, slot, true);
    }

    const juce::ScopedLock lock (laneStore.laneLock);
    auto& stored = laneStore.lanes[(size_t) lane].fxSlots[(size_t) module];
    if (module != fxStereo)
        slot.on = stored.on;
    stored = slot;
    publishSnapshot();
}
