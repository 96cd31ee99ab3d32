/*
 * Screens XML text in one pass and refuses it at the first invalid encoding, late processing
 * instruction or malformed reference.
 */
#include "library/XmlTextCheck.h"

#include <juce_core/juce_core.h>

#include <cctype>
#include <climits>
#include <cstring>

bool isPlainXmlText (const char* text, size_t length) noexcept
{
    // The framework's parser reads past the end of text that is not UTF-8.
    if (length > (size_t) INT_MAX || ! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return false;
    bool seenElement = false;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == '<' && i + 1 < length)
        {
            // Any '<' not followed by '?' sets the flag, so "<?" is refused even after a mere
            // comment or doctype.
            if (text[i + 1] == '?' && seenElement)
                return false;
            seenElement = seenElement || text[i + 1] != '?';
        }
        if (text[i] != '&')
            continue;
        const char* rest = text + i + 1;
        const size_t left = length - i - 1;
        auto startsWith = [rest, left] (const char* name) {
            const size_t n = std::strlen (name);
            // Testing the length first keeps memcmp inside the text when a name is cut off at its
            // end.
            return n <= left && std::memcmp (rest, name, n) == 0;
        };
        if (startsWith ("amp;") || startsWith ("lt;") || startsWith ("gt;") || startsWith ("quot;") || startsWith ("apos;"))
            continue;
        if (left < 2 || rest[0] != '#')
            return false;
        const bool hex = rest[1] == 'x' || rest[1] == 'X';
        size_t j = hex ? 2 : 1, digits = 0;
        // Counting stops at nine digits, enough to refuse an overlong number. For "&#x41;" j runs
        // from 2 to 4, where the ';' must stand.
        for (; j < left && digits <= 8; ++j, ++digits)
            if (! (hex ? std::isxdigit ((unsigned char) rest[j]) : std::isdigit ((unsigned char) rest[j])))
                break;
        if (digits < 1 || digits > 8 || j >= left || rest[j] != ';')
            return false;
    }
    return true;
}
