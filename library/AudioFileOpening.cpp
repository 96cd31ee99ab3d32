#include "library/AudioFileOpening.h"

#include "library/AnalysisNumerics.h"
#include "library/OpusAudioFormat.h"
#include "library/SamplePreparation.h"
#include "library/StrictCompressedFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace
{
/** Turns 32-bit fixed-point samples, left in frames [start, start + count) of a float buffer by a
    failed read, into floats. */
void convertFixedPointFrames (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    constexpr float scale = 1.0f / (float) 0x7fffffff;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch, start);

        for (int i = 0; i < count; ++i)
        {
            int32_t fixed;
            std::memcpy (&fixed, data + i, sizeof (fixed));
            data[i] = (float) fixed * scale;
        }
    }
}

/** MP3 frames have no file signature: stray bytes of a damaged file of another kind can pass
    for them, so MP3 is tried on content only when no format claims the name. */
bool hasContentSignature (juce::AudioFormat& format)
{
    return format.getFormatName() != "MP3 file";
}

/** Names no format claims (".wave", ".aifc"), and files whose claiming format cannot open them
    (an AIFF named ".wav"), are tried on their content by the other formats. */
std::unique_ptr<juce::AudioFormatReader> readerByContent (juce::AudioFormatManager& formats, const juce::File& file)
{
    bool claimed = false;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        claimed = claimed || formats.getKnownFormat (i)->canHandleFile (file);

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (claimed && (format->canHandleFile (file) || ! hasContentSignature (*format)))
            continue;
        if (auto in = file.createInputStream())
            if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (in.release(), true) })
                return reader;
    }
    return {};
}

/** The framework's WAV reader allocates a metadata chunk's declared length before it reads the
    chunk: one that claims more than the file holds is refused here first, so a damaged header can
    never ask for gigabytes. */
bool hasOversizedWavMetadataChunk (const juce::File& file)
{
    juce::FileInputStream in (file);
    char tag[4] {};
    if (! in.openedOk() || in.read (tag, 4) != 4 || (std::memcmp (tag, "RIFF", 4) != 0 && std::memcmp (tag, "RF64", 4) != 0))
        return false;
    in.skipNextBytes (4);
    if (in.read (tag, 4) != 4 || std::memcmp (tag, "WAVE", 4) != 0)
        return false;

    const auto total = in.getTotalLength();
    constexpr int mostChunks = 4096;
    for (int chunk = 0; chunk < mostChunks && in.getPosition() + 8 <= total; ++chunk)
    {
        in.read (tag, 4);
        const auto length = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        for (const char* allocated : { "bext", "smpl", "inst", "INST", "cue " })
            if (std::memcmp (tag, allocated, 4) == 0 && length > total - start)
                return true;
        in.setPosition (start + length + (length & 1));
    }
    return false;
}
} // namespace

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
    if (! isRegularFile (file) || hasOversizedWavMetadataChunk (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader;
    try
    {
        reader.reset (formats.createReaderFor (file));
        if (reader == nullptr)
            reader = readerByContent (formats, file);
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

OpenedAudioFile openForDecoding (juce::AudioFormatManager& formats, const juce::File& file)
{
    OpenedAudioFile opened;
    auto reader = createAudioReader (formats, file);

    if (reader == nullptr)
        opened.refusal = DecodeRefusal::noReader;
    else if (reader->lengthInSamples < 1 || reader->lengthInSamples > AudioHeaderLimits::maxFrames)
        opened.refusal = DecodeRefusal::badLength;
    else if (claimsMoreThanFileHolds (*reader, file))
        opened.refusal = DecodeRefusal::damaged;   // the reader would pad the missing part with silence
    else
        opened.refusal = DecodeRefusal::none;

    opened.reader = std::move (reader);
    return opened;
}

StartReadOutcome readFromStart (juce::AudioFormatReader& reader, const juce::File& file, juce::AudioBuffer<float>& buffer)
{
    // Read a chunk at a time, so that a file whose header claims far more than it holds costs
    // what it holds: the rest of the buffer is never touched.
    constexpr int chunkFrames = 1 << 16;
    const int total = buffer.getNumSamples();

    for (int start = 0; start < total; start += chunkFrames)
    {
        const int count = std::min (chunkFrames, total - start);
        // A failed read may stop anywhere; what it left unwritten must read as silence.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch, start), count);

        if (reader.read (&buffer, start, count, start, true, true))
            continue;

        using namespace SamplePreparation;
        // A failed read skips the reader's own conversion of fixed-point data, and its copy of a
        // mono file into the second channel.
        if (! reader.usesFloatingPointData)
            convertFixedPointFrames (buffer, start, count);
        if (reader.numChannels == 1 && buffer.getNumChannels() > 1)
            buffer.copyFrom (1, start, buffer, 0, start, count);

        const int got = decodedFrameCount (buffer, start + count);
        const auto least = AnalysisNumerics::truncToInt64 (std::max (reader.sampleRate, 1.0) * shortestShortReadSec);

        if (! allowsShortRead (file) || got < least)
            return StartReadOutcome::failed;

        buffer.setSize (buffer.getNumChannels(), got, true);
        return StartReadOutcome::shortened;
    }
    return StartReadOutcome::whole;
}

void registerSampleFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new StrictFlacAudioFormat(), false);
    formats.registerFormat (new StrictOggVorbisAudioFormat(), false);
   #if JUCE_USE_MP3AUDIOFORMAT
    formats.registerFormat (new juce::MP3AudioFormat(), false);
   #endif
    formats.registerFormat (new OpusAudioFormat(), false);
}
