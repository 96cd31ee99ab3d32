/*
 * Follows files from disk through loadPreparedSample and checks the three things a load leaves
 * behind: the sample or null, the log line and the cache entry. The tests cover refused and
 * damaged files, the length limit, partly decoded files, the supported formats, cleaning of sample
 * values, cache keys and eviction, and parallel loads. Most load on lane 3; other lanes appear
 * where the lane's role matters. Expected log lines are compared word for word, so changing a
 * message in the loader means changing it here too.
 */
#include "SampleLoadingFixture.h"
#include "library/AudioFileOpening.h"
#include "library/OnsetDetection.h"
#include "engine/MemoryBudget.h"
#include "library/SamplePreparation.h"

#include "support/AudioFixtures.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TEST (ProcessorSampleAnalysis, analysesLibraryFilesWithItsOwnFormats)
{
    const fixtures::TempFolder folder ("quillmoth-processor-analysis");
    // The file name says nothing about the instrument, so the kick result has to come from the
    // audio.
    const auto kick = folder.file ("Sample 01.wav");
    ASSERT_TRUE (fixtures::writeWav (kick, fixtures::kick (44100.0), 44100.0));

    VantrelAudioProcessor processor;
    EXPECT_EQ (processor.analyseLibraryFile (kick, false), Category::kick);
    EXPECT_EQ (processor.analyseLibraryFile (folder.file ("missing.wav"), false), Category::none);
}

TEST_F (SampleLoading, hostileFilesFailWithTheirLineAndNoCrash)
{
    // This intact file is loaded only at the end, to show that the run of failures leaves the
    // loader working.
    const auto good = wav ("Good.wav", fixtures::kick (rate));

    const auto shortHeader = folder.file ("Short header.wav");
    // Twenty bytes hold the RIFF header and one chunk heading but no sample format, so no reader
    // can open the file.
    fixtures::truncateFile (wav ("Short header source.wav", fixtures::kick (rate)), 20);
    folder.file ("Short header source.wav").moveFileTo (shortHeader);

    const auto absurdRate = folder.file ("Absurd rate.wav");
    // The rate of two billion is what sets this file apart from the next one, which makes the same
    // size claim at 44100. This one is refused when opened, the next one by its length.
    fixtures::writeWavHeader (absurdRate, 2000000000u, 2, 0xfffffff0u, 56);

    const auto absurdLength = folder.file ("Absurd length.wav");
    fixtures::writeWavHeader (absurdLength, 44100u, 2, 0xfffffff0u, 56);   // 4 GB claimed in 100 bytes

    const auto zeroFrames = folder.file ("Zero frames.wav");
    // The header is well formed but announces no data, so a reader opens and the length check
    // refuses the file.
    fixtures::writeWavHeader (zeroFrames, 44100u, 1, 0, 0);

    const auto truncated = wav ("Truncated.wav", fixtures::kick (rate, 1.0));
    // The header still claims the full second while half the bytes are gone. WAV gets no allowance
    // for stopping early, so this is a decode error.
    fixtures::truncateFile (truncated, (size_t) truncated.getSize() / 2);

    const auto lyingSize = folder.file ("Lying size.wav");
    fixtures::writeWavHeader (lyingSize, 44100u, 2, 40000000u, 1000);       // 40 MB claimed in 1 kB

    const auto hugeCue = wav ("Huge cue.wav", fixtures::kick (rate));
    ASSERT_TRUE (fixtures::insertHugeCueChunk (hugeCue));

    const auto text = folder.file ("Text.wav");
    text.replaceWithText ("not audio, just a few words that are long enough to be read as a header");

    const auto directory = folder.file ("Directory.wav");
    directory.createDirectory();

    const auto fifo = folder.file ("Fifo.wav");
    // Opening a FIFO for reading normally blocks until something opens it for writing. A loader
    // that simply opened the path would hang this test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::String noReader = "LOAD FAIL (no reader for this file): ";
    const juce::String decodeError = "LOAD FAIL (decode error, format WAV file): ";
    struct Case { juce::File file; juce::String line; };
    // The expected line shows how far each file gets: no reader at all, a reader whose length is
    // out of range, or a plausible length whose data runs out. The absurd length follows from its
    // header: 4294967280 bytes at 4 bytes per stereo 16-bit frame make 1073741820 frames.
    const Case cases[] = {
        { shortHeader, noReader + shortHeader.getFullPathName() },
        { absurdRate, noReader + absurdRate.getFullPathName() },
        { absurdLength, "LOAD FAIL (length 1073741820 frames, format WAV file): " + absurdLength.getFullPathName() },
        { zeroFrames, "LOAD FAIL (length 0 frames, format WAV file): " + zeroFrames.getFullPathName() },
        { truncated, decodeError + truncated.getFullPathName() },
        { lyingSize, decodeError + lyingSize.getFullPathName() },
        { hugeCue, noReader + hugeCue.getFullPathName() },
        { text, noReader + text.getFullPathName() },
        { directory, noReader + directory.getFullPathName() },
        { fifo, noReader + fifo.getFullPathName() },
        { folder.file ("Missing.wav"), noReader + folder.file ("Missing.wav").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (processor.loadPreparedSample (3, c.file), nullptr) << c.file.getFileName();
        EXPECT_TRUE (logHas (c.line)) << c.line;
    }
    EXPECT_EQ (processor.cacheSize(), 0u) << "nothing is cached after a failure";
    // A non-null result here also rules out that the failures above came from the lane or the
    // processor rather than from the files.
    EXPECT_NE (processor.loadPreparedSample (3, good), nullptr);
}

TEST_F (SampleLoading, badLanesAndShutDownGiveNothingAndLogNothing)
{
    const auto file = wav ("Quiet refusal.wav", fixtures::kick (rate));
    EXPECT_EQ (processor.loadPreparedSample (9, file), nullptr);
    EXPECT_EQ (processor.loadPreparedSample (-1, file), nullptr);
    // The abort comes last because it applies to the whole library: the lane and file used next
    // are both valid, and the load still gives nothing.
    processor.sampleLibrary.requestAbort();
    EXPECT_EQ (processor.loadPreparedSample (0, file), nullptr);
    // One search covers all three refusals, since they share the file name.
    EXPECT_FALSE (logMentions ("Quiet refusal.wav"));
}

TEST_F (SampleLoading, lengthLimitIsTenMinutesAtFortyFourPointOneKilohertz)
{
    // Sparse files of 16-bit silence: exactly the limit, and one frame more.
    auto sparseWav = [this] (const juce::String& name, juce::uint32 frames)
    {
        const auto file = folder.file (name);
        fixtures::writeWavHeader (file, 44100u, 1, frames * 2u, 0);
        // Here truncate makes the file longer: the header is 44 bytes and each frame takes 2, so
        // the limit file becomes 52920044 bytes. The added part reads as zeros and needs little or
        // no disk space.
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + (juce::int64) frames * 2)), 0);
        return file;
    };
    // Ten minutes are 600 * 44100 = 26460000 frames. The limit itself is still accepted; one frame
    // more is refused before any sample comes back.
    const auto atLimit = sparseWav ("Ten minutes.wav", 26460000u);
    const auto overLimit = sparseWav ("Ten minutes and one.wav", 26460001u);

    const auto sample = processor.loadPreparedSample (3, atLimit);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->buffer->getNumSamples(), 26460000);
    EXPECT_FALSE (sample->isLoop);

    EXPECT_EQ (processor.loadPreparedSample (3, overLimit), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (length 26460001 frames, format WAV file): " + overLimit.getFullPathName()));
}

TEST_F (SampleLoading, compressedFilesMayStopEarlyIfFiftyMillisecondsDecoded)
{
    // The format manager takes ownership of the format, so it is not deleted here. It has to be
    // registered before the first load, or the scripted files would find no reader.
    processor.audioFormats.registerFormat (new ScriptedFormat(), false);

    const auto accepted = folder.file ("Broken download.m4a");
    ScriptedFormat::write (accepted, 44100, 22050, "fail");
    const auto tooLittle = folder.file ("Barely anything.m4a");
    ScriptedFormat::write (tooLittle, 44100, 2204, "fail");   // 50 ms is 2205 frames
    const auto uncompressed = folder.file ("Broken.xyz");
    // Same script as the accepted file with a different extension, so only the extension can
    // explain why this one is refused.
    ScriptedFormat::write (uncompressed, 44100, 22050, "fail");
    const auto throwing = folder.file ("Throws.m4a");
    // All 44100 frames are declared good, so the exception is the only possible cause of this
    // failure.
    ScriptedFormat::write (throwing, 44100, 44100, "throw");

    const auto sample = processor.loadPreparedSample (3, accepted);
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (logHas ("LOAD short read accepted (22050 of 44100 frames): Broken download.m4a"));
    const auto& b = *sample->buffer;
    // The buffer is cut to the frames that decoded instead of being padded to the claimed 44100.
    ASSERT_EQ (b.getNumSamples(), 22050);
    // Prepared audio is scaled to a peak of -0.3 dB, about 0.966. The pattern's peak is 0.5, so
    // frame 0 lands on that value, and frame 1 keeps its ratio of -0.25 / 0.5 = -0.5.
    EXPECT_NEAR (b.getSample (0, 0), std::pow (10.0f, -0.3f / 20.0f), 1e-5) << "fixed-point data converted";
    EXPECT_NEAR (b.getSample (0, 1) / b.getSample (0, 0), -0.5f, 1e-5);

    EXPECT_EQ (processor.loadPreparedSample (3, tooLittle), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (decode error, format Scripted file): " + tooLittle.getFullPathName()));
    EXPECT_EQ (processor.loadPreparedSample (3, uncompressed), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (decode error, format Scripted file): " + uncompressed.getFullPathName()));

    EXPECT_EQ (processor.loadPreparedSample (3, throwing), nullptr);
    // An exception from a decoder must not leave the loader: it becomes a null result, with its
    // text in the log line.
    EXPECT_TRUE (logHas ("LOAD FAIL (error: scripted decoder failure): " + throwing.getFullPathName()));
}

TEST_F (SampleLoading, damagedFlacIsShortenedOrRefusedAndMislabelledFilesLoad)
{
    juce::FlacAudioFormat flac;
    const auto kick = fixtures::bufferOf (fixtures::kick (rate, 1.0));
    const auto write = [&] (juce::AudioFormat& format, const char* name)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (fixtures::writeAudio (format, file, kick, rate, 16)) << name;
        return file;
    };

    const auto truncated = write (flac, "Kick truncated.flac");
    const auto audioStart = fixtures::flacAudioOffset (truncated);
    // Keeps everything before the audio and half of the audio itself, so the file still opens and
    // claims 44100 frames.
    fixtures::truncateFile (truncated, audioStart + (size_t) (truncated.getSize() - (juce::int64) audioStart) / 2);
    const auto sample = processor.loadPreparedSample (3, truncated);
    ASSERT_NE (sample, nullptr);
    // The cut may fall inside a FLAC frame, so the exact count is not fixed. It must lie above the
    // 50 ms minimum of 2205 frames and below the full length, and the log must name the same
    // number.
    const int got = sample->buffer->getNumSamples();
    EXPECT_GT (got, 2205);
    EXPECT_LT (got, 44100);
    EXPECT_TRUE (logHas ("LOAD short read accepted (" + juce::String (got) + " of 44100 frames): Kick truncated.flac"));

    const auto headerOnly = write (flac, "Kick header only.flac");
    // With the audio removed the file still opens but decodes nothing, which is below the 50 ms
    // minimum, so it is refused even though FLAC may stop early.
    fixtures::truncateFile (headerOnly, fixtures::flacAudioOffset (headerOnly));
    EXPECT_EQ (processor.loadPreparedSample (3, headerOnly), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (decode error, format FLAC file): " + headerOnly.getFullPathName()));

    juce::AiffAudioFormat aiff;
    // This local hides the fixture's wav() helper for the rest of the test.
    juce::WavAudioFormat wav;
    // Each file's content differs from what its extension says, so all three load only if the
    // content decides which reader is used.
    for (const auto& mislabelled : { write (aiff, "Kick aiff.wav"), write (wav, "Kick wav.aiff"), write (flac, "Kick flac.wav") })
    {
        const auto loaded = processor.loadPreparedSample (3, mislabelled);
        ASSERT_NE (loaded, nullptr) << mislabelled.getFileName();
        EXPECT_EQ (loaded->buffer->getNumSamples(), 44100) << mislabelled.getFileName();
    }
}

TEST_F (SampleLoading, everyCommonFormatAndShapeLoads)
{
    struct Case { const char* name; int channels; int bits; double sampleRate; };
    const Case cases[] = {
        { "eight bit.wav", 1, 8, 22050.0 },
        { "float.wav", 2, 32, 48000.0 },
        { "high rate.wav", 2, 24, 192000.0 },
        { "quad.wav", 4, 16, 44100.0 },
        { "aiff.aiff", 2, 16, 44100.0 },
        { "flac.flac", 2, 16, 44100.0 },
        { "vorbis.ogg", 2, 16, 44100.0 },
        { "content.wave", 1, 16, 44100.0 },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        // Every file lasts half a second at its own rate: 11025 frames at 22050 Hz, 96000 at 192
        // kHz.
        juce::AudioBuffer<float> audio (c.channels, (int) (0.5 * c.sampleRate));
        const auto tone = fixtures::tone (c.sampleRate, 0.5, 440.0, 0.4f);
        // The first channel is the loudest and the others run at half level, so the peak checked
        // below comes from channel 0.
        for (int ch = 0; ch < c.channels; ++ch)
            audio.copyFrom (ch, 0, tone.data(), audio.getNumSamples(), ch == 0 ? 1.0f : 0.5f);

        std::unique_ptr<juce::AudioFormat> format;
        if (file.hasFileExtension ("aiff")) format = std::make_unique<juce::AiffAudioFormat>();
        else if (file.hasFileExtension ("flac")) format = std::make_unique<juce::FlacAudioFormat>();
        else if (file.hasFileExtension ("ogg")) format = std::make_unique<juce::OggVorbisAudioFormat>();
        else format = std::make_unique<juce::WavAudioFormat>();

        {
            // The inner scope destroys the writer before the load, which completes the header and
            // flushes the file. The last argument is an index into the format's quality options,
            // used here for Vorbis.
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
                new juce::FileOutputStream (file), c.sampleRate, (unsigned) c.channels, c.bits, {},
                file.hasFileExtension ("ogg") ? 5 : 0));
            ASSERT_NE (writer, nullptr) << c.name;
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())) << c.name;
        }

        const auto sample = processor.loadPreparedSample (3, file);
        ASSERT_NE (sample, nullptr) << c.name;
        // The sample keeps the rate of its file; preparing it does not resample.
        EXPECT_EQ (sample->sampleRate, c.sampleRate) << c.name;
        // Files with more than two channels are reduced to two, so the four-channel file gives a
        // stereo buffer.
        EXPECT_EQ (sample->buffer->getNumChannels(), std::min (c.channels, 2)) << c.name;
        EXPECT_NEAR (sample->buffer->getMagnitude (0, sample->buffer->getNumSamples()), std::pow (10.0f, -0.3f / 20.0f), 1e-4)
            << c.name;
        EXPECT_EQ (sample->fileName, c.name);
        EXPECT_EQ (sample->file, file);
    }
}

TEST_F (SampleLoading, nonFiniteSamplesAreSilenced)
{
    // The kick starts after 0.1 s, or 4410 frames. The bad values at 10 and 2000 therefore sit in
    // the silence, and the one at 5000 sits inside the sound.
    auto audio = fixtures::afterSilence (rate, 0.1, fixtures::kick (rate));
    audio[10] = std::numeric_limits<float>::quiet_NaN();
    audio[2000] = std::numeric_limits<float>::infinity();
    audio[5000] = -std::numeric_limits<float>::infinity();
    // The file is written with 32 bits because integer samples could not carry NaN or infinity.
    const auto sample = processor.loadPreparedSample (5, wav ("Broken floats.wav", audio, 32));
    ASSERT_NE (sample, nullptr);
    const auto& b = *sample->buffer;
    for (int i = 0; i < b.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (b.getSample (0, i))) << i;
    // The peak has to be measured after the bad values are gone: an infinite peak would scale
    // everything else to zero.
    EXPECT_NEAR (b.getMagnitude (0, b.getNumSamples()), std::pow (10.0f, -0.3f / 20.0f), 1e-4);
}

TEST_F (SampleLoading, cacheKeysSeparateCategoryOpenHatAndTempo)
{
    const auto file = wav ("Kick 01.wav", fixtures::kick (rate));
    const auto path = file.getFullPathName();

    processor.hostBpm = 40.0;
    // The key holds a tempo limited to at least 60, so 40 and 60 BPM give the same key. The next
    // load must return the very same object, not an equal copy.
    const auto first = processor.loadPreparedSample (0, file);
    processor.hostBpm = 60.0;
    EXPECT_EQ (processor.loadPreparedSample (0, file), first) << "40 and 60 BPM share a key";
    processor.loadPreparedSample (1, file);
    processor.loadPreparedSample (2, file);
    // Same lane and same file as the load before, but this role turns the key's prefix from "2"
    // into "2o", so the file is prepared a second time.
    processor.setLaneRole (2, 2, 11);
    processor.loadPreparedSample (2, file);
    // With category -1 the key falls back on the lane's own number, 4. The tempo is rounded to a
    // whole number, so 123.6 becomes 124.
    processor.setLaneRole (4, -1, 0);
    processor.hostBpm = 123.6;
    processor.loadPreparedSample (4, file);

    juce::StringArray expected;
    for (auto prefix : { "0|60|", "1|60|", "2|60|", "2o|60|", "4|124|" })
        expected.add (prefix + path);
    // The comparison includes the order, which is that of the first loads. The repeated load at 60
    // BPM adds no entry, so six loads leave five keys.
    EXPECT_EQ (processor.cacheKeys(), expected);
}

TEST_F (SampleLoading, cacheEvictsTheOldestOfFortyEightKeysEvenAfterAHit)
{
    const auto file = wav ("Perc 01.wav", fixtures::kick (rate, 0.1));
    const auto keyAt = [&file] (int bpm) { return sampleCacheKey (3, 0, bpm, file); };

    // Each whole tempo makes a separate key for the same file, so 60 to 107 BPM fill the 48
    // entries exactly.
    for (int i = 0; i < MemoryBudget::preparedSampleCacheEntries; ++i)
    {
        processor.hostBpm = 60.0 + i;
        ASSERT_NE (processor.loadPreparedSample (3, file), nullptr);
    }
    processor.hostBpm = 60.0;
    // Loading 60 BPM again finds the stored sample but does not move its key, so it stays first in
    // line for eviction.
    const auto firstAgain = processor.loadPreparedSample (3, file);   // a hit
    EXPECT_EQ (processor.cacheSize(), 48u);
    EXPECT_EQ (processor.cacheKeys()[0], keyAt (60));

    // 108 BPM is the 49th key. It pushes out 60, the oldest despite the recent hit, so the list
    // now runs from 61 to 108.
    processor.hostBpm = 60.0 + MemoryBudget::preparedSampleCacheEntries;
    processor.loadPreparedSample (3, file);
    const auto keys = processor.cacheKeys();
    EXPECT_EQ (processor.cacheSize(), 48u);
    EXPECT_FALSE (keys.contains (keyAt (60)));
    EXPECT_EQ (keys[0], keyAt (61));
    EXPECT_EQ (keys[47], keyAt (108));

    processor.hostBpm = 60.0;
    const auto reloaded = processor.loadPreparedSample (3, file);
    // firstAgain still holds the evicted sample, so the new one cannot end up at the same address
    // and the pointer comparison is reliable.
    EXPECT_NE (reloaded, firstAgain) << "evicted, so prepared anew";
    EXPECT_EQ (reloaded->buffer->getNumSamples(), firstAgain->buffer->getNumSamples());
}

TEST_F (SampleLoading, concurrentLoadsOfOneFileLeaveOneCacheEntry)
{
    const auto file = stereoWav ("Shared Loop 120bpm.wav", fixtures::drumLoop (120.0, 8.0));
    // The results are sized before the threads start and each thread writes only its own element,
    // so the vector needs no lock.
    std::vector<VantrelAudioProcessor::SharedPreparedSample> results (4);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable moves on while the thread is still
    // running.
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back ([&, t] { results[t] = processor.loadPreparedSample (8, file); });
    // All threads are joined before any result is read, so no load is still running during the
    // checks.
    for (auto& t : threads)
        t.join();

    for (const auto& r : results)
    {
        ASSERT_NE (r, nullptr);
        // Eight seconds at 44100 give 352800 frames, so every thread got the whole loop.
        EXPECT_EQ (r->buffer->getNumSamples(), 352800);
    }
    EXPECT_EQ (processor.cacheSize(), 1u);
    // The threads' own results are not compared with each other. What has to hold is that later
    // loads share the single entry left in the cache.
    EXPECT_EQ (processor.loadPreparedSample (8, file), processor.loadPreparedSample (8, file));
}

// The system's Vorbis library leaks opening an Ogg file whose later stream is damaged (the fuzzer
// kept one), so a file that goes on with another stream is refused; one stream still loads.
TEST_F (SampleLoading, oggFilesGoingOnWithAnotherStreamAreRefused)
{
    juce::OggVorbisAudioFormat ogg;
    const auto hit = fixtures::bufferOf (fixtures::kick (rate, 0.3));
    const auto one = folder.file ("One stream.ogg");
    ASSERT_TRUE (fixtures::writeAudio (ogg, one, hit, rate, 0));
    // Loading the single stream first shows that these bytes are acceptable by themselves, so the
    // refusal below is due to what is appended.
    ASSERT_NE (processor.loadPreparedSample (3, one), nullptr);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (one.loadFileAsData (bytes));
    const auto second = folder.file ("Second stream.ogg");
    ASSERT_TRUE (fixtures::writeAudio (ogg, second, hit, rate, 0));
    juce::MemoryBlock secondBytes;
    ASSERT_TRUE (second.loadFileAsData (secondBytes));
    const auto chained = folder.file ("Chained.ogg");
    // Two complete Ogg files placed end to end form a valid chained file. The second part is
    // intact here, so the refusal does not depend on damage.
    bytes.append (secondBytes.getData(), secondBytes.getSize());
    ASSERT_TRUE (chained.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (processor.loadPreparedSample (3, chained), nullptr);

    juce::MemoryBlock damaged;
    ASSERT_TRUE (juce::File (QUILLMOTH_FUZZ_FINDINGS).getChildFile ("audio_file-ogg-damaged-second-stream-leak").loadFileAsData (damaged));
    const auto leaking = folder.file ("Damaged second stream.ogg");
    ASSERT_TRUE (leaking.replaceWithData (static_cast<const char*> (damaged.getData()) + 1, damaged.getSize() - 1));
    EXPECT_EQ (processor.loadPreparedSample (3, leaking), nullptr);
}

// Inputs the fuzzer kept: each opens, loads and is analysed through the real paths without harm.
TEST_F (SampleLoading, inputsTheFuzzerFoundLoadWithoutHarm)
{
    struct Finding { const char* name; const char* extension; };
    // The audio target's first byte picks the extension; the rest is the file.
    const Finding findings[] = { { "audio_file-mp3-intensity-stereo-overrun", ".aifc" },
                                 { "audio_file-ogg-damaged-second-stream-leak", ".ogg" } };
    for (const auto& f : findings)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (juce::File (QUILLMOTH_FUZZ_FINDINGS).getChildFile (f.name).loadFileAsData (bytes)) << f.name;
        const auto file = folder.file (juce::String ("Fuzz 124 Loop") + f.extension);
        ASSERT_TRUE (file.replaceWithData (static_cast<const char*> (bytes.getData()) + 1, bytes.getSize() - 1));
        // Null is an accepted outcome for these inputs. Only a sample that does come back is
        // checked, and it must not be empty.
        if (auto prepared = processor.loadPreparedSample (4, file))
        {
            EXPECT_GT (prepared->buffer->getNumSamples(), 0);
        }
        // The analysis runs whether or not the load gave a sample, and its result is ignored: the
        // test asks only that the call returns.
        processor.analyseLibraryFile (file, true);
    }
}
