#include "library/AudioFileOpening.h"

#include "library/OpusAudioFormat.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool hasPlausibleHeader (const juce::AudioFormatReader& reader)
{
    return std::isfinite (reader.sampleRate)
           && reader.sampleRate >= AudioHeaderLimits::minSampleRate
           && reader.sampleRate <= AudioHeaderLimits::maxSampleRate
           && reader.numChannels >= 1 && reader.numChannels <= AudioHeaderLimits::maxChannels
           && reader.bitsPerSample <= AudioHeaderLimits::maxBitsPerSample;
}

std::unique_ptr<juce::AudioFormatReader> createAudioReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader;
    try
    {
        reader.reset (formats.createReaderFor (file));

        bool claimed = false;
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            claimed = claimed || formats.getKnownFormat (i)->canHandleFile (file);

        // Names no format claims (".wave", ".aifc") are tried on their content.
        if (reader == nullptr && ! claimed)
            if (auto in = file.createInputStream())
                reader.reset (formats.createReaderFor (std::move (in)));
    }
    catch (...)
    {
        return {};
    }

    if (reader != nullptr && ! hasPlausibleHeader (*reader))
        reader.reset();
    return reader;
}

bool claimsMoreThanFileHolds (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto format = reader.getFormatName();

    if (format != "WAV file" && format != "AIFF file")
        return false;

    const auto bytesPerFrame = (juce::int64) reader.numChannels * (((juce::int64) reader.bitsPerSample + 7) / 8);
    const auto frames = std::max<juce::int64> (reader.lengthInSamples, 0);

    // Compared by division, so that no product of header values can overflow.
    return frames > file.getSize() / std::max<juce::int64> (bytesPerFrame, 1);
}

void registerSampleFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
   #if JUCE_USE_MP3AUDIOFORMAT
    if (formats.findFormatForFileExtension ("mp3") == nullptr)
        formats.registerFormat (new juce::MP3AudioFormat(), false);
   #endif
    formats.registerFormat (new OpusAudioFormat(), false);
}
