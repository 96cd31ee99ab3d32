/*
 * Checks that audio files open by extension or, failing that, by content, and that unusable ones
 * are refused without hanging. The tests write real files, through the fixtures or byte by byte,
 * and open them with createAudioReader or with openForDecoding, whose refusal must be none before
 * its reader is used. Files cut short go on to readFromStart, which decodes into a buffer sized
 * from the reader's length. A sine of known level and pitch tells decoded sound from silence. Each
 * test registers the formats before it opens a file.
 */
#include "library/AudioFileOpening.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace
{
// The tests in this file never remove this folder, so its contents outlast a run and a test has to
// cope with leftovers, as the FIFO case does by deleting first.
juce::File testFolder()
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillmoth-opening-tests");
    f.createDirectory();
    return f;
}

juce::AudioBuffer<float> sine (int channels, int frames, double hz, double rate)
{
    // Each channel gets the same wave with a peak of 0.5, so its RMS is 0.5 / sqrt (2), about
    // 0.354. The level limits in the tests below rest on that figure and have to move with the
    // amplitude.
    juce::AudioBuffer<float> b (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            b.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

/** A 100-byte WAV whose header claims an absurd rate and a 4 GB data chunk. */
void writeLyingWav (const juce::File& file)
{
    juce::MemoryOutputStream m;
    // The RIFF size of 92 is the 100 bytes of the file less the eight taken by the tag and the
    // size itself, so this field is still truthful.
    m.write ("RIFF", 4); m.writeInt (92); m.write ("WAVE", 4);
    m.write ("fmt ", 4); m.writeInt (16);
    m.writeShort (1); m.writeShort (2); m.writeInt (2000000000); m.writeInt (0); m.writeShort (4); m.writeShort (16);
    // The claimed size is 4294967280 bytes, but only 56 follow: the chunks so far take 12 + 24 + 8
    // = 44 bytes and the loop below pads to 100.
    m.write ("data", 4); m.writeInt ((int) 0xfffffff0u);
    while (m.getDataSize() < 100)
        m.writeByte (0);
    file.replaceWithData (m.getData(), m.getDataSize());
}

int zeroCrossings (const juce::AudioBuffer<float>& b, int start, int end)
{
    int n = 0;
    // Zero counts as positive, so a wave that lands on 0.0 is counted once: -0.1, 0.0, 0.1 gives
    // one crossing. Only channel 0 is examined, and end is exclusive.
    for (int i = start + 1; i < end; ++i)
        n += (b.getSample (0, i - 1) < 0.0f) != (b.getSample (0, i) < 0.0f);
    return n;
}
} // namespace

TEST (AudioFileOpening, opensByExtensionOrByContent)
{
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);
    const auto audio = sine (2, 4410, 441.0, 44100.0);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    struct Case { const char* name; juce::AudioFormat* format; const char* expected; };
    // The expected text is the name of the JUCE format that took the file, so it shows which
    // decoder was picked for each spelling of the extension.
    for (const auto& c : { Case { "plain.wav", &wav, "WAV file" }, Case { "odd.wave", &wav, "WAV file" },
                           Case { "apple.aifc", &aiff, "AIFF file" }, Case { "upper.WAV", &wav, "WAV file" } })
    {
        const auto file = testFolder().getChildFile (c.name);
        ASSERT_TRUE (fixtures::writeAudio (*c.format, file, audio, 44100.0, 16)) << c.name;
        const auto reader = createAudioReader (formats, file);
        // This has to be an ASSERT, because the lines after it dereference the reader.
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->getFormatName(), c.expected) << c.name;
        EXPECT_EQ (reader->lengthInSamples, 4410) << c.name;
        EXPECT_TRUE (hasPlausibleHeader (*reader)) << c.name;
    }
}

TEST (AudioFileOpening, opusStreamsDecodeInOpusAndOggFiles)
{
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);
    const auto audio = sine (2, 48000, 440.0, 48000.0);

    for (const char* name : { "tone.opus", "tone-in-ogg.ogg" })
    {
        // Both names get the same Opus stream, so the .ogg extension must not settle the matter in
        // favour of Vorbis; the format name below proves it.
        const auto file = testFolder().getChildFile (name);
        ASSERT_TRUE (fixtures::writeOpus (file, audio)) << name;
        const auto reader = createAudioReader (formats, file);
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->getFormatName(), "Opus file");
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_NEAR ((double) reader->lengthInSamples, 48000.0, 10.0);

        juce::AudioBuffer<float> decoded (2, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true));
        // 440 Hz over the middle half second crosses zero about 440 times.
        EXPECT_NEAR (zeroCrossings (decoded, 12000, 36000), 440, 4);
        // The last argument is a count here, not an end, so this covers the same frames 12000 to
        // 36000 as the crossings above. It measures channel 1 because zeroCrossings only sees
        // channel 0.
        EXPECT_NEAR (decoded.getRMSLevel (1, 12000, 24000), 0.5f / std::sqrt (2.0f), 0.05f);
    }
}

TEST (AudioFileOpening, hostileFilesFailFast)
{
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);

    const auto lying = testFolder().getChildFile ("lying.wav");
    writeLyingWav (lying);
    EXPECT_EQ (createAudioReader (formats, lying), nullptr) << "a rate of 2 GHz is refused before anything is read";

    const auto fifo = testFolder().getChildFile ("pipe.wav");
    // mkfifo fails when the path already exists, and a run that was stopped early leaves its pipe
    // behind.
    fifo.deleteFile();
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (createAudioReader (formats, fifo), nullptr) << "opening a FIFO would block the caller";
    fifo.deleteFile();

    const auto folder = testFolder().getChildFile ("folder.wav");
    folder.createDirectory();
    EXPECT_EQ (createAudioReader (formats, folder), nullptr);

    const auto empty = testFolder().getChildFile ("empty.flac");
    empty.replaceWithText ({});
    EXPECT_EQ (createAudioReader (formats, empty), nullptr);

    const auto garbage = testFolder().getChildFile ("garbage.ogg");
    // This makes 500 bytes of text, so the file is refused for its content and not for being
    // empty.
    garbage.replaceWithText (juce::String::repeatedString ("not audio ", 50));
    EXPECT_EQ (createAudioReader (formats, garbage), nullptr);

    EXPECT_EQ (createAudioReader (formats, testFolder().getChildFile ("missing.wav")), nullptr);
}

TEST (AudioFileOpening, aFileTheClaimingFormatCannotOpenIsOpenedByItsContent)
{
    const fixtures::TempFolder folder ("quillmoth-mislabelled");
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);
    const auto audio = sine (1, 4410, 441.0, 44100.0);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case { const char* name; juce::AudioFormat* format; const char* expected; };
    // Each extension names a format other than the one written, so the decoder that claims the
    // file by name fails and the content has to decide.
    for (const auto& c : { Case { "aiff-inside.wav", &aiff, "AIFF file" }, Case { "wav-inside.aiff", &wav, "WAV file" },
                           Case { "flac-inside.wav", &flac, "FLAC file" } })
    {
        const auto file = folder.file (c.name);
        ASSERT_TRUE (fixtures::writeAudio (*c.format, file, audio, 44100.0, 16)) << c.name;
        const auto opened = openForDecoding (formats, file);
        ASSERT_EQ (opened.refusal, DecodeRefusal::none) << c.name;
        EXPECT_EQ (opened.reader->getFormatName(), c.expected) << c.name;
        EXPECT_EQ (opened.reader->lengthInSamples, 4410) << c.name;
    }
}

TEST (AudioFileOpening, compressedDecodersThatStopEarlyNeverPadWithSilence)
{
    const fixtures::TempFolder folder ("quillmoth-early-stop");
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);
    constexpr int frames = 10 * 48000;   // long enough for several Ogg pages
    const auto audio = sine (1, frames, 441.0, 48000.0);

    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat vorbis;
    const auto write = [&] (const juce::File& file)
    {
        if (file.hasFileExtension ("opus"))
            return fixtures::writeOpus (file, audio);
        // The cast gives both branches of the conditional the common type AudioFormat&, which two
        // unrelated format classes would not have.
        return fixtures::writeAudio (file.hasFileExtension ("flac") ? static_cast<juce::AudioFormat&> (flac) : vorbis,
                                     file, audio, 48000.0, 16);
    };

    // keep: the share of the audio bytes left; 0 leaves the header alone.
    struct Case { const char* name; double keep; };
    for (const auto& c : { Case { "half.flac", 0.5 }, Case { "header-only.flac", 0.0 }, Case { "half.ogg", 0.5 },
                           Case { "header-only.ogg", 0.0 }, Case { "half.opus", 0.5 } })
    {
        const auto file = folder.file (c.name);
        ASSERT_TRUE (write (file)) << c.name;
        // FLAC is cut relative to the measured start of its audio, the Ogg files relative to a
        // flat 200 bytes. An Ogg file of 100200 bytes with keep 0.5 ends up with 200 + 50000 =
        // 50200 bytes.
        const auto audioStart = file.hasFileExtension ("flac") ? fixtures::flacAudioOffset (file) : (size_t) 200;
        fixtures::truncateFile (file, audioStart + (size_t) (c.keep * (double) ((size_t) file.getSize() - audioStart)));

        const auto opened = openForDecoding (formats, file);
        // A file with only its header left may be refused here or fail later in readFromStart;
        // both are accepted. One that kept half its audio has to open.
        if (opened.refusal != DecodeRefusal::none)
        {
            EXPECT_EQ (c.keep, 0.0) << c.name << ": only a file with no audio left may fail to open";
            continue;
        }

        // The reader can still report the length from an intact header, so this buffer may start
        // out longer than the audio that is left. The checks below read its size again after
        // decoding.
        juce::AudioBuffer<float> decoded (1, (int) opened.reader->lengthInSamples);
        const auto outcome = readFromStart (*opened.reader, file, decoded);
        if (c.keep == 0.0)
        {
            EXPECT_EQ (outcome, StartReadOutcome::failed) << c.name;
            continue;
        }

        ASSERT_NE (outcome, StartReadOutcome::failed) << c.name;
        // Ogg keeps whole pages only, so the decoded share is coarser than the bytes kept.
        EXPECT_GT (decoded.getNumSamples(), frames / 5) << c.name;
        // Of 480000 frames about half should remain, and the two limits are 96000 and 384000. A
        // buffer left at its full length would fail here.
        EXPECT_LT (decoded.getNumSamples(), frames * 4 / 5) << c.name << ": the missing part is not padded";
        // The last 2400 frames are 50 ms. Their RMS would be near 0 if silence had been added,
        // against about 0.354 for the sine.
        EXPECT_GT (decoded.getRMSLevel (0, decoded.getNumSamples() - 2400, 2400), 0.2f) << c.name << ": decoded to its end";
    }
}

TEST (AudioFileOpening, aCutMonoFileReadIntoTwoChannelsFillsBothToItsEnd)
{
    const fixtures::TempFolder folder ("quillmoth-cut-mono");
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);
    constexpr int frames = 10 * 48000;
    juce::FlacAudioFormat flac;
    const auto file = folder.file ("Perc Loop 124.flac");
    ASSERT_TRUE (fixtures::writeAudio (flac, file, sine (1, frames, 441.0, 48000.0), 48000.0, 16));
    const auto audioStart = fixtures::flacAudioOffset (file);
    fixtures::truncateFile (file, audioStart + ((size_t) file.getSize() - audioStart) / 2);

    const auto opened = openForDecoding (formats, file);
    ASSERT_EQ (opened.refusal, DecodeRefusal::none);
    // Two channels are asked of a mono file, so the one decoded channel has to be copied to the
    // second, including the stretch just before the decoder stops.
    juce::AudioBuffer<float> decoded (2, (int) opened.reader->lengthInSamples);
    ASSERT_EQ (readFromStart (*opened.reader, file, decoded), StartReadOutcome::shortened);

    const int n = decoded.getNumSamples();
    ASSERT_GT (n, frames / 4);
    EXPECT_GT (decoded.getRMSLevel (1, n - 2400, 2400), 0.2f) << "the second channel is silent where the decoder stopped";
    // An ASSERT ends the test at the first frame that differs, where an EXPECT could report more
    // than a hundred thousand.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (decoded.getSample (0, i), decoded.getSample (1, i)) << "frame " << i;
}
