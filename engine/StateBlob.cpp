#include "engine/StateBlob.h"

#include "engine/ParallelJobs.h"
#include "library/SamplePreparation.h"
#include "library/XmlTextCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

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

/** Audio values shorter than this are left in the text: taking them out would gain nothing. */
constexpr size_t minTakenCharacters = 1024;

/** The XML text with the characters of every long audio value (="<digits>.<alphabet>") replaced
    by "#" and their number in taken. Only characters of the alphabet, which holds no markup, are
    replaced, so the text keeps its structure. */
std::string takeOutAudio (const char* text, size_t length, TakenAudio& taken)
{
    const auto& values = audioCharValues();
    std::string kept;
    size_t copied = 0;
    for (size_t i = 0; i + 1 < length; ++i)
    {
        if (text[i] != '=' || text[i + 1] != '"')
            continue;
        size_t start = i + 2;
        while (start < length && juce::CharacterFunctions::isDigit (text[start]))
            ++start;
        if (start == i + 2 || start >= length || text[start] != '.')
            continue;
        size_t end = ++start;
        while (end < length && values[(uint8_t) text[end]] >= 0)
            ++end;
        i = end - 1;   // '=' is outside the alphabet: no value begins inside this one
        if (end >= length || text[end] != '"' || end - start < minTakenCharacters)
            continue;
        kept.append (text + copied, start - copied);
        kept += taken.marker;
        kept += std::to_string (taken.texts.size());
        taken.texts.emplace_back (text + start, end - start);
        copied = end;
    }
    kept.append (text + copied, length - copied);
    return kept;
}
} // namespace

namespace
{
/** One tag of an XML text: its characters [start, end) and its name. */
struct Tag
{
    size_t start, end;
    std::string_view name;
    bool closing, selfClosing;
};

/** Calls fn (tag) for each element tag of the text in order, the way the parser reads them: no
    tags in comments, CDATA, declarations or processing instructions, quoted attribute values
    skipped whole. Stops when fn returns false. */
template <typename Fn>
void forEachTag (const char* text, size_t length, Fn&& fn)
{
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
        else
        {
            Tag tag { i, length, {}, i + 1 < length && text[i + 1] == '/', false };
            size_t nameStart = i + (tag.closing ? 2 : 1), nameEnd = nameStart;
            while (nameEnd < length && text[nameEnd] != '>' && text[nameEnd] != '/' && text[nameEnd] != '"'
                   && text[nameEnd] != '\'' && ! juce::CharacterFunctions::isWhitespace (text[nameEnd]))
                ++nameEnd;
            tag.name = std::string_view (text + nameStart, nameEnd - nameStart);
            char quote = 0;
            for (i = nameEnd; i < length; ++i)
            {
                const char c = text[i];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    tag.selfClosing = ! tag.closing && text[i - 1] == '/';
                    tag.end = ++i;
                    break;
                }
            }
            if (! fn (tag))
                return;
        }
    }
}

bool isEditLogTag (std::string_view name) noexcept
{
    // Tags match without regard to case; the text is not yet known to be UTF-8.
    constexpr std::string_view tag = "EDIT_LOG";
    return name.size() == tag.size()
           && std::equal (name.begin(), name.end(), tag.begin(), [] (char a, char b) { return (a >= 'a' && a <= 'z' ? (char) (a - 'a' + 'A') : a) == b; });
}

/** The text without the EDIT_LOG elements of more than maxOps children, each noted. */
std::string withoutLongEditLogs (std::string text, int maxOps)
{
    std::vector<std::pair<size_t, size_t>> cut;
    int depth = 0, logDepth = -1, children = 0;
    size_t logStart = 0;
    forEachTag (text.data(), text.size(), [&] (const Tag& tag) {
        if (tag.closing)
        {
            depth = std::max (0, depth - 1);
            if (depth == logDepth)
            {
                if (children > maxOps)
                {
                    cut.emplace_back (logStart, tag.end);
                    LoadNotes::note ("edit logs over " + juce::String (maxOps) + " ops refused (the lane keeps its edited audio)",
                                     "a log of " + juce::String (children) + " ops");
                }
                logDepth = -1;
            }
            return true;
        }
        if (logDepth >= 0 && depth == logDepth + 1)
            ++children;
        if (logDepth < 0 && ! tag.selfClosing && isEditLogTag (tag.name))
        {
            logDepth = depth;
            logStart = tag.start;
            children = 0;
        }
        if (! tag.selfClosing)
            ++depth;
        return true;
    });
    if (cut.empty())
        return text;
    std::string kept;
    kept.reserve (text.size());
    size_t copied = 0;
    for (const auto& [start, end] : cut)
    {
        kept.append (text, copied, start - copied);
        copied = end;
    }
    kept.append (text, copied, std::string::npos);
    return kept;
}

/** A marker no blob can be made to hold in advance. */
std::string newReferenceMarker()
{
    std::random_device device;   // the shared system Random is not safe on two restoring threads
    const auto bits = (juce::int64) (((uint64_t) device() << 32) ^ device());
    return "#" + juce::String::toHexString (bits).toStdString() + "x";
}
} // namespace

bool isShallowEnough (const char* text, size_t length, int depthLimit, int elementLimit) noexcept
{
    // One level per open tag, as the parser recurses.
    int depth = 0, elements = 0;
    bool shallow = true;
    forEachTag (text, length, [&] (const Tag& tag) {
        if (tag.closing)
            depth = std::max (0, depth - 1);
        else if (++depth > depthLimit || ++elements > elementLimit)
            return shallow = false;
        else if (tag.selfClosing)
            --depth;
        return true;
    });
    return shallow;
}

ParsedState parse (const void* data, size_t size, const char* tag)
{
    try
    {
        if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlMagic)
            return {};
        const auto declared = (int32_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (declared <= 0)
            return {};
        ParsedState state;
        state.audio.marker = newReferenceMarker();
        const auto text = withoutLongEditLogs (takeOutAudio (static_cast<const char*> (data) + 8,
                                                             std::min ((size_t) declared, size - 8), state.audio),
                                               maxLogOps);
        if (! isShallowEnough (text.data(), text.size(), maxNesting, maxElements) || ! isPlainXmlText (text.data(), text.size()))
            return {};

        state.root = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        if (state.root == nullptr || (tag != nullptr && ! state.root->hasTagName (tag)))
            return {};
        return state;
    }
    catch (...)
    {
        return {};
    }
}

namespace
{
/** Calls three (a, b, c) with the three samples of each group of samples first..end-1 in planar
    order, first a multiple of 3, then last (a, b) with the one or two left (b null for one). */
template <typename Sample, typename Three, typename Last>
void forEachGroup (Sample* const* channels, juce::int64 frames, juce::int64 first, juce::int64 end, Three&& three, Last&& last)
{
    auto at = [channels, frames] (juce::int64 s) { return channels[s / frames] + s % frames; };
    juce::int64 s = first;
    while (end - s >= 3)
    {
        const juce::int64 groups = std::min (frames - s % frames, end - s) / 3;
        if (groups == 0)
        {
            // Three samples across the end of one channel and the start of the next.
            three (at (s), at (s + 1), at (s + 2));
            s += 3;
            continue;
        }
        Sample* p = at (s);
        for (juce::int64 g = 0; g < groups; ++g, p += 3)
            three (p, p + 1, p + 2);
        s += groups * 3;
    }
    if (s < end)
        last (at (s), end - s == 2 ? at (s + 1) : nullptr);
}

uint32_t bitsOf (const float* sample) noexcept
{
    uint32_t word;   // the float's bits, which little-endian bytes hold lowest first
    std::memcpy (&word, sample, sizeof word);
    return word;
}

void setBits (float* sample, uint32_t word) noexcept
{
    std::memcpy (sample, &word, sizeof word);
}

/** The samples of a run of audio text: false when a character is outside the alphabet. */
bool decodeAudioCharacters (const char* in, float* const* channels, int frames, juce::int64 first, juce::int64 end) noexcept
{
    const auto& values = audioCharValues();
    int bad = 0;   // any character outside the alphabet makes it negative
    auto value = [&values, &bad, &in] (int k) {
        const int v = values[(uint8_t) in[k]];
        bad |= v;
        return (uint64_t) (v & 63);
    };
    forEachGroup (channels, frames, first, end,
        [&] (float* a, float* b, float* c) {
            uint64_t low = 0, high = 0;
            for (int k = 0; k < 10; ++k)
                low |= value (k) << (6 * k);
            const auto split = value (10);
            low |= split << 60;
            high = split >> 4;
            for (int k = 0; k < 5; ++k)
                high |= value (11 + k) << (2 + 6 * k);
            setBits (a, (uint32_t) low);
            setBits (b, (uint32_t) (low >> 32));
            setBits (c, (uint32_t) high);
            in += 16;
        },
        [&] (float* a, float* b) {
            uint64_t bits = 0;
            for (int k = 0; k < (int) audioCharacterCount (b == nullptr ? 1 : 2); ++k)
                bits |= value (k) << (6 * k);
            setBits (a, (uint32_t) bits);
            if (b != nullptr)
                setBits (b, (uint32_t) (bits >> 32));
        });
    return bad >= 0;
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
    forEachGroup (buffer.getArrayOfReadPointers(), buffer.getNumSamples(), first, end,
        [&out] (const float* a, const float* b, const float* c) {
            // 96 bits, 6 a character, lowest first.
            const uint64_t low = bitsOf (a) | (uint64_t) bitsOf (b) << 32;
            const uint32_t high = bitsOf (c);
            for (int k = 0; k < 10; ++k)
                out[k] = audioAlphabet[(low >> (6 * k)) & 63];
            out[10] = audioAlphabet[(low >> 60) | ((high & 3) << 4)];
            for (int k = 0; k < 5; ++k)
                out[11 + k] = audioAlphabet[(high >> (2 + 6 * k)) & 63];
            out += 16;
        },
        [&out] (const float* a, const float* b) {
            // Their bits, then zeros up to a whole character.
            const uint64_t bits = bitsOf (a) | (b != nullptr ? (uint64_t) bitsOf (b) << 32 : 0);
            for (int k = 0; k < (int) audioCharacterCount (b == nullptr ? 1 : 2); ++k)
                out[k] = audioAlphabet[(bits >> (6 * k)) & 63];
        });
}

SharedAudioBuffer decodeAudio (const juce::String& text, TakenAudio& taken, juce::int64 frames, juce::int64 channels,
                               juce::int64 maxSamples, const juce::String& what)
{
    auto refuse = [&what] (const char* why) {
        LoadNotes::note (juce::String ("audio blocks refused: ") + why, what);
        return SharedAudioBuffer();
    };
    if (frames < 1 || (channels != 1 && channels != 2) || frames > maxSamples / channels)
        return refuse ("sizes out of range");
    const juce::int64 samples = frames * channels;

    // The count before the dot and the length of what follows must match before anything is
    // allocated; the text is then decoded straight into the samples, in runs on a few threads.
    const char* raw = text.toRawUTF8();
    const char* dot = std::strchr (raw, '.');
    const auto count = juce::String (samples * 4);
    if (dot == nullptr || (size_t) (dot - raw) != count.getNumBytesAsUTF8()
        || std::memcmp (raw, count.toRawUTF8(), (size_t) (dot - raw)) != 0)
        return refuse ("byte count does not match");
    std::string_view characters (dot + 1);
    std::optional<size_t> takenText;
    if (! characters.empty() && characters[0] == '#')
    {
        // Only the reader's own references, each once: a blob cannot make one text decode many times.
        if (characters.compare (0, taken.marker.size(), taken.marker) != 0 || characters.size() > taken.marker.size() + 10)
            return refuse ("a reference the reader did not make");
        const auto digits = juce::String (dot + 1 + taken.marker.size());
        const auto number = parseInteger (digits.getCharPointer(), -1, -1, (juce::int64) taken.texts.size());
        if (number < 0 || number >= (juce::int64) taken.texts.size() || juce::String (number) != digits)
            return refuse ("a reference the reader did not make");
        taken.decoded.resize (taken.texts.size(), false);
        if (taken.decoded[(size_t) number])
            return refuse ("a text referred to twice");
        takenText = (size_t) number;
        characters = taken.texts[(size_t) number];
    }
    if ((juce::int64) characters.size() != audioCharacterCount (samples))
        return refuse ("text length does not match");
    if (samples * 4 > taken.budgetBytes)
        return refuse ("over the state's audio budget");
    taken.budgetBytes -= samples * 4;
    if (takenText)
        taken.decoded[*takenText] = true;

    try
    {
        auto buffer = std::make_shared<juce::AudioBuffer<float>> ((int) channels, (int) frames);
        struct DecodeRuns
        {
            std::string_view characters;
            float* const* channels;   // taken once: asking the buffer marks it, which no two threads may do at once
            int frames;
            juce::int64 samples;
            std::atomic<bool> bad { false };

            void run (int i) noexcept
            {
                const juce::int64 first = i * audioSamplesPerRun;
                if (! decodeAudioCharacters (characters.data() + first / 3 * 16, channels, frames, first,
                                             std::min (samples, first + audioSamplesPerRun)))
                    bad = true;
            }
        } decode { characters, buffer->getArrayOfWritePointers(), buffer->getNumSamples(), samples };
        const ParallelScope fewThreads (nullptr);
        if (parallelFor ((int) ((samples + audioSamplesPerRun - 1) / audioSamplesPerRun), decode).failedItems > 0
            || decode.bad)
            return refuse ("characters outside the encoding");
        replaceNonFiniteSamples (*buffer);
        return buffer;
    }
    catch (const std::bad_alloc&)
    {
        return refuse ("out of memory");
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

namespace
{
thread_local LoadNotes* currentNotes = nullptr;

/** The value clamped to low..high; a value that needed it is noted. */
template <typename Value>
Value clampNoted (Value value, Value low, Value high, const char* name)
{
    if (value < low || value > high)
        LoadNotes::note ("values out of range clamped", name);
    return juce::jlimit (low, high, value);
}
} // namespace

LoadNotes::LoadNotes() noexcept : outer (currentNotes)
{
    currentNotes = this;
}

LoadNotes::~LoadNotes()
{
    currentNotes = outer;
}

void LoadNotes::note (const juce::String& kind, const juce::String& where)
{
    if (currentNotes == nullptr)
        return;
    auto& kinds = currentNotes->kinds;
    for (auto& k : kinds)
        if (k.kind == kind)
        {
            ++k.count;
            return;
        }
    kinds.push_back ({ kind, where, 1 });
}

juce::StringArray LoadNotes::lines() const
{
    juce::StringArray result;
    for (const auto& k : kinds)
        result.add (k.kind + ": " + (k.count == 1 ? k.first : juce::String (k.count) + ", the first " + k.first));
    return result;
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
    return (float) clampNoted (readDouble (e, name, fallback), (double) low, (double) high, name);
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
    return clampNoted (readInt (e, name, fallback), low, high, name);
}

bool readBool (const juce::XmlElement& e, const char* name, bool fallback)
{
    return e.getBoolAttribute (name, fallback);
}
} // namespace StateBlob
