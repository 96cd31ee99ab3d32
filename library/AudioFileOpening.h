#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

/** Limits that header values from audio files must respect before anything is allocated from them. */
struct AudioHeaderLimits
{
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 768000.0;
    static constexpr unsigned int maxChannels = 64;
    static constexpr unsigned int maxBitsPerSample = 64;   // wider frames make some readers loop without progress
    static constexpr juce::int64 maxFrames = 26460000;   // ten minutes at 44.1 kHz
};

/** True for an existing regular file; a FIFO, device or folder named like audio is refused. */
bool isRegularFile (const juce::File& file);

/** True when the reader's rate, channel count and sample width are within AudioHeaderLimits.
    The length is left to the caller, which reports a bad one in its own words. */
bool hasPlausibleHeader (const juce::AudioFormatReader& reader);

/**
    Opens a reader for an audio file: the first registered format that claims the extension and
    accepts the content, else any format that accepts the content (for names such as ".wave" or
    ".aifc" that no format claims). Returns null for anything that is not a regular file or whose
    header is implausible.
*/
std::unique_ptr<juce::AudioFormatReader> createAudioReader (juce::AudioFormatManager& formats, const juce::File& file);

/** True when an uncompressed reader (WAV, AIFF) claims more sample data than the whole file
    holds: a truncated download or a lying header, which the readers would pad with silence. */
bool claimsMoreThanFileHolds (const juce::AudioFormatReader& reader, const juce::File& file);

/** Registers JUCE's basic formats, its MP3 decoder and our Opus reader. */
void registerSampleFormats (juce::AudioFormatManager& formats);
