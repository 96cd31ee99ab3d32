#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Read-only Opus format over the system's libopusfile. It claims ".opus" and ".ogg", so an Ogg file
    that holds Opus rather than Vorbis still opens: the Vorbis reader refuses it and this one is
    tried next. Streams decode at 48 kHz, as Opus always does.
*/
class OpusAudioFormat : public juce::AudioFormat
{
public:
    OpusAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using AudioFormat::createWriterFor;
};
