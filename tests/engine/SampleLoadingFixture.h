/*
 * Lets the loading tests set lane roles, look into the prepared-sample cache, search the log and
 * serve files whose decoding fails at a chosen frame. A test writes audio or a short script into
 * the fixture's folder, loads it through the probe, then compares the returned sample, the cache
 * and the log lines. The scripted format takes part only after a test has registered it with the
 * processor.
 */
#pragma once

// The sample loading tests' processor probe, scripted decoder and fixture with its own folder.
#include "support/AudioFixtures.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <stdexcept>

inline constexpr double rate = 44100.0;

/** Sets what a lane asks of its samples and shows the prepared-sample cache. */
class LoaderProbe : public ProcessorProbe
{
public:
    // The lane is written under its lock, but no snapshot is published, so the change shows only
    // to code that reads the lane store itself.
    void setLaneRole (int lane, int category, int subtype)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        laneStore.lanes[(size_t) lane].category = category;
        laneStore.lanes[(size_t) lane].subtype = subtype;
    }

    // The order matters to callers: the tests expect the oldest key first.
    juce::StringArray cacheKeys()
    {
        return sampleLibrary.preparedSamples.keys();
    }

    size_t cacheSize()
    {
        return sampleLibrary.preparedSamples.size();
    }
};

/** Some log line carries exactly this message. */
inline bool logHas (const juce::String& message)
{
    // Only the text after the first double space is compared, so whatever a line has in front of
    // it is ignored. The rest must match in full, not just in part.
    for (const auto& line : readLogLines())
        if (line.fromFirstOccurrenceOf ("  ", false, false) == message)
            return true;
    return false;
}

// Searches the whole log for a fragment, which suits checks that a file name appears nowhere.
inline bool logMentions (const juce::String& text)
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

    // The script is four words: "SCRIPT 44100 22050 fail" claims 44100 frames, of which 22050
    // decode. Any last word but "throw" means an ordinary failure. On success the reader takes
    // over the stream; on refusal it is deleted only if the caller asked for that.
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

    // The claimed length and the number of good frames are independent, so a file can promise more
    // than it delivers. The text is written with a closing null, where readString stops.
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

        // Writes the frames that exist and reports failure if the request goes past them. With
        // 22050 good frames, a read of 100 from 22040 fills ten, leaves the other ninety untouched
        // and returns false; a read ending exactly at 22050 succeeds. Values are scaled to 32-bit
        // integers because the reader declares fixed-point data.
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

// GoogleTest builds a new fixture object for each test, so no cached sample or lane role carries
// over from one to the next.
class SampleLoading : public ::testing::Test
{
protected:
    juce::File wav (const juce::String& path, const std::vector<float>& mono, int bits = 24, double sampleRate = rate)
    {
        const auto file = folder.file (path);
        // A fatal ASSERT needs a function that returns void, so a failed write is only recorded
        // here and the file is returned anyway.
        EXPECT_TRUE (fixtures::writeWav (file, mono, sampleRate, bits));
        return file;
    }

    juce::File stereoWav (const juce::String& path, const std::vector<float>& mono)
    {
        const auto file = folder.file (path);
        // The same samples are passed for both channels, so left and right are identical.
        EXPECT_TRUE (fixtures::writeWav (file, fixtures::bufferOf (mono, &mono), rate, 24));
        return file;
    }

    LoaderProbe processor;
    fixtures::TempFolder folder { "quillmoth-loading" };
};
