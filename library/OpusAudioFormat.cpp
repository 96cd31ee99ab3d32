/*
 * Decodes Opus through libopusfile for JUCE's reader interface. Opening wraps a JUCE input stream
 * in three callbacks, lets the library parse it and hands both to a reader, which then copies
 * decoded float frames into the caller's buffers, block by block. The reader remembers the
 * decoder's place, so consecutive reads run on without a seek.
 */
#include "library/OpusAudioFormat.h"

#include <opusfile.h>

namespace
{
const char* const opusFormatName = "Opus file";

int readStream (void* stream, unsigned char* ptr, int bytes)
{
    return static_cast<juce::InputStream*> (stream)->read (ptr, bytes);
}

int seekStream (void* stream, opus_int64 offset, int whence)
{
    auto* in = static_cast<juce::InputStream*> (stream);
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += in->getPosition();
    else if (whence == SEEK_END)
    {
        const auto total = in->getTotalLength();
        // A stream of unknown length has no end to count from, so the seek fails.
        if (total < 0)
            return -1;
        target += total;
    }
    // Offset -10 from the end of a 1000-byte stream gives 990; a target below zero fails before
    // the stream is moved.
    return target >= 0 && in->setPosition (target) ? 0 : -1;
}

opus_int64 tellStream (void* stream)
{
    return static_cast<juce::InputStream*> (stream)->getPosition();
}

class OpusReader : public juce::AudioFormatReader
{
public:
    OpusReader (juce::InputStream* in, OggOpusFile* file)
        : AudioFormatReader (in, opusFormatName), opus (file)
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) juce::jmax (1, op_channel_count (opus, -1));
        // Link -1 asks for the length of the whole chain. A stream that cannot seek gives a
        // negative error code, which becomes length 0.
        const auto total = op_pcm_total (opus, -1);
        lengthInSamples = total > 0 ? total : 0;
    }

    // The decoder reads through the stream, so it must go first; the base destructor deletes the
    // stream afterwards.
    ~OpusReader() override { op_free (opus); }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (startSampleInFile != position && op_pcm_seek (opus, startSampleInFile) != 0)
            return false;
        position = startSampleInFile;

        float interleaved[maxFramesPerRead * maxChannels];
        while (numSamples > 0)
        {
            // A chained stream may change its channel count from one link to the next.
            const int linkChannels = op_channel_count (opus, -1);
            if (linkChannels < 1 || linkChannels > maxChannels)
                return false;
            const int want = juce::jmin (numSamples, maxFramesPerRead);
            int got = op_read_float (opus, interleaved, want * linkChannels, nullptr);
            // A hole is a gap in the packets, not the end: no frames came out, so the loop asks
            // again.
            if (got == OP_HOLE)
                continue;
            if (got <= 0)
                return false;
            got = juce::jmin (got, want);

            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destSamples[ch] == nullptr)
                    continue;
                // JUCE passes int pointers for float data too; usesFloatingPointData tells it that
                // floats are stored there.
                auto* dest = reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer;
                for (int i = 0; i < got; ++i)
                    dest[i] = ch < linkChannels ? interleaved[i * linkChannels + ch] : 0.0f;
            }
            startOffsetInDestBuffer += got;
            numSamples -= got;
            position += got;
        }
        return true;
    }

    static constexpr int maxChannels = 8;

private:
    static constexpr int maxFramesPerRead = 960;

    OggOpusFile* opus;
    juce::int64 position = 0;
};
} // namespace

OpusAudioFormat::OpusAudioFormat() : AudioFormat (opusFormatName, ".opus .ogg") {}

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    if (in == nullptr)
        return nullptr;

    // Without a close callback op_free leaves the stream alone: on success the reader owns it, on
    // failure the flag below decides.
    const OpusFileCallbacks callbacks { readStream, seekStream, tellStream, nullptr };
    int error = 0;
    if (auto* file = op_open_callbacks (in, &callbacks, nullptr, 0, &error))
    {
        if (op_channel_count (file, -1) <= OpusReader::maxChannels)
            return new OpusReader (in, file);
        op_free (file);
    }

    if (deleteStreamIfOpeningFails)
        delete in;
    return nullptr;
}
