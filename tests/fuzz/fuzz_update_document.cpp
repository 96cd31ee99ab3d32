// The update document of any bytes, read as the checker reads an answer's body: parsed, its
// version compared with this build's, and its address judged before it may reach the browser.
// The version order must be a strict order, and an address the checker would hand on must be a
// plain https address.
#include "FuzzSupport.h"

#include "ui/controls/QuillmothUpdate.h"

namespace
{
using namespace QuillmothUpdate;

/** What the browser is given must be an https address with a host, never read as an option or
    split by anything that treats blanks, quotes or '$' specially. */
bool isPlainHttpsAddress (const juce::String& url)
{
    if (! url.startsWithIgnoreCase ("https://") || url.length() > 2048 || url.containsAnyOf ("\"'$`"))
        return false;
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7f || juce::CharacterFunctions::isWhitespace (*p))
            return false;
    return juce::URL (url).getDomain().isNotEmpty();
}

void checkVersionOrder (const juce::String (&versions)[4])
{
    for (const auto& a : versions)
    {
        if (isNewerVersion (a, a))
            fuzzing::fail ("a version is newer than itself");
        for (const auto& b : versions)
        {
            if (isNewerVersion (a, b) && isNewerVersion (b, a))
                fuzzing::fail ("two versions are each newer than the other");
            for (const auto& c : versions)
                if (isNewerVersion (a, b) && isNewerVersion (b, c) && ! isNewerVersion (a, c))
                    fuzzing::fail ("the version order is not transitive");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto document = documentText (data, size);
    if (document.isEmpty())
        return 0;
    const auto release = parseRelease (document);
    if (release.version != release.version.trim() || release.url != release.url.trim())
        fuzzing::fail ("a release was read with blanks around its version or address");
    checkVersionOrder ({ release.version, currentVersion(), release.url, document });

    if (isSafeDownloadUrl (release.url) && ! isPlainHttpsAddress (release.url))
        fuzzing::fail ("an address the browser may not be given was judged safe");
    return 0;
}
