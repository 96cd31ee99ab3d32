/*
 * Turns the library list into XML text and back, and picks the default library folder. A read
 * passes through ever stricter steps: a size-limited read, the byte checks, a scan of the markup,
 * and only then the recursive parser, whose tree is copied into a LibraryList. A write builds the
 * whole text first and then replaces the file in one step. Exceptions in either direction end
 * here, as an empty result or false.
 */
#include "library/LibraryListFile.h"

#include "engine/UserDataFolder.h"
#include "library/SafeFileAccess.h"
#include "library/XmlTextCheck.h"

#include <cstring>

namespace
{
constexpr const char* packTag = "PACK";
constexpr const char* removedTag = "REMOVED";
constexpr const char* pathAttribute = "path";

// The list is two levels deep; anything much deeper is not ours and could exhaust the parser's stack.
constexpr int maxElementDepth = 16;

/**
    A cheap look at the markup before the framework's recursive parser sees it: refuses document
    type declarations (their entities can expand without bound or name other files) and nesting
    deeper than maxDepth. Quoted attribute values are skipped so that a '>' inside one is harmless.
*/
bool hasSafeXmlShape (const char* s, size_t n, int maxDepth)
{
    // The length is compared first, so a literal that would run past the end of the text is a
    // mismatch and not a read beyond it.
    auto startsWith = [s, n] (size_t at, const char* literal)
    {
        const auto length = std::strlen (literal);
        return at + length <= n && std::memcmp (s + at, literal, length) == 0;
    };
    auto skipPast = [s, n] (size_t from, const char* terminator) -> size_t
    {
        const auto length = std::strlen (terminator);
        for (size_t i = from; i + length <= n; ++i)
            if (std::memcmp (s + i, terminator, length) == 0)
                return i + length;
        // One past n means the terminator is missing. Plain n cannot serve for that, as it is the
        // valid result for a terminator that ends the text.
        return n + 1;
    };

    int depth = 0;
    for (size_t i = 0; i < n;)
    {
        if (s[i] != '<')
        {
            ++i;
            continue;
        }

        // Comments and CDATA sections also begin with "<!", so they must be recognised before the
        // branch that refuses every other such declaration.
        if (startsWith (i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = skipPast (i + 9, "]]>");
        else if (startsWith (i, "<!"))
            return false;
        else if (startsWith (i, "<?"))
            i = skipPast (i + 2, "?>");
        else
        {
            const bool closing = startsWith (i, "</");
            size_t j = i + 1;
            char quote = 0;
            // Looks for the '>' that ends the tag. Inside a quoted value only the same quote
            // character closes it, so an apostrophe within double quotes changes nothing.
            for (; j < n; ++j)
            {
                const char c = s[j];
                if (quote != 0)
                    quote = (c == quote) ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            // The text ended inside a tag or an open quote.
            if (j >= n)
                return false;

            // A self-closing tag leaves the depth alone. The root raises it to 1 and each
            // self-closing PACK keeps it there; with a limit of 16, a 17th element opened inside
            // the others is refused.
            if (closing)
                --depth;
            else if (s[j - 1] != '/' && ++depth > maxDepth)
                return false;
            i = j + 1;
        }

        // Only the n + 1 of skipPast gets here: a comment, CDATA section or processing instruction
        // that never ends.
        if (i > n)
            return false;
    }
    return true;
}
} // namespace

juce::File LibraryListFile::defaultLocation()
{
    return userDataFolder().getChildFile ("library.xml");
}

juce::String LibraryListFile::toText (const LibraryList& list)
{
    juce::XmlElement root (rootTag);
    for (const auto& path : list.packPaths)
        root.createNewChildElement (packTag)->setAttribute (pathAttribute, path);
    for (const auto& path : list.removedPaths)
        root.createNewChildElement (removedTag)->setAttribute (pathAttribute, path);

    juce::MemoryOutputStream out;
    root.writeTo (out, juce::XmlElement::TextFormat());
    return out.toUTF8();
}

std::optional<LibraryList> LibraryListFile::parse (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    // Both checks must stay ahead of parseXML, since the limit on nesting protects the parser's
    // own recursion.
    if (! hasSafeXmlShape (utf8, std::strlen (utf8), maxElementDepth) || ! isPlainXmlText (utf8, std::strlen (utf8)))
        return std::nullopt;

    const auto root = juce::parseXML (text);
    if (root == nullptr || ! root->hasTagName (rootTag))
        return std::nullopt;

    LibraryList list;
    // Elements with other tags are skipped, and the paths keep the order of their elements within
    // each of the two lists.
    for (auto* child : root->getChildIterator())
    {
        if (child->hasTagName (packTag))
            list.packPaths.add (child->getStringAttribute (pathAttribute));
        else if (child->hasTagName (removedTag))
            list.removedPaths.add (child->getStringAttribute (pathAttribute));
    }
    return list;
}

std::optional<LibraryList> LibraryListFile::read (const juce::File& file)
{
    try
    {
        const auto bytes = readBoundedRegularFile (file, maxFileBytes);
        if (! bytes.has_value())
            return std::nullopt;

        auto* data = static_cast<const char*> (bytes->getData());
        auto size = bytes->getSize();
        // A leading UTF-8 byte order mark is optional and is not part of the text, so its three
        // bytes are stepped over before the checks.
        if (size >= 3 && std::memcmp (data, "\xEF\xBB\xBF", 3) == 0)
        {
            data += 3;
            size -= 3;
        }
        // A zero byte has to be refused here: parse measures the text with strlen, so anything
        // behind the zero would escape its checks.
        if (std::memchr (data, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (data, (int) size))
            return std::nullopt;

        return parse (juce::String::fromUTF8 (data, (int) size));
    }
    catch (...)
    {
        return std::nullopt;
    }
}

bool LibraryListFile::write (const juce::File& file, const LibraryList& list)
{
    try
    {
        const auto text = toText (list);
        // The byte count leaves out the terminating zero. Were it written too, read would refuse
        // the file for containing a zero byte.
        return replaceFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    catch (...)
    {
        return false;
    }
}

juce::Array<juce::File> defaultLibraryFolderCandidates()
{
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // The machine-wide folder comes before the user's own, so it wins when both hold something.
    return { common.getChildFile ("Quillmoth").getChildFile ("Library"),
             user.getChildFile ("Quillmoth").getChildFile ("Library"),
             userDataFolder().getChildFile ("Library") };
}

juce::File firstUsableLibraryFolder (const juce::Array<juce::File>& candidates)
{
    // A fresh iterator that differs from the default-constructed end iterator has found an entry,
    // which settles the question without listing the folder. The search does not descend, and an
    // empty subfolder counts as an entry.
    for (const auto& folder : candidates)
        if (folder.isDirectory()
            && juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories) != juce::RangedDirectoryIterator())
            return folder;
    return {};
}

juce::File findDefaultLibraryFolder()
{
    return firstUsableLibraryFolder (defaultLibraryFolderCandidates());
}
