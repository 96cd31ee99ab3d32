#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A play head whose transport a test sets before each block. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    bool hasPosition = true;
    bool playing = true;
    double bpm = 120.0;
    double ppqPosition = 0.0;
    double sampleRate = 44100.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppqPosition);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    /** Moves the position on by a block, as a running host does. */
    void advance (int numSamples) { ppqPosition += numSamples / sampleRate * bpm / 60.0; }
};
