#pragma once

#include "engine/FxSlot.h"
#include "engine/LaneDefaults.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/**
    The host parameters: six per lane, all of the lane's STEREO effect, so a host can automate it.
    The framework owns the parameters; this indexes them and converts between them and a slot.
    Reading is lock-free and safe on any thread (the values are atomic); writing and gestures are
    for the message thread.
*/
class StereoHostParameters
{
public:
    static constexpr int slotsPerLane = 9;   // [0] on switch, [r + 1] STEREO row r

    /** Makes every lane's parameters and adds them to the processor; once, in its constructor. */
    void create (juce::AudioProcessor& processor);

    /** The lane's STEREO slot as the parameters hold it; the default slot for a bad lane. */
    FxSlot readSlot (int lane) const;

    /** Sets the parameters to a sanitised slot. With notify the host is told, inside a gesture of
        its own unless the user is already dragging that parameter. */
    void writeSlot (int lane, const FxSlot& slot, bool notify);

    /** Begins or ends the host gesture of a user's drag on one parameter. */
    void setGesture (int lane, int parameterIndex, bool begin);

    /** One parameter; nullptr for a bad lane or index, or a STEREO row with no parameter. */
    juce::RangedAudioParameter* get (int lane, int parameterIndex) const noexcept;

private:
    juce::RangedAudioParameter* parameters[laneCount][slotsPerLane] {};
    std::array<std::array<std::atomic<bool>, slotsPerLane>, laneCount> gestures {};
};
