/*
 * Reads FLAC and Ogg Vorbis through libFLAC and vorbisfile, and reports failure when audio inside
 * the stream's stated length can't be decoded. Each format's createReaderFor goes through
 * openStrictly, which builds a reader, keeps it if its constructor could open the stream, and
 * otherwise settles who owns that stream. The libraries pull bytes through static callbacks onto
 * the JUCE input stream. A read first silences what lies past the end, then copies decoded audio
 * until the request is filled or decoding fails. Both readers carry a decoding position from one
 * read to the next, so reads on one reader must not overlap.
 */
#include "library/StrictCompressedFormats.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Streams with more channels than this don't open.
constexpr unsigned int maxDecodedChannels = 8;

/** The part of a request that lies past the stream's end is silence, as for every reader; the
    rest must be decoded. Returns how many frames remain to decode. */
int silenceBeyondEnd (int* const* dest, int numDestChannels, int offset, juce::int64 start, int numSamples,
                      juce::int64 length)
{
    // With a length of 1000, a request for 300 frames from 900 keeps 100 to decode and clears the
    // other 200. A start past the end clamps to 0 and clears everything. Failing reads pass start
    // 0 and length 0 to blank whatever they couldn't fill.
    const auto inside = (int) std::clamp<juce::int64> (length - start, 0, numSamples);
    for (int ch = 0; ch < numDestChannels; ++ch)
        if (dest[ch] != nullptr)
            std::fill_n (reinterpret_cast<float*> (dest[ch]) + offset + inside, numSamples - inside, 0.0f);
    return inside;
}

/** Copies frames [from, from + count) of interleaved-free channel data into the destination. */
void copyFrames (int* const* dest, int numDestChannels, int offset, const float* const* source, int sourceChannels,
                 int from, int count)
{
    for (int ch = 0; ch < numDestChannels; ++ch)
    {
        // A null entry is a channel the caller doesn't want. Wanted channels that the source lacks
        // are filled with silence below, so no stale data stays in them.
        if (dest[ch] == nullptr)
            continue;
        auto* out = reinterpret_cast<float*> (dest[ch]) + offset;
        if (ch < sourceChannels)
            std::memcpy (out, source[ch] + from, (size_t) count * sizeof (float));
        else
            std::fill_n (out, count, 0.0f);
    }
}

// Keeps the most recently decoded FLAC frame in `block`, with `blockStart` as the stream position
// of its first sample. Small consecutive reads are served from it without decoding again.
class StrictFlacReader : public juce::AudioFormatReader
{
public:
    explicit StrictFlacReader (juce::InputStream* in) : AudioFormatReader (in, "FLAC file")
    {
        // Makes callers treat the int destination pointers as float data, which is what the
        // copying helpers write through them.
        usesFloatingPointData = true;
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return;

        if (FLAC__stream_decoder_init_stream (decoder, readBytes, seekBytes, tellBytes, streamLength, atEnd,
                                              writeFrame, readMetadata, ignoreError, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return;

        // Reading the metadata runs readMetadata, which sets the format fields and hasStreamInfo.
        // Both conditions count: a stream whose metadata parses but has no usable STREAMINFO block
        // stays closed.
        opened = FLAC__stream_decoder_process_until_end_of_metadata (decoder) && hasStreamInfo;
    }

    ~StrictFlacReader() override
    {
        // The decoder goes before the base class destructor deletes the input stream that its
        // callbacks use.
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isOpen() const noexcept { return opened; }
    // The base class deletes `input` when it is destroyed; clearing it leaves the stream to the
    // caller.
    void giveBackStream() noexcept { input = nullptr; }

    bool readSamples (int* const* dest, int numDestChannels, int offset, juce::int64 start, int numSamples) override
    {
        numSamples = silenceBeyondEnd (dest, numDestChannels, offset, start, numSamples, lengthInSamples);

        while (numSamples > 0)
        {
            const auto blockEnd = blockStart + block.getNumSamples();
            // For a block holding 4096..8191, a request for 500 frames from 8000 copies 192 here,
            // then finds start equal to blockEnd, decodes the next frame and copies the other 308.
            // Any other position needs a seek. A new reader has an empty block at 0, so reading
            // from the beginning needs none.
            if (start >= blockStart && start < blockEnd)
            {
                const int from = (int) (start - blockStart);
                const int count = (int) std::min<juce::int64> (numSamples, blockEnd - start);
                copyFrames (dest, numDestChannels, offset, block.getArrayOfReadPointers(), block.getNumChannels(), from, count);
                offset += count;
                start += count;
                numSamples -= count;
            }
            else if (! (start == blockEnd ? decodeNextFrame() : seekTo (start)))
            {
                // Frames already copied stay in place; only the unfilled remainder is silenced
                // before the failure is reported.
                silenceBeyondEnd (dest, numDestChannels, offset, 0, numSamples, 0);
                return false;
            }
        }
        return true;
    }

private:
    // One call to the decoder may finish without delivering audio, so this repeats until
    // writeFrame sets frameWritten. The states from END_OF_STREAM upwards are the end and the
    // error states. A frame delivered just before the loop breaks still counts.
    bool decodeNextFrame()
    {
        frameWritten = false;
        // Each call consumes input; the cap only guards against a decoder that stops advancing.
        for (int attempt = 0; attempt < 64 && ! frameWritten; ++attempt)
            if (! FLAC__stream_decoder_process_single (decoder)
                || FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM)
                break;
        return frameWritten;
    }

    bool seekTo (juce::int64 sample)
    {
        // A successful seek delivers the frame holding the target through writeFrame before it
        // returns, so the flag is cleared first and checked after.
        frameWritten = false;
        if (FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) sample) && frameWritten)
            return true;
        // After a failed seek libFLAC won't decode again until it is flushed or reset.
        FLAC__stream_decoder_flush (decoder);
        return false;
    }

    static StrictFlacReader& self (void* data) { return *static_cast<StrictFlacReader*> (data); }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte* buffer, size_t* bytes, void* data)
    {
        // The cap of 1 << 20 bytes keeps the size within an int; libFLAC accepts fewer bytes than
        // it asked for.
        const auto got = self (data).input->read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = (size_t) std::max (got, 0);
        // An error from the stream, a negative count, is clamped to 0 above and so looks like the
        // end of the stream to the decoder.
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 position, void* data)
    {
        return self (data).input->setPosition ((juce::int64) position) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                       : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* position, void* data)
    {
        *position = (FLAC__uint64) std::max<juce::int64> (self (data).input->getPosition(), 0);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus streamLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        const auto total = self (data).input->getTotalLength();
        // A negative total means the stream doesn't know its length.
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *length = (FLAC__uint64) total;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data) { return self (data).input->isExhausted(); }

    static void readMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& reader = self (data);
        const auto& info = metadata->data.stream_info;
        reader.sampleRate = info.sample_rate;
        reader.numChannels = info.channels;
        reader.bitsPerSample = info.bits_per_sample;
        // The cap keeps the unsigned total within the range of the signed length field.
        reader.lengthInSamples = (juce::int64) std::min<FLAC__uint64> (info.total_samples, (FLAC__uint64) 1 << 40);
        reader.hasStreamInfo = info.channels >= 1 && info.channels <= maxDecodedChannels;
    }

    static FLAC__StreamDecoderWriteStatus writeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                      const FLAC__int32* const buffer[], void* data)
    {
        auto& reader = self (data);
        const auto& header = frame->header;
        // Aborting leaves frameWritten false, so the read in progress fails. The channel count
        // must match what the reader announced at opening, and blockStart below needs a sample
        // number, not a frame number.
        if (header.channels != reader.numChannels || header.bits_per_sample < 1 || header.bits_per_sample > 32
            || header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        const int frames = (int) header.blocksize;
        // Scales full range to -1..1: at 16 bits the factor is 1/32768, so -32768 becomes -1 and
        // 16384 becomes 0.5.
        const auto scale = (float) (1.0 / std::ldexp (1.0, (int) header.bits_per_sample - 1));
        // Old contents are neither kept nor cleared, and the storage is reused when large enough;
        // the loop below overwrites every sample.
        reader.block.setSize ((int) header.channels, frames, false, false, true);
        for (int ch = 0; ch < (int) header.channels; ++ch)
        {
            auto* out = reader.block.getWritePointer (ch);
            for (int i = 0; i < frames; ++i)
                out[i] = (float) buffer[ch][i] * scale;
        }
        reader.blockStart = (juce::int64) header.number.sample_number;
        reader.frameWritten = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // Errors change nothing here: reads judge success by whether a frame arrived and whether it
    // covers the wanted position.
    static void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = nullptr;
    bool hasStreamInfo = false, opened = false, frameWritten = false;
    juce::AudioBuffer<float> block;
    juce::int64 blockStart = 0;
};

/** Whether every page of an Ogg stream belongs to a stream begun on its first pages, walking the
    pages as the Vorbis library finds them. A file that goes on with other streams (chained, or
    spliced from several) is refused: the system's Vorbis library leaks memory opening one whose
    later link is damaged. The stream is left where it was. */
bool holdsOneLink (juce::InputStream& in)
{
    const auto start = in.getPosition();
    ogg_sync_state sync;
    ogg_sync_init (&sync);
    std::vector<long> serials;
    bool startingPages = true, oneLink = true;
    while (oneLink)
    {
        ogg_page page;
        // A positive result is a complete page, zero asks for more data, and a negative one means
        // bytes were skipped while looking for a page, in which case the loop just tries again.
        const auto got = ogg_sync_pageseek (&sync, &page);
        if (got > 0)
        {
            const long serial = ogg_page_serialno (&page);
            const bool known = std::find (serials.begin(), serials.end(), serial) != serials.end();
            // Turns false at the first page that doesn't begin a stream and can't become true
            // again. Opening pages A and B followed by their data pass; a page of an unseen stream
            // C after that makes oneLink false.
            startingPages = startingPages && ogg_page_bos (&page) != 0;
            if (startingPages && ! known)
                serials.push_back (serial);
            oneLink = startingPages || known;
        }
        else if (got == 0)
        {
            constexpr int chunk = 65536;
            const int read = in.read (ogg_sync_buffer (&sync, chunk), chunk);
            // Running out of data ends the walk with oneLink still true, even if no page was
            // found; whether the file is Vorbis at all is left to ov_open_callbacks.
            if (read <= 0)
                break;
            ogg_sync_wrote (&sync, read);
        }
    }
    ogg_sync_clear (&sync);
    // The position is restored before oneLink is looked at, so it happens for refused files too. A
    // failed restore also refuses the file.
    return in.setPosition (start) && oneLink;
}

// `position` is the frame the next ov_read_float call should return, or -1 when that is unknown,
// which forces a seek on the next read.
class StrictVorbisReader : public juce::AudioFormatReader
{
public:
    explicit StrictVorbisReader (juce::InputStream* in) : AudioFormatReader (in, "Ogg-Vorbis file")
    {
        usesFloatingPointData = true;
        bitsPerSample = 32;
        // The null entry is the close callback: the base class owns the stream, so the library
        // must not close it.
        const ov_callbacks callbacks { readBytes, seekBytes, nullptr, tellBytes };
        // The order matters: the page walk must refuse a multi-stream file before the library
        // tries to open it.
        if (! holdsOneLink (*input) || ov_open_callbacks (input, &vorbis, nullptr, 0, callbacks) != 0)
            return;
        // From here ov_clear is due in the destructor, even if the checks below reject the stream.
        // That is why `opened` and `valid` are separate.
        opened = true;

        const auto* info = ov_info (&vorbis, -1);
        if (info == nullptr || info->channels < 1 || (unsigned int) info->channels > maxDecodedChannels)
            return;
        numChannels = (unsigned int) info->channels;
        sampleRate = (double) info->rate;
        // ov_pcm_total reports errors as negative values, which become a length of 0.
        lengthInSamples = std::max<juce::int64> (ov_pcm_total (&vorbis, -1), 0);
        valid = true;
    }

    ~StrictVorbisReader() override
    {
        if (opened)
            ov_clear (&vorbis);
    }

    bool isOpen() const noexcept { return valid; }
    void giveBackStream() noexcept { input = nullptr; }

    bool readSamples (int* const* dest, int numDestChannels, int offset, juce::int64 start, int numSamples) override
    {
        numSamples = silenceBeyondEnd (dest, numDestChannels, offset, start, numSamples, lengthInSamples);
        // A read that continues where the last one ended skips the seek: after frames 0..511, a
        // start of 512 goes straight to decoding.
        if (numSamples > 0 && start != position)
        {
            position = -1;
            if (ov_pcm_seek (&vorbis, start) != 0)
                return failRest (dest, numDestChannels, offset, numSamples);
            position = start;
        }

        for (int holes = 0; numSamples > 0;)
        {
            float** pcm = nullptr;
            int link = 0;
            const auto got = ov_read_float (&vorbis, &pcm, numSamples, &link);
            // A hole is an interruption in the data, after which decoding can go on. Up to 63 are
            // passed over in one call; the 64th falls through and fails the read as a negative
            // result.
            if (got == OV_HOLE && ++holes < 64)
                continue;
            const auto* info = ov_info (&vorbis, link);
            // Zero means the library reached its end. As the request was already cut to the stated
            // length, that counts as a failure, not as silence.
            if (got <= 0 || info == nullptr)
                return failRest (dest, numDestChannels, offset, numSamples);

            const int count = std::min ((int) got, numSamples);
            // Uses the channel count of the link just decoded, as `pcm` holds that many pointers.
            copyFrames (dest, numDestChannels, offset, pcm, info->channels, 0, count);
            offset += count;
            numSamples -= count;
            position += count;
        }
        return true;
    }

private:
    bool failRest (int* const* dest, int numDestChannels, int offset, int numSamples)
    {
        // After a failure the decoder's place can't be relied on, so the next read has to seek.
        position = -1;
        silenceBeyondEnd (dest, numDestChannels, offset, 0, numSamples, 0);
        return false;
    }

    static juce::InputStream& stream (void* data) { return *static_cast<juce::InputStream*> (data); }

    static size_t readBytes (void* buffer, size_t size, size_t count, void* data)
    {
        if (size == 0)
            return 0;
        const auto bytes = std::min<size_t> (size * count, 1 << 20);
        // Follows fread: the result counts whole items, not bytes, and a stream error becomes 0.
        // The check above keeps the division from meeting a zero size.
        return (size_t) std::max (stream (data).read (buffer, (int) bytes), 0) / size;
    }

    static int seekBytes (void* data, ogg_int64_t offset, int whence)
    {
        // Follows fseek: offsets from the current place or the end are turned into absolute ones,
        // and SEEK_SET is used as it comes.
        auto& in = stream (data);
        if (whence == SEEK_CUR)
            offset += in.getPosition();
        else if (whence == SEEK_END)
            offset += in.getTotalLength();
        return in.setPosition (offset) ? 0 : -1;
    }

    static long tellBytes (void* data) { return (long) stream (data).getPosition(); }

    OggVorbis_File vorbis {};
    bool opened = false, valid = false;
    juce::int64 position = 0;
};

template <typename Reader>
juce::AudioFormatReader* openStrictly (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    if (in == nullptr)
        return nullptr;

    auto reader = std::make_unique<Reader> (in);
    // On success the caller takes over the reader and, through it, the stream. On failure the
    // reader is destroyed on return and deletes the stream with it, unless giveBackStream was
    // called first.
    if (reader->isOpen())
        return reader.release();

    // The reader owns the stream from construction; hand it back when the caller keeps it.
    if (! deleteStreamIfOpeningFails)
        reader->giveBackStream();
    return nullptr;
}
} // namespace

juce::AudioFormatReader* StrictFlacAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    return openStrictly<StrictFlacReader> (in, deleteStreamIfOpeningFails);
}

juce::AudioFormatReader* StrictOggVorbisAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    return openStrictly<StrictVorbisReader> (in, deleteStreamIfOpeningFails);
}
