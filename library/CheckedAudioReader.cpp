/*
 * Decides whether an audio file may be read, first by its kind on disk and then by the figures its
 * reader reports. A null reader is the one failure result, whatever the cause.
 */
#include "library/CheckedAudioReader.h"

#include <cmath>
#include <filesystem>

namespace
{
constexpr unsigned int maxChannels = 64;
constexpr unsigned int maxBitsPerSample = 64;
} // namespace

bool isRegularFile (const juce::File& file)
{
    // The error_code overload reports disk errors without throwing, but the string and path
    // conversions can still throw; either way the answer is false.
    try
    {
        std::error_code error;
        const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
        return std::filesystem::is_regular_file (path, error) && ! error;
    }
    catch (...)
    {
        return false;
    }
}

bool hasSaneHeader (const juce::AudioFormatReader& reader)
{
    return std::isfinite (reader.sampleRate) && reader.sampleRate > 0.0
        && reader.lengthInSamples >= 1
        && reader.numChannels >= 1 && reader.numChannels <= maxChannels
        && reader.bitsPerSample <= maxBitsPerSample;
}

std::unique_ptr<juce::AudioFormatReader> openCheckedReader (juce::AudioFormatManager& formats,
                                                            const juce::File& file)
{
    // This has to come before createReaderFor, which opens the file.
    if (! isRegularFile (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || ! hasSaneHeader (*reader))
        return {};

    return reader;
}
