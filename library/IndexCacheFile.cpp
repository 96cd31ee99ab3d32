/*
 * Turns the map of indexed files into text and back. The text is a header line followed by one
 * line per entry, with size, modification time, category, loop flag and path separated by TABs.
 * Reading loads a size-limited file, insists on the exact header and then takes each usable line.
 * canStorePath is applied in both directions, so a path cannot break the line format.
 */
#include "library/IndexCacheFile.h"

#include "engine/UserDataFolder.h"
#include "library/SafeFileAccess.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace
{
constexpr int fieldCount = 5;
constexpr int32_t lowestCategory = -1;
constexpr int32_t highestCategory = 15;

/** Reads like the framework's integer conversion: optional blanks and sign, then digits up to the
    first other character; no digits read as 0. Saturates instead of overflowing. */
juce::int64 readInteger (const char* s, const char* end) noexcept
{
    while (s < end && (*s == ' ' || *s == '\t'))
        ++s;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+'))
        negative = (*s++ == '-');

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s)
    {
        const int digit = *s - '0';
        // Tested before multiplying, as signed overflow is undefined. After 922337203685477580 a
        // digit 7 still fits and an 8 saturates; for a negative number that gives the minimum,
        // which is then exact.
        if (value > (limit - digit) / 10)
            return negative ? std::numeric_limits<juce::int64>::min() : limit;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void appendInteger (std::string& out, juce::int64 value)
{
    // An int64 needs at most 20 characters, so the conversion cannot run out of room. to_chars
    // writes no terminator, hence the end pointer below.
    char buffer[24];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.append (buffer, result.ptr);
}

/** One entry line; false when it has too few fields or values that no save could have written. */
bool parseEntryLine (const char* line, const char* end, IndexCacheMap& into)
{
    const char* fields[fieldCount];
    const char* fieldEnds[fieldCount];
    const char* p = line;
    for (int f = 0; f < fieldCount; ++f)
    {
        fields[f] = p;
        // The first four fields must end in a TAB and the fifth runs to the line end: the fields
        // 1024, 500, 3, 1 and /a/kick.wav read as a 1024-byte loop of category 3.
        const char* tab = (f < fieldCount - 1) ? static_cast<const char*> (std::memchr (p, '\t', (size_t) (end - p))) : nullptr;
        if (f < fieldCount - 1 && tab == nullptr)
            return false;
        fieldEnds[f] = (tab != nullptr) ? tab : end;
        p = (tab != nullptr) ? tab + 1 : end;
    }
    // Anything after a fifth TAB is not part of the path.
    if (const char* extra = static_cast<const char*> (std::memchr (fields[4], '\t', (size_t) (end - fields[4]))))
        fieldEnds[4] = extra;

    std::string path (fields[4], fieldEnds[4]);
    const auto category = readInteger (fields[2], fieldEnds[2]);
    if (! IndexCacheFile::canStorePath (path) || category < lowestCategory || category > highestCategory)
        return false;

    IndexCacheEntry entry;
    entry.fileSize = readInteger (fields[0], fieldEnds[0]);
    entry.modifiedMs = readInteger (fields[1], fieldEnds[1]);
    entry.category = (int32_t) category;
    entry.isLoop = readInteger (fields[3], fieldEnds[3]) != 0;
    // A repeated path takes the values of its last line, and an entry already in the map is
    // replaced too.
    into.insert_or_assign (std::move (path), entry);
    return true;
}
} // namespace

juce::File IndexCacheFile::defaultLocation()
{
    return userDataFolder().getChildFile ("library_index.txt");
}

juce::File getIndexCacheFile()
{
    return IndexCacheFile::defaultLocation();
}

bool IndexCacheFile::canStorePath (const std::string& path) noexcept
{
    // The explicit length 4 keeps the NUL in the set; without it the string would end just before
    // the NUL.
    return ! path.empty() && path.find_first_of (std::string ("\t\r\n\0", 4)) == std::string::npos;
}

std::string IndexCacheFile::toText (const IndexCacheMap& entries)
{
    std::string text;
    text.reserve (entries.size() * 140 + 64);
    text += header;
    text += '\n';
    for (const auto& [path, entry] : entries)
    {
        if (! canStorePath (path))
            continue;
        appendInteger (text, entry.fileSize);
        text += '\t';
        appendInteger (text, entry.modifiedMs);
        text += '\t';
        appendInteger (text, entry.category);
        text += '\t';
        text += entry.isLoop ? '1' : '0';
        text += '\t';
        text += path;
        text += '\n';
    }
    return text;
}

bool IndexCacheFile::parse (const char* data, size_t size, IndexCacheMap& into)
{
    const char* const end = data + size;
    auto lineEnd = [end] (const char* from)
    {
        while (from < end && *from != '\n' && *from != '\r')
            ++from;
        return from;
    };
    auto nextLine = [end] (const char* from)
    {
        // CR LF, CR and LF each end one line. An empty line is later rejected for having no TAB.
        if (from < end && *from == '\r')
            ++from;
        if (from < end && *from == '\n')
            ++from;
        return from;
    };

    const char* first = lineEnd (data);
    const auto headerLength = std::strlen (header);
    // The length is compared first so that memcmp cannot read beyond shorter data. On a mismatch
    // the map is left untouched.
    if ((size_t) (first - data) != headerLength || std::memcmp (data, header, headerLength) != 0)
        return false;

    for (const char* line = nextLine (first); line < end;)
    {
        const char* stop = lineEnd (line);
        // A malformed line is skipped and the rest still loads.
        parseEntryLine (line, stop, into);
        line = nextLine (stop);
    }
    return true;
}

bool IndexCacheFile::read (const juce::File& file, IndexCacheMap& into)
{
    try
    {
        // Paths are copied into the map, so it does not depend on these bytes. An exception
        // partway leaves the entries parsed so far in the map.
        const auto bytes = readBoundedRegularFile (file, maxFileBytes);
        return bytes.has_value() && parse (static_cast<const char*> (bytes->getData()), bytes->getSize(), into);
    }
    catch (...)
    {
        return false;
    }
}
