#pragma once

#include "engine/SharedAudioBuffer.h"

#include <juce_core/juce_core.h>
#include <vector>

/**
    Writes a state tree as the framework's state blob, byte for byte what
    juce::AudioProcessor::copyXmlToBinary writes for the same tree, straight into the destination.
    Audio attributes are not held in the tree as text: their text is encoded in place, on a few
    threads, when the blob is written, so a state of long edited loops is not built as tens of
    megabytes of strings and then copied through the framework's writer a byte at a time.
*/
class StateBlobWriter
{
public:
    /** Gives element the attribute name, whose value is the audio text of audio (StateBlob's
        encoding, planar floats). The attribute keeps its place among the element's attributes; its
        text is made by write. The element must outlive the call to write. */
    void setAudioAttribute (juce::XmlElement& element, const juce::Identifier& name, SharedAudioBuffer audio);

    /** Replaces dest's contents with the blob of root and the audio given to setAudioAttribute.
        Throws std::bad_alloc when the blob cannot be held. */
    void write (const juce::XmlElement& root, juce::MemoryBlock& dest) const;

private:
    struct Text;
    struct AudioAttribute
    {
        const juce::XmlElement* element;
        juce::Identifier name;
        SharedAudioBuffer audio;
    };
    std::vector<AudioAttribute> audioAttributes;

    const juce::AudioBuffer<float>* audioOf (const juce::XmlElement& element, const juce::String& name) const noexcept;
    void appendElement (Text& text, const juce::XmlElement& element) const;
};
