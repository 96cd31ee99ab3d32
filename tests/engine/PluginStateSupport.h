#pragma once

// The plug-in state tests' scratch folder and their ways into a processor's state.
#include "engine/VantrelAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A folder of the test's own in the shared temp directory, removed afterwards. */
struct ScratchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quillmoth-state-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    bool keep = false;   // a failed comparison leaves its file here for a look
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder()
    {
        if (! keep)
            folder.deleteRecursively();
    }
};

inline juce::MemoryBlock stateOf (VantrelAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

inline juce::MemoryBlock blobOf (const juce::String& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
    return blob;
}

inline void load (VantrelAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}
