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
    accepts the content, else another format that accepts the content: for names no format claims
    (".wave", ".aifc") and for mislabelled files (an AIFF named ".wav"). MP3, which has no file
    signature, is tried on content only for unclaimed names. Returns null for anything that is not
    a regular file or whose header is implausible.
*/
std::unique_ptr<juce::AudioFormatReader> createAudioReader (juce::AudioFormatManager& formats, const juce::File& file);

/** True when an uncompressed reader (WAV, AIFF) claims more sample data than the whole file
    holds: a truncated download or a lying header, which the readers would pad with silence. */
bool claimsMoreThanFileHolds (const juce::AudioFormatReader& reader, const juce::File& file);

/** What stops a file from being decoded, checked the same way wherever files are decoded. */
enum class DecodeRefusal
{
    none,
    noReader,     // no format opens it
    badLength,    // a length below 1 frame or above AudioHeaderLimits::maxFrames
    damaged       // uncompressed data the file does not hold
};

struct OpenedAudioFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;   // null unless refusal is none
    DecodeRefusal refusal = DecodeRefusal::noReader;
};

/** createAudioReader, then the length and truncation checks that indexing and loading share, so
    that a file the loader refuses is never indexed as usable. */
OpenedAudioFile openForDecoding (juce::AudioFormatManager& formats, const juce::File& file);

enum class StartReadOutcome { whole, shortened, failed };

/**
    Fills the buffer from the first frame of the file. When the decoder stops early,
    a compressed file that gave at least 50 ms keeps what it gave (the buffer is shortened to the
    last decoded frame); anything else fails.
*/
StartReadOutcome readFromStart (juce::AudioFormatReader& reader, const juce::File& file, juce::AudioBuffer<float>& buffer);

/** Registers WAV, AIFF, FLAC, Ogg Vorbis, MP3 and Opus readers; the compressed ones report a
    decoder that stops early as a failed read. */
void registerSampleFormats (juce::AudioFormatManager& formats);
