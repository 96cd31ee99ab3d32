#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VantrelAudioProcessor;

/** The plug-in window at its fixed design size. */
class VantrelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1536;
    static constexpr int designHeight = 787;

    explicit VantrelAudioProcessorEditor (VantrelAudioProcessor& processor);
    ~VantrelAudioProcessorEditor() override = default;

    void paint (juce::Graphics& g) override;

private:
    VantrelAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelAudioProcessorEditor)
};
