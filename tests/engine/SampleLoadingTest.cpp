#include "library/AudioFileOpening.h"
#include "library/OnsetDetection.h"
#include "library/SamplePreparation.h"

#include "support/AudioFixtures.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double rate = 44100.0;

/** Sets what a lane asks of its samples and shows the prepared-sample cache. */
class LoaderProbe : public ProcessorProbe
{
public:
    void setLaneRole (int lane, int category, int subtype)
    {
        const juce::ScopedLock lock (laneLock);
        lanes[(size_t) lane].category = category;
        lanes[(size_t) lane].subtype = subtype;
    }

    juce::StringArray cacheKeys()
    {
        const std::lock_guard<std::mutex> lock (sampleCacheMutex);
        return sampleCacheOrder;
    }

    size_t cacheSize()
    {
        const std::lock_guard<std::mutex> lock (sampleCacheMutex);
        return sampleCache.size();
    }
};

/** Some log line carries exactly this message. */
bool logHas (const juce::String& message)
{
    for (const auto& line : readLogLines())
        if (line.fromFirstOccurrenceOf ("  ", false, false) == message)
            return true;
    return false;
}

bool logMentions (const juce::String& text)
{
    return readLogLines().joinIntoString ("\n").contains (text);
}

/** A format for files that start with "SCRIPT": its reader serves 'good' frames of a fixed
    pattern as 32-bit fixed-point data, then fails or throws. */
class ScriptedFormat : public juce::AudioFormat
{
public:
    ScriptedFormat() : AudioFormat ("Scripted file", ".m4a .xyz") {}

    using AudioFormat::createWriterFor;

    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        const auto words = juce::StringArray::fromTokens (in->readString(), " ", "");
        if (words.size() != 4 || words[0] != "SCRIPT")
        {
            if (deleteStreamIfOpeningFails)
                delete in;
            return nullptr;
        }
        return new Reader (in, words[1].getLargeIntValue(), words[2].getIntValue(), words[3] == "throw");
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    static void write (const juce::File& file, juce::int64 length, int good, const char* mode)
    {
        juce::MemoryOutputStream m;
        m.writeString ("SCRIPT " + juce::String (length) + " " + juce::String (good) + " " + mode);
        file.replaceWithData (m.getData(), m.getDataSize());
    }

    /** The pattern value of a frame, as a float. */
    static float valueAt (juce::int64 frame) { return frame % 2 == 0 ? 0.5f : -0.25f; }

private:
    struct Reader : public juce::AudioFormatReader
    {
        Reader (juce::InputStream* in, juce::int64 length, int goodFrames, bool throws)
            : AudioFormatReader (in, "Scripted file"), good (goodFrames), throwing (throws)
        {
            sampleRate = 44100.0;
            numChannels = 1;
            bitsPerSample = 32;
            usesFloatingPointData = false;
            lengthInSamples = length;
        }

        bool readSamples (int* const* dest, int, int offset, juce::int64 start, int count) override
        {
            if (throwing)
                throw std::runtime_error ("scripted decoder failure");
            for (int i = 0; i < count && start + i < good; ++i)
                dest[0][offset + i] = (int) (valueAt (start + i) * (float) 0x7fffffff);
            return start + count <= good;
        }

        int good;
        bool throwing;
    };
};

class SampleLoading : public ::testing::Test
{
protected:
    juce::File wav (const juce::String& path, const std::vector<float>& mono, int bits = 24, double sampleRate = rate)
    {
        const auto file = folder.file (path);
        EXPECT_TRUE (fixtures::writeWav (file, mono, sampleRate, bits));
        return file;
    }

    juce::File stereoWav (const juce::String& path, const std::vector<float>& mono)
    {
        const auto file = folder.file (path);
        EXPECT_TRUE (fixtures::writeWav (file, fixtures::bufferOf (mono, &mono), rate, 24));
        return file;
    }

    LoaderProbe processor;
    fixtures::TempFolder folder { "quillmoth-loading" };
};
} // namespace

TEST (ProcessorSampleAnalysis, analysesLibraryFilesWithItsOwnFormats)
{
    const fixtures::TempFolder folder ("quillmoth-processor-analysis");
    const auto kick = folder.file ("Sample 01.wav");
    ASSERT_TRUE (fixtures::writeWav (kick, fixtures::kick (44100.0), 44100.0));

    VantrelAudioProcessor processor;
    EXPECT_EQ (processor.analyseLibraryFile (kick, false), Category::kick);
    EXPECT_EQ (processor.analyseLibraryFile (folder.file ("missing.wav"), false), Category::none);
}

TEST_F (SampleLoading, hostileFilesFailWithTheirLineAndNoCrash)
{
    const auto good = wav ("Good.wav", fixtures::kick (rate));

    const auto shortHeader = folder.file ("Short header.wav");
    fixtures::truncateFile (wav ("Short header source.wav", fixtures::kick (rate)), 20);
    folder.file ("Short header source.wav").moveFileTo (shortHeader);

    const auto absurdRate = folder.file ("Absurd rate.wav");
    fixtures::writeWavHeader (absurdRate, 2000000000u, 2, 0xfffffff0u, 56);

    const auto absurdLength = folder.file ("Absurd length.wav");
    fixtures::writeWavHeader (absurdLength, 44100u, 2, 0xfffffff0u, 56);   // 4 GB claimed in 100 bytes

    const auto zeroFrames = folder.file ("Zero frames.wav");
    fixtures::writeWavHeader (zeroFrames, 44100u, 1, 0, 0);

    const auto truncated = wav ("Truncated.wav", fixtures::kick (rate, 1.0));
    fixtures::truncateFile (truncated, (size_t) truncated.getSize() / 2);

    const auto lyingSize = folder.file ("Lying size.wav");
    fixtures::writeWavHeader (lyingSize, 44100u, 2, 40000000u, 1000);       // 40 MB claimed in 1 kB

    const auto text = folder.file ("Text.wav");
    text.replaceWithText ("not audio, just a few words that are long enough to be read as a header");

    const auto directory = folder.file ("Directory.wav");
    directory.createDirectory();

    const auto fifo = folder.file ("Fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::String noReader = "LOAD FAIL (no reader for this file): ";
    const juce::String decodeError = "LOAD FAIL (decode error, format WAV file): ";
    struct Case { juce::File file; juce::String line; };
    const Case cases[] = {
        { shortHeader, noReader + shortHeader.getFullPathName() },
        { absurdRate, noReader + absurdRate.getFullPathName() },
        { absurdLength, "LOAD FAIL (length 1073741820 frames, format WAV file): " + absurdLength.getFullPathName() },
        { zeroFrames, "LOAD FAIL (length 0 frames, format WAV file): " + zeroFrames.getFullPathName() },
        { truncated, decodeError + truncated.getFullPathName() },
        { lyingSize, decodeError + lyingSize.getFullPathName() },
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
    EXPECT_NE (processor.loadPreparedSample (3, good), nullptr);
}

TEST_F (SampleLoading, badLanesAndShutDownGiveNothingAndLogNothing)
{
    const auto file = wav ("Quiet refusal.wav", fixtures::kick (rate));
    EXPECT_EQ (processor.loadPreparedSample (9, file), nullptr);
    EXPECT_EQ (processor.loadPreparedSample (-1, file), nullptr);
    processor.abortRequested = true;
    EXPECT_EQ (processor.loadPreparedSample (0, file), nullptr);
    EXPECT_FALSE (logMentions ("Quiet refusal.wav"));
}

TEST_F (SampleLoading, lengthLimitIsTenMinutesAtFortyFourPointOneKilohertz)
{
    // Sparse files of 16-bit silence: exactly the limit, and one frame more.
    auto sparseWav = [this] (const juce::String& name, juce::uint32 frames)
    {
        const auto file = folder.file (name);
        fixtures::writeWavHeader (file, 44100u, 1, frames * 2u, 0);
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + (juce::int64) frames * 2)), 0);
        return file;
    };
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
    processor.audioFormats.registerFormat (new ScriptedFormat(), false);

    const auto accepted = folder.file ("Broken download.m4a");
    ScriptedFormat::write (accepted, 44100, 22050, "fail");
    const auto tooLittle = folder.file ("Barely anything.m4a");
    ScriptedFormat::write (tooLittle, 44100, 2204, "fail");   // 50 ms is 2205 frames
    const auto uncompressed = folder.file ("Broken.xyz");
    ScriptedFormat::write (uncompressed, 44100, 22050, "fail");
    const auto throwing = folder.file ("Throws.m4a");
    ScriptedFormat::write (throwing, 44100, 44100, "throw");

    const auto sample = processor.loadPreparedSample (3, accepted);
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (logHas ("LOAD short read accepted (22050 of 44100 frames): Broken download.m4a"));
    const auto& b = *sample->buffer;
    ASSERT_EQ (b.getNumSamples(), 22050);
    EXPECT_NEAR (b.getSample (0, 0), std::pow (10.0f, -0.3f / 20.0f), 1e-5) << "fixed-point data converted";
    EXPECT_NEAR (b.getSample (0, 1) / b.getSample (0, 0), -0.5f, 1e-5);

    EXPECT_EQ (processor.loadPreparedSample (3, tooLittle), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (decode error, format Scripted file): " + tooLittle.getFullPathName()));
    EXPECT_EQ (processor.loadPreparedSample (3, uncompressed), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (decode error, format Scripted file): " + uncompressed.getFullPathName()));

    EXPECT_EQ (processor.loadPreparedSample (3, throwing), nullptr);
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
    fixtures::truncateFile (truncated, audioStart + (size_t) (truncated.getSize() - (juce::int64) audioStart) / 2);
    const auto sample = processor.loadPreparedSample (3, truncated);
    ASSERT_NE (sample, nullptr);
    const int got = sample->buffer->getNumSamples();
    EXPECT_GT (got, 2205);
    EXPECT_LT (got, 44100);
    EXPECT_TRUE (logHas ("LOAD short read accepted (" + juce::String (got) + " of 44100 frames): Kick truncated.flac"));

    const auto headerOnly = write (flac, "Kick header only.flac");
    fixtures::truncateFile (headerOnly, fixtures::flacAudioOffset (headerOnly));
    EXPECT_EQ (processor.loadPreparedSample (3, headerOnly), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (decode error, format FLAC file): " + headerOnly.getFullPathName()));

    juce::AiffAudioFormat aiff;
    juce::WavAudioFormat wav;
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
        juce::AudioBuffer<float> audio (c.channels, (int) (0.5 * c.sampleRate));
        const auto tone = fixtures::tone (c.sampleRate, 0.5, 440.0, 0.4f);
        for (int ch = 0; ch < c.channels; ++ch)
            audio.copyFrom (ch, 0, tone.data(), audio.getNumSamples(), ch == 0 ? 1.0f : 0.5f);

        std::unique_ptr<juce::AudioFormat> format;
        if (file.hasFileExtension ("aiff")) format = std::make_unique<juce::AiffAudioFormat>();
        else if (file.hasFileExtension ("flac")) format = std::make_unique<juce::FlacAudioFormat>();
        else if (file.hasFileExtension ("ogg")) format = std::make_unique<juce::OggVorbisAudioFormat>();
        else format = std::make_unique<juce::WavAudioFormat>();

        {
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
                new juce::FileOutputStream (file), c.sampleRate, (unsigned) c.channels, c.bits, {},
                file.hasFileExtension ("ogg") ? 5 : 0));
            ASSERT_NE (writer, nullptr) << c.name;
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())) << c.name;
        }

        const auto sample = processor.loadPreparedSample (3, file);
        ASSERT_NE (sample, nullptr) << c.name;
        EXPECT_EQ (sample->sampleRate, c.sampleRate) << c.name;
        EXPECT_EQ (sample->buffer->getNumChannels(), std::min (c.channels, 2)) << c.name;
        EXPECT_NEAR (sample->buffer->getMagnitude (0, sample->buffer->getNumSamples()), std::pow (10.0f, -0.3f / 20.0f), 1e-4)
            << c.name;
        EXPECT_EQ (sample->fileName, c.name);
        EXPECT_EQ (sample->file, file);
    }
}

TEST_F (SampleLoading, nonFiniteSamplesAreSilenced)
{
    auto audio = fixtures::afterSilence (rate, 0.1, fixtures::kick (rate));
    audio[10] = std::numeric_limits<float>::quiet_NaN();
    audio[2000] = std::numeric_limits<float>::infinity();
    audio[5000] = -std::numeric_limits<float>::infinity();
    const auto sample = processor.loadPreparedSample (5, wav ("Broken floats.wav", audio, 32));
    ASSERT_NE (sample, nullptr);
    const auto& b = *sample->buffer;
    for (int i = 0; i < b.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (b.getSample (0, i))) << i;
    EXPECT_NEAR (b.getMagnitude (0, b.getNumSamples()), std::pow (10.0f, -0.3f / 20.0f), 1e-4);
}

TEST_F (SampleLoading, drumOneShotsAreCutFromTheirAttack)
{
    const int lead = (int) (rate * 0.0004);
    const auto source = fixtures::afterSilence (rate, 0.25, fixtures::kick (rate, 2.0));
    const auto file = stereoWav ("Kick Long 01.wav", source);

    struct Case { int lane; int category; int subtype; double window; };
    const Case cases[] = { { 0, -1, 0, 0.48 }, { 1, -1, 0, 0.34 }, { 2, -1, 0, 0.22 }, { 2, 2, 11, 0.55 } };

    for (const auto& c : cases)
    {
        processor.setLaneRole (c.lane, c.category, c.subtype);
        const auto sample = processor.loadPreparedSample (c.lane, file);
        ASSERT_NE (sample, nullptr);
        const auto& b = *sample->buffer;
        EXPECT_EQ (b.getNumChannels(), 2);
        EXPECT_EQ (b.getNumSamples(), (int) (c.window * rate)) << c.window;
        EXPECT_FALSE (sample->isLoop);
        EXPECT_EQ (sample->bpm, 0.0);
        EXPECT_NEAR (b.getMagnitude (0, b.getNumSamples()), std::pow (10.0f, -0.3f / 20.0f), 1e-5);

        // It begins 0.4 ms before the kick, whose first samples sit below the threshold.
        EXPECT_LT (fixtures::firstAbove (b, 1e-4f), lead + 10);
        EXPECT_GT (fixtures::firstAbove (b, 1e-4f), 0);
        EXPECT_NEAR (b.getSample (0, b.getNumSamples() - 1), 0.0f, 1e-3f) << "faded out";
        EXPECT_FALSE (sample->keyValid) << "no key for drum lanes";
    }
}

TEST_F (SampleLoading, otherOneShotsLoseLeadingSilenceAndMelodicOnesGetARootNote)
{
    const int lead = (int) (rate * 0.0004);
    const auto note = fixtures::tone (rate, 1.5, 110.0);
    const auto late = processor.loadPreparedSample (5, wav ("Bass One Shot.wav", fixtures::afterSilence (rate, 0.2, note)));
    ASSERT_NE (late, nullptr);
    EXPECT_NEAR (late->buffer->getNumSamples(), (int) note.size() + lead, 2);
    EXPECT_TRUE (late->keyValid);
    EXPECT_TRUE (late->keyIsRootNote) << "one-shots try the root note first";
    EXPECT_EQ (late->keyPitchClass, 9);

    const auto early = processor.loadPreparedSample (5, wav ("Bass One Shot early.wav", fixtures::afterSilence (rate, 3.0 / rate, note)));
    ASSERT_NE (early, nullptr);
    EXPECT_EQ (early->buffer->getNumSamples(), (int) note.size() + 3) << "an attack at sample 3 is not trimmed";

    const auto silent = processor.loadPreparedSample (3, wav ("Silence.wav", std::vector<float> (22050, 0.0f)));
    ASSERT_NE (silent, nullptr);
    EXPECT_EQ (silent->buffer->getNumSamples(), 22050);
    EXPECT_EQ (silent->buffer->getMagnitude (0, 22050), 0.0f) << "silence is not scaled";

    auto whisper = fixtures::tone (rate, 0.5, 440.0, 0.001f);
    const auto quiet = processor.loadPreparedSample (3, wav ("Whisper.wav", whisper, 32));
    ASSERT_NE (quiet, nullptr);
    EXPECT_NEAR (quiet->buffer->getMagnitude (0, quiet->buffer->getNumSamples()),
                 100.0f * *std::max_element (whisper.begin(), whisper.end()), 1e-6) << "at most 40 dB";
}

TEST_F (SampleLoading, loopsAreConformedToTheirBarsAndPutOnTheGrid)
{
    // Named with its tempo: exact (a loop by its length alone), and with a loop word, with a
    // 0.3 s tail and cut short.
    struct Case { const char* name; double seconds; };
    const Case cases[] = { { "Beat 120bpm exact.wav", 8.0 }, { "Beat Loop 120bpm tail.wav", 8.3 },
                           { "Beat Loop 120bpm short.wav", 7.5 } };
    for (const auto& c : cases)
    {
        const auto source = fixtures::drumLoop (120.0, c.seconds);
        const auto sample = processor.loadPreparedSample (8, stereoWav (c.name, source));
        ASSERT_NE (sample, nullptr) << c.name;
        const auto& b = *sample->buffer;
        EXPECT_TRUE (sample->isLoop) << c.name;
        EXPECT_EQ (sample->bars, 4) << c.name;
        EXPECT_NEAR (sample->bpm, 120.0, 1e-9) << c.name;
        EXPECT_EQ (b.getNumSamples(), 352800) << c.name;
        EXPECT_FALSE (sample->keyValid) << "no key on the TOP LOOP lane";
        if (c.seconds < 8.0)
        {
            EXPECT_EQ (b.getMagnitude (0, 330750, 352800 - 330750), 0.0f) << "padded with silence";
        }
    }

    // A loop word in the folder, no tempo: at least 1.0 s long makes a loop; 0.9 s never does.
    const auto loopFolder = processor.loadPreparedSample (3, stereoWav ("Drum Loops/Take 1.wav", fixtures::drumLoop (124.0, 1.2)));
    ASSERT_NE (loopFolder, nullptr);
    EXPECT_TRUE (loopFolder->isLoop);
    const auto tooShort = processor.loadPreparedSample (3, stereoWav ("Drum Loops/Take 2.wav", fixtures::drumLoop (124.0, 0.9)));
    ASSERT_NE (tooShort, nullptr);
    EXPECT_FALSE (tooShort->isLoop);
    const auto oneShotFolder = processor.loadPreparedSample (3, stereoWav ("One Shots/Beat 120bpm.wav", fixtures::drumLoop (120.0, 8.0)));
    ASSERT_NE (oneShotFolder, nullptr);
    EXPECT_FALSE (oneShotFolder->isLoop) << "a one-shot folder wins";
}

TEST_F (SampleLoading, tempoIsRefinedFromTheHitsWhenTheLengthIsOff)
{
    // 8.1 s with no tempo in the name: four bars at 118.52 BPM by length, but the hits say 120.
    const auto file = stereoWav ("Groove 03.wav", fixtures::drumLoop (120.0, 8.1));
    std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (processor.audioFormats, file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> decoded (2, (int) reader->lengthInSamples);
    reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);
    const auto mono = mixToMono (decoded);
    const double refined = refineBpm (mono.data(), (int) mono.size(), rate, 240.0 * 4 / 8.1);
    ASSERT_GT (refined, 0.0);

    const auto sample = processor.loadPreparedSample (8, file);
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (logHas ("TEMPO refine Groove 03.wav  bars=4  duration-bpm=118.52  audio-bpm="
                         + juce::String (refined, 2)));
    const int expectedFrames = (int) std::llround (240.0 * 4 / refined * rate);
    EXPECT_EQ (sample->buffer->getNumSamples(), expectedFrames);
    EXPECT_NEAR (sample->bpm, 240.0 * 4 / (expectedFrames / rate), 1e-9);
    EXPECT_NEAR (sample->bpm, refined, 0.01);
}

TEST_F (SampleLoading, aFourBarLoopWithoutANameTempoIsNotReadAsThreeBarsAtTheHostTempo)
{
    processor.hostBpm = 100.0;
    const auto sample = processor.loadPreparedSample (0, stereoWav ("Drum Loops/Groove.wav", fixtures::drumLoop (140.0, 960.0 / 140.0)));
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (sample->isLoop);
    EXPECT_EQ (sample->bars, 4);
    EXPECT_NEAR (sample->bpm, 140.0, 0.05);
}

TEST_F (SampleLoading, lateLoopsRotateOnlyWithinTheGridLimits)
{
    struct Case { const char* name; double lateSec; bool rotated; };
    const Case cases[] = {
        { "Late 10ms Loop 120bpm.wav", 0.010, true },
        { "Late 1ms Loop 120bpm.wav", 0.001, false },
        { "Late 50ms Loop 120bpm.wav", 0.050, false },
    };
    for (const auto& c : cases)
    {
        const auto source = fixtures::drumLoop (120.0, 8.0, c.lateSec);
        const auto sample = processor.loadPreparedSample (8, stereoWav (c.name, source));
        ASSERT_NE (sample, nullptr) << c.name;
        ASSERT_TRUE (sample->isLoop);
        const int sourceStart = (int) std::llround (c.lateSec * rate);
        const int start = fixtures::firstAbove (*sample->buffer, 1e-3f);
        if (c.rotated)
            EXPECT_LT (std::abs (start), (int) (0.002 * rate)) << c.name;
        else
            EXPECT_NEAR (start, sourceStart, 10) << c.name;
    }
}

TEST_F (SampleLoading, melodicLoopsGetAKeyByChroma)
{
    // A minor triad held for four bars at 120 BPM.
    auto chord = fixtures::tone (rate, 8.0, 220.0, 0.2f);
    for (double hz : { 261.63, 329.63 })
    {
        const auto t = fixtures::tone (rate, 8.0, hz, 0.2f);
        for (size_t i = 0; i < chord.size(); ++i)
            chord[i] += t[i];
    }
    const auto sample = processor.loadPreparedSample (6, stereoWav ("Synth Loop 120bpm Am.wav", chord));
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (sample->isLoop);
    EXPECT_TRUE (sample->keyValid);
    EXPECT_FALSE (sample->keyIsRootNote);
    EXPECT_EQ (sample->keyPitchClass, 9);
    EXPECT_TRUE (sample->keyMinor);
}

TEST_F (SampleLoading, cacheKeysSeparateCategoryOpenHatAndTempo)
{
    const auto file = wav ("Kick 01.wav", fixtures::kick (rate));
    const auto path = file.getFullPathName();

    processor.hostBpm = 40.0;
    const auto first = processor.loadPreparedSample (0, file);
    processor.hostBpm = 60.0;
    EXPECT_EQ (processor.loadPreparedSample (0, file), first) << "40 and 60 BPM share a key";
    processor.loadPreparedSample (1, file);
    processor.loadPreparedSample (2, file);
    processor.setLaneRole (2, 2, 11);
    processor.loadPreparedSample (2, file);
    processor.setLaneRole (4, -1, 0);
    processor.hostBpm = 123.6;
    processor.loadPreparedSample (4, file);

    juce::StringArray expected;
    for (auto prefix : { "0|60|", "1|60|", "2|60|", "2o|60|", "4|124|" })
        expected.add (prefix + path);
    EXPECT_EQ (processor.cacheKeys(), expected);
}

TEST_F (SampleLoading, cacheEvictsTheOldestOfFortyEightKeysEvenAfterAHit)
{
    const auto file = wav ("Perc 01.wav", fixtures::kick (rate, 0.1));
    const auto keyAt = [&file] (int bpm) { return sampleCacheKey (3, 0, bpm, file); };

    for (int i = 0; i < SamplePreparation::cacheCapacity; ++i)
    {
        processor.hostBpm = 60.0 + i;
        ASSERT_NE (processor.loadPreparedSample (3, file), nullptr);
    }
    processor.hostBpm = 60.0;
    const auto firstAgain = processor.loadPreparedSample (3, file);   // a hit
    EXPECT_EQ (processor.cacheSize(), 48u);
    EXPECT_EQ (processor.cacheKeys()[0], keyAt (60));

    processor.hostBpm = 60.0 + SamplePreparation::cacheCapacity;
    processor.loadPreparedSample (3, file);
    const auto keys = processor.cacheKeys();
    EXPECT_EQ (processor.cacheSize(), 48u);
    EXPECT_FALSE (keys.contains (keyAt (60)));
    EXPECT_EQ (keys[0], keyAt (61));
    EXPECT_EQ (keys[47], keyAt (108));

    processor.hostBpm = 60.0;
    const auto reloaded = processor.loadPreparedSample (3, file);
    EXPECT_NE (reloaded, firstAgain) << "evicted, so prepared anew";
    EXPECT_EQ (reloaded->buffer->getNumSamples(), firstAgain->buffer->getNumSamples());
}

TEST_F (SampleLoading, concurrentLoadsOfOneFileLeaveOneCacheEntry)
{
    const auto file = stereoWav ("Shared Loop 120bpm.wav", fixtures::drumLoop (120.0, 8.0));
    std::vector<VantrelAudioProcessor::SharedPreparedSample> results (4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back ([&, t] { results[t] = processor.loadPreparedSample (8, file); });
    for (auto& t : threads)
        t.join();

    for (const auto& r : results)
    {
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->buffer->getNumSamples(), 352800);
    }
    EXPECT_EQ (processor.cacheSize(), 1u);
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
    ASSERT_NE (processor.loadPreparedSample (3, one), nullptr);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (one.loadFileAsData (bytes));
    const auto second = folder.file ("Second stream.ogg");
    ASSERT_TRUE (fixtures::writeAudio (ogg, second, hit, rate, 0));
    juce::MemoryBlock secondBytes;
    ASSERT_TRUE (second.loadFileAsData (secondBytes));
    const auto chained = folder.file ("Chained.ogg");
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
        if (auto prepared = processor.loadPreparedSample (4, file))
        {
            EXPECT_GT (prepared->buffer->getNumSamples(), 0);
        }
        processor.analyseLibraryFile (file, true);
    }
}
