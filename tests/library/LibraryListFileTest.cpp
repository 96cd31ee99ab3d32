/*
 * Pins down the XML file that stores the pack paths and the removed paths. Writing is checked byte
 * for byte and then read back. Reading is checked against damaged, oversized and malicious input,
 * for which it must return an empty optional instead of hanging, crashing or giving half a list.
 * The last test covers the choice of the default library folder.
 */
#include "library/LibraryListFile.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST (LibraryListFile, writesTheExactBytesAndReadsThemBack)
{
    LibraryList list;
    // The paths contain the characters &, <, > and the double quote, which have to be escaped
    // inside an attribute and restored on reading.
    list.packPaths = { "/music/Pack A", "/music/R&B <Loops>" };
    list.removedPaths = { "/old/\"quoted\"" };

    const ScratchFolder scratch;
    // The folder "sub" does not exist yet, so write has to create it.
    const auto file = scratch.get().getChildFile ("sub").getChildFile ("library.xml");
    ASSERT_TRUE (LibraryListFile::write (file, list));

    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "\r\n"
                                  "<VANTREL_GLOBAL_LIBRARY>\r\n"
                                  "  <PACK path=\"/music/Pack A\"/>\r\n"
                                  "  <PACK path=\"/music/R&amp;B &lt;Loops&gt;\"/>\r\n"
                                  "  <REMOVED path=\"/old/&quot;quoted&quot;\"/>\r\n"
                                  "</VANTREL_GLOBAL_LIBRARY>\r\n";
    // The file is loaded as raw bytes, so that the CRLF line ends and the lack of a byte order
    // mark are part of the comparison.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);

    const auto back = LibraryListFile::read (file);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->packPaths, list.packPaths);
    EXPECT_EQ (back->removedPaths, list.removedPaths);

    // Nothing but the temporary-file rename touched the folder.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST (LibraryListFile, anEmptyListIsOneSelfClosingRoot)
{
    // The blank line after the declaration stays even when there is nothing to list.
    EXPECT_EQ (LibraryListFile::toText ({}),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VANTREL_GLOBAL_LIBRARY/>\r\n");
}

TEST (LibraryListFile, readingIsCaseInsensitiveOnTagsAndIgnoresOtherElements)
{
    const auto list = LibraryListFile::parse ("<vantrel_global_library><pack path=\"/a\"/><OTHER path=\"/x\"/>"
                                              "<Removed path=\"/b\"/><PACK/><PACK><PACK path=\"/nested\"/></PACK></vantrel_global_library>");
    ASSERT_TRUE (list.has_value());
    // A PACK without a path is kept as an empty string, so a caller can meet empty entries. The
    // last PACK counts once, for itself; the one nested in it is ignored, because only direct
    // children of the root are read.
    EXPECT_EQ (list->packPaths, juce::StringArray ({ "/a", "", "" }));
    EXPECT_EQ (list->removedPaths, juce::StringArray ({ "/b" }));
}

TEST (LibraryListFile, hostileTextIsNotAList)
{
    // A hundred thousand tags that are opened and not closed. A parser that calls itself for each
    // level could run out of stack on this.
    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    // The last three cases differ in how the reference is broken: "&b c" has no semicolon, "&#;"
    // has no digits, and "&#x41" runs into the closing quote. The two DOCTYPE cases use an entity
    // that expands others and an external file.
    const char* const cases[] = {
        "",
        "not xml at all",
        "<VANTREL_GLOBAL_LIBRARY><PACK path=\"/a\"/>",                  // unterminated
        "<OTHER_ROOT><PACK path=\"/a\"/></OTHER_ROOT>",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<VANTREL_GLOBAL_LIBRARY><PACK path=\"&b;\"/></VANTREL_GLOBAL_LIBRARY>",
        "<!DOCTYPE x SYSTEM \"/etc/passwd\"><VANTREL_GLOBAL_LIBRARY/>",
        // Found by fuzzing: a malformed reference or a processing instruction inside the root sent
        // the framework's parser into an endless loop.
        "<?xml version=\"1.0\" e=coding=\"UTF-8\"?>\r\n\r\n<VANTREL_GLOBAL_LIBRARY>\r\n  <P>\r\n\r\n"
        "<VANTREL_GLOBAL_LIBRARY>\r&  <PACK path=\"ks/Vox &amp; Keys\"/>\r\n  <REMOV&#xpat<?xml version=\"1.0\" "
        "encoding=\"UTF-8\"?>\"/>\r\n</VA</VANTREL_GLOBAL_LIBRARY>\r\n",
        "<?\r\nl versio?\r\nl version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VANTREL_GLOBAL_LIBRARY>\r\n  <?xml vers "
        "encodUG-8\"?>\r\n\r_LIBRARY/>\r\ning=\"UBL_LIBRARY>\r\r\n",
        "<VANTREL_GLOBAL_LIBRARY><?pi?><PACK path=\"/a\"/></VANTREL_GLOBAL_LIBRARY>",
        "<VANTREL_GLOBAL_LIBRARY><PACK path=\"a &b c\"/></VANTREL_GLOBAL_LIBRARY>",
        "<VANTREL_GLOBAL_LIBRARY><PACK path=\"&#;\"/></VANTREL_GLOBAL_LIBRARY>",
        "<VANTREL_GLOBAL_LIBRARY><PACK path=\"&#x41\"/></VANTREL_GLOBAL_LIBRARY>",
    };
    for (const char* text : cases)
        EXPECT_FALSE (LibraryListFile::parse (text).has_value()) << text;

    EXPECT_FALSE (LibraryListFile::parse ("<VANTREL_GLOBAL_LIBRARY>" + deep).has_value());
    // The same nesting again, now behind a start tag whose quoted value contains "/>". That text
    // must not hide the depth that follows.
    EXPECT_FALSE (LibraryListFile::parse ("<VANTREL_GLOBAL_LIBRARY><PACK path=\"/>\">" + deep + "</VANTREL_GLOBAL_LIBRARY>").has_value());

    // Well-formed references stay readable, written ones included.
    const auto escaped = LibraryListFile::parse ("<VANTREL_GLOBAL_LIBRARY><PACK path=\"&lt;Vox &amp; Keys&#62;&#x41;\"/></VANTREL_GLOBAL_LIBRARY>");
    ASSERT_TRUE (escaped.has_value());
    // Named, decimal and hexadecimal references are all resolved: 62 is '>' and hexadecimal 41 is
    // 'A'.
    EXPECT_EQ (escaped->packPaths[0], "<Vox & Keys>A");

    // A '>' or "/>" inside a quoted value is ordinary text.
    const auto quoted = LibraryListFile::parse ("<VANTREL_GLOBAL_LIBRARY><PACK path=\"/a/>b\"/></VANTREL_GLOBAL_LIBRARY>");
    ASSERT_TRUE (quoted.has_value());
    EXPECT_EQ (quoted->packPaths[0], "/a/>b");
}

TEST (LibraryListFile, unreadableFilesGiveNothing)
{
    const ScratchFolder scratch;
    const auto dir = scratch.get();
    // Taken from toText, so the text itself is known to be good. The oversized file is then
    // refused for its length and not for its content.
    const auto valid = LibraryListFile::toText ({ { "/p" }, {} });

    EXPECT_FALSE (LibraryListFile::read (dir.getChildFile ("missing.xml")).has_value());
    EXPECT_FALSE (LibraryListFile::read (dir).has_value()) << "a folder";

    const auto fifo = dir.getChildFile ("fifo.xml");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (LibraryListFile::read (fifo).has_value()) << "a FIFO must not block the reader";

    const auto huge = dir.getChildFile ("huge.xml");
    {
        // The added spaces alone reach the limit, so the file is longer than maxFileBytes by the
        // length of the valid text. White space after the root is legal XML. The block closes the
        // stream, and so flushes it, before the file is read.
        juce::FileOutputStream out (huge);
        out << valid;
        out.writeRepeatedByte (' ', (size_t) LibraryListFile::maxFileBytes);
    }
    EXPECT_FALSE (LibraryListFile::read (huge).has_value());

    const auto badUtf8 = dir.getChildFile ("bad.xml");
    // C3 announces a two-byte character, but 28 is an opening bracket and not a continuation byte.
    // The size passed below leaves out the terminating zero.
    const char bytes[] = "<VANTREL_GLOBAL_LIBRARY><PACK path=\"/\xC3\x28\"/></VANTREL_GLOBAL_LIBRARY>";
    badUtf8.replaceWithData (bytes, sizeof (bytes) - 1);
    EXPECT_FALSE (LibraryListFile::read (badUtf8).has_value());

    const auto withBom = dir.getChildFile ("bom.xml");
    {
        juce::FileOutputStream out (withBom);
        // These three bytes are the UTF-8 byte order mark, which is accepted and skipped.
        out.write ("\xEF\xBB\xBF", 3);
        out << valid;
    }
    ASSERT_TRUE (LibraryListFile::read (withBom).has_value());
    EXPECT_EQ (LibraryListFile::read (withBom)->packPaths, juce::StringArray ({ "/p" }));
}

TEST (LibraryListFile, defaultFolderIsTheFirstCandidateWithAnEntry)
{
    const ScratchFolder scratch;
    const auto missing = scratch.get().getChildFile ("missing");
    const auto empty = scratch.get().getChildFile ("empty");
    const auto hiddenOnly = scratch.get().getChildFile ("hidden");
    const auto full = scratch.get().getChildFile ("full");
    empty.createDirectory();
    // Creating the file also creates the folder around it. The dot file makes the folder hold
    // hidden content only.
    hiddenOnly.getChildFile (".keep").create();
    full.getChildFile ("sub").createDirectory();

    EXPECT_EQ (firstUsableLibraryFolder ({ missing, empty, full }), full);
    // A hidden file counts as an entry, and so does the bare subfolder in the check above. With no
    // usable candidate the result is an empty juce::File.
    EXPECT_EQ (firstUsableLibraryFolder ({ empty, hiddenOnly, full }), hiddenOnly);
    EXPECT_EQ (firstUsableLibraryFolder ({ missing, empty }), juce::File());

    const auto candidates = defaultLibraryFolderCandidates();
    const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    ASSERT_EQ (candidates.size(), 3);
    // The order matters because the first folder with content wins: the one common to all users
    // comes before the two in the user's own data folder.
    EXPECT_EQ (candidates[0], juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Quillmoth/Library"));
    EXPECT_EQ (candidates[1], user.getChildFile ("Quillmoth/Library"));
    EXPECT_EQ (candidates[2], user.getChildFile ("Vantrel/Library"));
}
