/*
 * Writes the pack to a temporary folder, decodes each file again and compares it with the writer's
 * entry of the same index. Format, folder, length and peak level are checked.
 */
#include "demopack/DemoPackWriter.h"

#include <gtest/gtest.h>

TEST (DemoPack, everyFileDecodesAndLoopsAreWholeBarsAtTheNamedTempo)
{
    // A folder of its own: test runs of other checkouts may share the temp directory.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillmoth-demopack-test", "");
    const DemoPackWriter writer (124.0);
    const auto files = writer.write (folder);
    const auto entries = writer.entries();
    // The loop pairs files[i] with entries[i], so both lists must have the same length and order.
    ASSERT_EQ (files.size(), entries.size());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries.getReference (i);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (files[i]));
        ASSERT_NE (reader, nullptr) << e.relativePath;
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        if (e.isLoop)
        {
            EXPECT_TRUE (e.relativePath.contains ("124") && e.relativePath.startsWith ("Loops/")) << e.relativePath;
            // A bar is four beats: 4 * 60 / 124 * 44100 is about 85354.84 samples. The tolerance
            // of one sample covers rounding to a whole length.
            EXPECT_NEAR ((double) reader->lengthInSamples, e.bars * 4 * 60.0 / 124.0 * 44100.0, 1.0) << e.relativePath;
        }
        else
        {
            EXPECT_TRUE (e.relativePath.startsWith ("One Shots/")) << e.relativePath;
            EXPECT_LT (reader->lengthInSamples, 44100 * 3) << e.relativePath;
        }

        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        EXPECT_GT (peak, 0.5f) << e.relativePath;
        // Together with the lower bound above, this rules out near-silent files and samples beyond
        // full scale.
        EXPECT_LE (peak, 1.0f) << e.relativePath;
    }
    // Each reader is destroyed at the end of its loop pass, so no file is still held open when the
    // folder goes.
    folder.deleteRecursively();
}
