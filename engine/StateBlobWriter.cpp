#include "engine/StateBlobWriter.h"

#include "engine/StateBlob.h"
#include "engine/ParallelJobs.h"

#include <array>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t xmlMagic = 0x21324356;
constexpr const char* xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

/** ASCII characters the framework's XML writer copies unchanged; it escapes every other one. */
const std::array<bool, 128>& plainXmlCharacters() noexcept
{
    static const auto table = [] {
        std::array<bool, 128> plain {};
        for (char c = 'a'; c <= 'z'; ++c)
            plain[(size_t) c] = plain[(size_t) (c - 'a' + 'A')] = true;
        for (char c = '0'; c <= '9'; ++c)
            plain[(size_t) c] = true;
        for (const char* c = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *c != 0; ++c)
            plain[(size_t) *c] = true;
        return plain;
    }();
    return table;
}

/** A name as the framework writes it: its UTF-8 bytes, as many as its characters take. */
void appendName (std::string& out, const juce::String& name)
{
    const auto length = juce::CharPointer_UTF8::getBytesRequiredFor (name.getCharPointer());
    out.append (name.toRawUTF8(), std::min (length, std::strlen (name.toRawUTF8())));
}

/** Text escaped as the framework's writer escapes it: entities for the markup characters, a
    character reference for anything else outside the plain set, line breaks kept in text but
    not in attribute values. */
void appendEscaped (std::string& out, const juce::String& text, bool inAttribute)
{
    const auto& plain = plainXmlCharacters();
    const char* p = text.toRawUTF8();
    while (*p != 0)
    {
        const char* run = p;
        while (*p != 0 && (uint8_t) *p < 128 && plain[(size_t) *p])
            ++p;
        out.append (run, (size_t) (p - run));
        if (*p == 0)
            break;

        juce::CharPointer_UTF8 character (const_cast<char*> (p));
        const auto c = (uint32_t) character.getAndAdvance();
        p = character.getAddress();
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '>': out += "&gt;"; break;
            case '<': out += "&lt;"; break;
            case '\n':
            case '\r':
                if (! inAttribute)
                {
                    out += (char) c;
                    break;
                }
                [[fallthrough]];
            default:
                out += "&#";
                out += juce::String ((int) c).toStdString();
                out += ';';
                break;
        }
    }
}

void writeLittleEndian (char* at, uint32_t value) noexcept
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (at, &bytes, sizeof bytes);
}

/** One run of samples of an audio attribute and where its characters go. */
struct AudioRun
{
    const juce::AudioBuffer<float>* audio;
    juce::int64 first, end;
    char* out;
};

struct EncodeRuns
{
    const std::vector<AudioRun>& runs;

    void run (int i) const noexcept
    {
        const auto& r = runs[(size_t) i];
        StateBlob::encodeAudioCharacters (*r.audio, r.first, r.end, r.out);
    }
};
} // namespace

/** The blob's text with the audio characters left out, and where they go. */
struct StateBlobWriter::Text
{
    struct Audio
    {
        size_t at;   // position in chars where the audio's characters belong
        const juce::AudioBuffer<float>* audio;
    };
    std::string chars;
    std::vector<Audio> audio;   // in text order
};

void StateBlobWriter::setAudioAttribute (juce::XmlElement& element, const juce::Identifier& name, SharedAudioBuffer audio)
{
    element.setAttribute (name, juce::String());
    audioAttributes.push_back ({ &element, name, std::move (audio) });
}

const juce::AudioBuffer<float>* StateBlobWriter::audioOf (const juce::XmlElement& element, const juce::String& name) const noexcept
{
    for (const auto& a : audioAttributes)
        if (a.element == &element && a.name.toString() == name)
            return a.audio.get();
    return nullptr;
}

void StateBlobWriter::appendElement (Text& text, const juce::XmlElement& element) const
{
    auto& out = text.chars;
    if (element.isTextElement())
    {
        appendEscaped (out, element.getText(), false);
        return;
    }
    out += '<';
    appendName (out, element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto& name = element.getAttributeName (i);
        out += ' ';
        appendName (out, name);
        out += "=\"";
        if (const auto* audio = audioOf (element, name))
        {
            out += juce::String ((juce::int64) audio->getNumSamples() * audio->getNumChannels() * 4).toStdString();
            out += '.';
            text.audio.push_back ({ out.size(), audio });
        }
        else
        {
            appendEscaped (out, element.getAttributeValue (i), true);
        }
        out += '"';
    }
    const auto* child = element.getFirstChildElement();
    if (child == nullptr)
    {
        out += "/>";
        return;
    }
    out += '>';
    for (; child != nullptr; child = child->getNextElement())
        appendElement (text, *child);
    out += "</";
    appendName (out, element.getTagName());
    out += '>';
}

void StateBlobWriter::write (const juce::XmlElement& root, juce::MemoryBlock& dest) const
{
    Text text;
    text.chars = xmlHeader;
    appendElement (text, root);

    auto samplesOf = [] (const juce::AudioBuffer<float>& audio) {
        return (juce::int64) audio.getNumSamples() * audio.getNumChannels();
    };
    size_t size = 8 + text.chars.size() + 1;
    for (const auto& a : text.audio)
        size += (size_t) StateBlob::audioCharacterCount (samplesOf (*a.audio));
    dest.setSize (size, false);

    auto* blob = static_cast<char*> (dest.getData());
    writeLittleEndian (blob, xmlMagic);
    writeLittleEndian (blob + 4, (uint32_t) (size - 9));

    // The text between audio attributes is copied; the audio's characters are encoded in runs,
    // straight into their place.
    char* out = blob + 8;
    size_t copied = 0;
    std::vector<AudioRun> runs;
    for (const auto& a : text.audio)
    {
        std::memcpy (out, text.chars.data() + copied, a.at - copied);
        out += a.at - copied;
        copied = a.at;
        const auto samples = samplesOf (*a.audio);
        for (juce::int64 first = 0; first < samples; first += StateBlob::audioSamplesPerRun)
            runs.push_back ({ a.audio, first, std::min (samples, first + StateBlob::audioSamplesPerRun), out + first / 3 * 16 });
        out += StateBlob::audioCharacterCount (samples);
    }
    std::memcpy (out, text.chars.data() + copied, text.chars.size() - copied);
    out[text.chars.size() - copied] = 0;

    // A save is never cut short by a cancel flag of the calling thread, and takes few threads.
    const ParallelScope scope (nullptr);
    EncodeRuns encode { runs };
    parallelFor ((int) runs.size(), encode);
}
