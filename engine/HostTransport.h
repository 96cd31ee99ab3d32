#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What the host's play head says about one block, made safe for the renderer. */
struct HostTransport
{
    double bpm = 128.0;        // clamped to 20..400
    bool tempoReported = false;
    bool playing = false;
    bool positionValid = false;
    double ppq = 0.0;          // meaningful only when positionValid

    /** Reads a host position; a missing or non-finite tempo keeps the previous one, a missing,
        non-finite or absurd position counts as none. */
    static HostTransport fromPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                       double previousBpm) noexcept;

    static HostTransport fromPlayHead (juce::AudioPlayHead* playHead, double previousBpm) noexcept;

    /** The same transport a number of samples later (for blocks rendered in pieces). */
    HostTransport advancedBy (int samples, double sampleRate) const noexcept;

    /** Fractional beat of the position, -1 without one. */
    float beatPhase() const noexcept;
};
