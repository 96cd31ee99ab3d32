#pragma once

#include "engine/SharedAudioBuffer.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <string_view>
#include <vector>

/**
    The plug-in state blob and the readers that keep hostile blobs harmless. The blob is the
    framework's binary XML wrapping; everything read from it is checked before it is trusted:
    nesting and element counts before parsing, audio text sizes before decoding, and every number
    for being finite before it is clamped.
*/
namespace StateBlob
{
constexpr const char* rootTag = "VANTREL_LIBRARY";
constexpr int maxNesting = 16;                       // the state itself nests four levels deep
constexpr int maxElements = 60000;                   // nine full lanes with long edit logs fit easily
constexpr juce::int64 maxEditedSamples = 16777216;   // largest EDITED_AUDIO the writer stores
constexpr juce::int64 maxClipSamples = 4194304;      // largest OP clip the writer stores
constexpr juce::int64 audioTextBudget = juce::int64 (1) << 30;   // all audio text of one state

/** Long audio texts of a blob, taken out of its XML text before the framework parses it: its
    parser and strings would copy each twice, a character at a time, into fresh memory. Such an
    attribute keeps its count and dot, followed by "#" and the text's number here. The texts
    point into the blob, so they live no longer than it. */
struct TakenAudio
{
    std::vector<std::string_view> texts;
};

/** A parsed state blob. */
struct ParsedState
{
    std::unique_ptr<juce::XmlElement> root;
    TakenAudio audio;
};

/** The state tree, with null root when the blob is not a plug-in state: too short, wrong magic or
    length field, nested deeper than maxNesting, more than maxElements elements, markup the
    framework's parser can loop on, XML that does not parse, or another root tag. Never throws. */
ParsedState parse (const void* data, size_t size);

/** True when the XML text nests at most maxDepth elements and holds at most elementLimit elements. */
bool isShallowEnough (const char* text, size_t length, int maxDepth, int elementLimit) noexcept;

/** Audio text is the framework's text of a block of bytes ("<byte count>.<characters>", see
    juce::MemoryBlock::toBase64Encoding) holding planar 32-bit little-endian floats. */

/** Long audio is encoded and decoded in runs of this many samples on a few threads: a multiple of
    three, so every run starts on a character (three samples are sixteen). */
constexpr juce::int64 audioSamplesPerRun = 3 * 65536;

/** Number of characters after the dot in the audio text of that many samples. */
juce::int64 audioCharacterCount (juce::int64 samples) noexcept;

/** Length of the whole audio text of that many samples. */
juce::int64 encodedAudioLength (juce::int64 samples) noexcept;

/** Writes the characters of samples first..end-1 of the buffer's planar samples to out. Three
    samples make sixteen characters, so first must be a multiple of 3, and end too unless it is the
    buffer's last sample; out then receives (end - first) / 3 * 16 characters, plus 6 or 11 for a
    last one or two samples. */
void encodeAudioCharacters (const juce::AudioBuffer<float>& buffer, juce::int64 first, juce::int64 end, char* out) noexcept;

/** Decodes audio text that must hold exactly frames x channels samples: 1 or 2 channels, at least
    one frame, at most maxSamples samples, the text's count prefix and length matching. A text taken
    out before parsing is read from taken. Non-finite samples become 0. Null on any mismatch. */
SharedAudioBuffer decodeAudio (const juce::String& text, const TakenAudio& taken, juce::int64 frames, juce::int64 channels,
                               juce::int64 maxSamples);

/** Attribute readers: a missing attribute, or one whose number is not finite, takes the default. */
double readDouble (const juce::XmlElement& e, const char* name, double fallback);
float readFloat (const juce::XmlElement& e, const char* name, float fallback, float low, float high);
/** The leading decimal integer, saturated to the int range (0 when there is none). */
int readInt (const juce::XmlElement& e, const char* name, int fallback);
int readIntClamped (const juce::XmlElement& e, const char* name, int fallback, int low, int high);
bool readBool (const juce::XmlElement& e, const char* name, bool fallback);
/** The leading integer of a text, saturated; fallback when there is no digit. */
juce::int64 parseInteger (juce::String::CharPointerType text, juce::int64 fallback, juce::int64 low, juce::int64 high);
} // namespace StateBlob
