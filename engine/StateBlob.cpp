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

namespace
{
uint32_t sampleBits (const float* sample) noexcept
{
    uint32_t word;   // the float's bits, which little-endian bytes hold lowest first
    std::memcpy (&word, sample, sizeof word);
    return word;
}

/** Sixteen characters of three samples: 96 bits, 6 a character, lowest first. */
void encodeThreeSamples (uint32_t s0, uint32_t s1, uint32_t s2, char* out) noexcept
{
    const uint64_t low = s0 | (uint64_t) s1 << 32;
    for (int k = 0; k < 10; ++k)
        out[k] = audioAlphabet[(low >> (6 * k)) & 63];
    out[10] = audioAlphabet[(low >> 60) | ((s2 & 3) << 4)];
    for (int k = 0; k < 5; ++k)
        out[11 + k] = audioAlphabet[(s2 >> (2 + 6 * k)) & 63];
}
} // namespace

juce::int64 audioCharacterCount (juce::int64 samples) noexcept
{
    return (samples * 32 + 5) / 6;
}

juce::int64 encodedAudioLength (juce::int64 samples) noexcept
{
    return juce::String (samples * 4).length() + 1 + audioCharacterCount (samples);
}

void encodeAudioCharacters (const juce::AudioBuffer<float>& buffer, juce::int64 first, juce::int64 end, char* out) noexcept
{
    const juce::int64 frames = buffer.getNumSamples();
    auto sample = [&buffer, frames] (juce::int64 s) {
        return sampleBits (buffer.getReadPointer ((int) (s / frames)) + s % frames);
    };
    juce::int64 s = first;
    while (end - s >= 3)
    {
        const juce::int64 frame = s % frames;
        const juce::int64 groups = std::min (frames - frame, end - s) / 3;
        if (groups == 0)
        {
            // Three samples across the end of one channel and the start of the next.
            encodeThreeSamples (sample (s), sample (s + 1), sample (s + 2), out);
            s += 3;
            out += 16;
            continue;
        }
        const float* in = buffer.getReadPointer ((int) (s / frames)) + frame;
        for (juce::int64 g = 0; g < groups; ++g, in += 3, out += 16)
            encodeThreeSamples (sampleBits (in), sampleBits (in + 1), sampleBits (in + 2), out);
        s += groups * 3;
    }
    if (s == end)
        return;
    // The last one or two samples: their bits, then zeros up to a whole character.
    const juce::int64 left = end - s;
    const uint64_t bits = sample (s) | (left == 2 ? (uint64_t) sample (s + 1) << 32 : 0);
    for (int k = 0; k < (int) audioCharacterCount (left); ++k)
        out[k] = audioAlphabet[(bits >> (6 * k)) & 63];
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
