/*
 * Derives every musical position from one running sample count, so rounding does not build up from
 * block to block. The caller has each block processed first and then calls advance with its
 * length; both sides use the count without a lock, so they belong on one thread.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>

/** A transport that plays from bar one at a fixed tempo in 4/4, moved on after every block. */
class RunningPlayHead : public juce::AudioPlayHead
{
public:
    RunningPlayHead (double bpmToUse, double rate) : bpm (bpmToUse), sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const double seconds = (double) samplePosition / sampleRate;
        /* At 120 bpm and 48000 Hz, sample 120000 is 2.5 s or 5 quarter notes: the last bar began
           at 4 and the bar count, from zero, is 1. */
        const double ppq = seconds * bpm / 60.0;
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBarCount ((int64_t) std::floor (ppq / 4.0));
        info.setIsPlaying (true);
        info.setIsRecording (false);
        info.setIsLooping (false);
        return info;
    }

    void advance (int numSamples) noexcept { samplePosition += numSamples; }

private:
    double bpm, sampleRate;
    int64_t samplePosition = 0;
};
