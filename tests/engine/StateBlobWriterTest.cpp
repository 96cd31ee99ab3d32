/*
 * Compares the blobs of StateBlobWriter byte for byte with those of JUCE's copyXmlToBinary. One
 * test covers plain trees with difficult text, the other audio attributes that are handed to the
 * writer as buffers. For audio, the writer's blob is made first, then the same tree gets the
 * samples as ordinary text and goes through JUCE as the reference.
 */
#include "engine/StateBlobWriter.h"
#include "support/AudioFixtures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock frameworkBlob (const juce::XmlElement& root)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

/** A destination already holding more than the blob, as a host's reused block may. */
juce::MemoryBlock writtenBlob (const StateBlobWriter& writer, const juce::XmlElement& root)
{
    // The block starts with 65536 bytes, so write has to set the size too: bytes left over after a
    // short blob would make the comparison fail.
    juce::MemoryBlock blob (1 << 16, true);
    writer.write (root, blob);
    return blob;
}

/** Samples whose bits cover the whole range: signs, denormals, NaN and infinity included. */
SharedAudioBuffer randomBits (int channels, int frames, juce::int64 seed)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const auto bits = (uint32_t) random.nextInt();
            float value;
            // Copying the bytes keeps the random bit pattern, where a cast from integer to float
            // would convert the number.
            std::memcpy (&value, &bits, sizeof value);
            audio->getWritePointer (c)[i] = value;
        }
    return audio;
}
} // namespace

TEST (StateBlobWriter, writesTheFrameworksBytesForAnyTree)
{
    // Holds XML special characters, control characters, and UTF-8 sequences of two, three and four
    // bytes.
    const auto awkward = juce::String::fromUTF8 ("a&b\"c<d>e'f\ng\rh\ti\x01j \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 .,;:-()_+=?!$#@[]/|*%~{}\\");

    juce::XmlElement empty ("EMPTY");

    juce::XmlElement attributes ("ROOT");
    attributes.setAttribute ("plain", "/Samples/Pack 1/kick (2).wav");
    attributes.setAttribute ("awkward", awkward);
    attributes.setAttribute ("none", juce::String());
    attributes.setAttribute ("number", 0.1);

    juce::XmlElement nested ("ROOT");
    nested.setAttribute ("v", 1);
    auto* child = nested.createNewChildElement ("CHILD");
    child->createNewChildElement ("LEAF")->setAttribute ("x", awkward);
    child->addTextElement (awkward);
    nested.addTextElement ("between\nlines");
    nested.createNewChildElement ("EMPTY");

    for (const auto* root : { &empty, &attributes, &nested })
        EXPECT_EQ (writtenBlob (StateBlobWriter(), *root), frameworkBlob (*root)) << root->toString();
}

TEST (StateBlobWriter, audioAttributesHoldTheFrameworksTextOfTheirSamples)
{
    // Sizes around the three-sample groups, the channel boundary and the runs the encoder splits
    // long audio into.
    const struct { int channels, frames; } sizes[] = {
        { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 2, 1 }, { 2, 2 }, { 2, 4 }, { 2, 101 },
        { 1, 3 * 65536 + 2 }, { 2, 3 * 65536 + 1 }, { 2, 400000 },
    };
    for (const auto& size : sizes)
    {
        const auto audio = randomBits (size.channels, size.frames, size.frames);
        // The different seed gives the clip other samples than the main audio, so mixing up the
        // two attributes would show.
        const auto clip = randomBits (1, 7, size.frames + 1);

        juce::XmlElement root ("ROOT");
        auto* edited = root.createNewChildElement ("EDITED_AUDIO");
        edited->setAttribute ("frames", size.frames);
        auto* op = root.createNewChildElement ("LOG")->createNewChildElement ("OP");
        op->setAttribute ("t", 2);

        StateBlobWriter writer;
        writer.setAudioAttribute (*edited, "data", audio);
        edited->setAttribute ("cuts", "0.25000000;");
        writer.setAudioAttribute (*op, "clip", clip);
        const auto written = writtenBlob (writer, root);

        // Setting an existing attribute replaces its value and keeps its place, while a new one
        // goes to the end, so attribute order counts here. The tree changes from here on, which is
        // why the writer's blob is taken first.
        edited->setAttribute ("data", fixtures::audioText (*audio));
        op->setAttribute ("clip", fixtures::audioText (*clip));
        EXPECT_TRUE (written == frameworkBlob (root)) << size.channels << " x " << size.frames;
    }
}
