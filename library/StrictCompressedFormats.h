#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/*
    FLAC and Ogg Vorbis formats whose readers report a failed read when the decoder stops before
    the length the header promised. The framework's own readers fill the missing part with
    silence and report success, so a header-only or truncated file would pass as whole and the
    short-read rule would never run. Both decode into floats through the system libraries;
    writing is left to the framework's formats they extend.
*/

class StrictFlacAudioFormat : public juce::FlacAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    using FlacAudioFormat::createReaderFor;
};

class StrictOggVorbisAudioFormat : public juce::OggVorbisAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    using OggVorbisAudioFormat::createReaderFor;
};
