#include "engine/StateBlob.h"

#include "library/SamplePreparation.h"
#include "library/XmlTextCheck.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace StateBlob
{
namespace
{
constexpr uint32_t xmlMagic = 0x21324356;

/** Position just after the first occurrence of marker at or after from, or length. */
size_t skipPast (const char* text, size_t length, size_t from, const char* marker) noexcept
{
    const size_t m = std::strlen (marker);
    for (size_t i = from; i + m <= length; ++i)
        if (std::memcmp (text + i, marker, m) == 0)
            return i + m;
    return length;
}

bool startsWith (const char* text, size_t length, size_t at, const char* marker) noexcept
{
    const size_t m = std::strlen (marker);
    return at + m <= length && std::memcmp (text + at, marker, m) == 0;
}

/** The framework's 6-bit alphabet of audio text, and the table from byte to value (-1 outside it). */
constexpr const char audioAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

const std::array<int8_t, 256>& audioCharValues() noexcept
{
    static const auto table = [] {
        std::array<int8_t, 256> values;
        values.fill (-1);
        for (int8_t v = 0; v < 64; ++v)
            values[(uint8_t) audioAlphabet[v]] = v;
        return values;
    }();
    return table;
}
} // namespace

bool isShallowEnough (const char* text, size_t length, int maxDepth, int maxElements) noexcept
{
    // Counts the way the parser recurses: one level per open tag, none for comments, CDATA,
    // declarations or processing instructions, quoted attribute values skipped whole.
    int depth = 0, elements = 0;
    size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith (text, length, i, "<!--"))
            i = skipPast (text, length, i + 4, "-->");
        else if (startsWith (text, length, i, "<![CDATA["))
            i = skipPast (text, length, i + 9, "]]>");
        else if (startsWith (text, length, i, "<?"))
            i = skipPast (text, length, i + 2, "?>");
        else if (startsWith (text, length, i, "<!"))
            i = skipPast (text, length, i + 2, ">");
        else if (startsWith (text, length, i, "</"))
        {
            depth = std::max (0, depth - 1);
            i = skipPast (text, length, i + 2, ">");
        }
        else
        {
            if (++depth > maxDepth || ++elements > maxElements)
                return false;
            char quote = 0;
            for (++i; i < length; ++i)
            {
                const char c = text[i];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    if (text[i - 1] == '/')
                        --depth;
                    ++i;
                    break;
                }
            }
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size)
{
    try
    {
        if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlMagic)
            return {};
        const auto declared = (int32_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (declared <= 0)
            return {};
        const auto* text = static_cast<const char*> (data) + 8;
        const size_t length = std::min ((size_t) declared, size - 8);
        if (! isShallowEnough (text, length, maxNesting, maxElements) || ! isPlainXmlText (text, length))
            return {};

        auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) length));
        if (xml == nullptr || ! xml->hasTagName (rootTag))
            return {};
        return xml;
    }
    catch (...)
    {
        return {};
    }
}

juce::String encodeAudio (const juce::AudioBuffer<float>& buffer)
{
    // The framework's base-64 text ("<bytes>.<characters>"), written straight from the samples:
    // each float's little-endian bits, 6 bits a character, lowest first.
    const int frames = buffer.getNumSamples();
    const auto bytes = (juce::int64) frames * buffer.getNumChannels() * 4;
    const auto count = juce::String (bytes);
    const auto length = (size_t) encodedAudioLength (bytes / 4);

    // Written in place: the text is plain ASCII, and building it through the framework's
    // character-by-character conversion would cost more than the encoding.
    juce::String text;
    text.preallocateBytes (length + 1);
    char* out = text.getCharPointer().getAddress();
    std::memcpy (out, count.toRawUTF8(), count.getNumBytesAsUTF8());
    out += count.getNumBytesAsUTF8();
    *out++ = '.';

    uint64_t pending = 0;
    int pendingBits = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* in = buffer.getReadPointer (c);
        for (int i = 0; i < frames; ++i)
        {
            uint32_t word;
            std::memcpy (&word, in + i, sizeof word);
            pending |= (uint64_t) word << pendingBits;
            for (pendingBits += 32; pendingBits >= 6; pendingBits -= 6)
            {
                *out++ = audioAlphabet[pending & 63];
                pending >>= 6;
            }
        }
    }
    if (pendingBits > 0)
        *out++ = audioAlphabet[pending & 63];
    *out = 0;
    return text;
}

juce::int64 encodedAudioLength (juce::int64 samples) noexcept
{
    const juce::int64 bytes = samples * 4;
    return juce::String (bytes).length() + 1 + (bytes * 8 + 5) / 6;
}

SharedAudioBuffer decodeAudio (const juce::String& text, juce::int64 frames, juce::int64 channels, juce::int64 maxSamples)
{
    if (frames < 1 || (channels != 1 && channels != 2) || frames > maxSamples / channels)
        return {};
    const juce::int64 bytes = frames * channels * 4;

    // The count before the dot and the length of what follows must match before anything is
    // allocated; the text is then decoded straight into the samples, 6 bits a character, lowest first.
    const char* raw = text.toRawUTF8();
    const char* dot = std::strchr (raw, '.');
    const auto count = juce::String (bytes);
    if (dot == nullptr || (size_t) (dot - raw) != count.getNumBytesAsUTF8()
        || std::memcmp (raw, count.toRawUTF8(), (size_t) (dot - raw)) != 0)
        return {};
    const char* p = dot + 1;
    if ((juce::int64) std::strlen (p) != (bytes * 8 + 5) / 6)
        return {};

    try
    {
        const auto& values = audioCharValues();
        auto buffer = std::make_shared<juce::AudioBuffer<float>> ((int) channels, (int) frames);
        uint64_t pending = 0;
        int pendingBits = 0;
        for (int c = 0; c < (int) channels; ++c)
        {
            float* out = buffer->getWritePointer (c);
            for (int i = 0; i < (int) frames; ++i)
            {
                while (pendingBits < 32)
                {
                    const int v = values[(uint8_t) *p++];
                    if (v < 0)
                        return {};
                    pending |= (uint64_t) v << pendingBits;
                    pendingBits += 6;
                }
                const auto word = (uint32_t) pending;   // little-endian float bits
                std::memcpy (out + i, &word, sizeof word);
                pending >>= 32;
                pendingBits -= 32;
            }
        }
        for (; *p != 0; ++p)
            if (values[(uint8_t) *p] < 0)
                return {};
        replaceNonFiniteSamples (*buffer);
        return buffer;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

juce::int64 parseInteger (juce::String::CharPointerType p, juce::int64 fallback, juce::int64 low, juce::int64 high)
{
    p.incrementToEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';
    if (! juce::CharacterFunctions::isDigit (*p))
        return fallback;
    // Accumulate towards the limit of the sign, saturating instead of overflowing.
    const juce::int64 limit = negative ? low : high;
    juce::int64 value = 0;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        const juce::int64 digit = *p - '0';
        if (negative)
            value = value < (limit + digit) / 10 ? limit : value * 10 - digit;
        else
            value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}

double readDouble (const juce::XmlElement& e, const char* name, double fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    const double value = e.getDoubleAttribute (name, fallback);
    return std::isfinite (value) ? value : fallback;
}

float readFloat (const juce::XmlElement& e, const char* name, float fallback, float low, float high)
{
    return (float) juce::jlimit ((double) low, (double) high, readDouble (e, name, fallback));
}

int readInt (const juce::XmlElement& e, const char* name, int fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    return (int) parseInteger (e.getStringAttribute (name).getCharPointer(), 0,
                               std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

int readIntClamped (const juce::XmlElement& e, const char* name, int fallback, int low, int high)
{
    return juce::jlimit (low, high, readInt (e, name, fallback));
}

bool readBool (const juce::XmlElement& e, const char* name, bool fallback)
{
    return e.getBoolAttribute (name, fallback);
}
} // namespace StateBlob
