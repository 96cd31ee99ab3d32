/*
 * Fixes the exact text of the library report: a total, one line per category in use, then the
 * files that could not be identified. Rows are added one by one, and the result is compared either
 * as saved bytes or as lines of text. Both forms matter, since the bytes show the CRLF line ends
 * and the lines show where the list stops.
 */
#include "library/LibraryReport.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
LibraryEntry row (const juce::String& path, int32_t category)
{
    return { juce::File (path), category, 0, false };
}

juce::String savedReport (const LibraryReport& report)
{
    // The scratch folder lasts only for this call, so the bytes are read before it returns.
    const ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("library_report.txt");
    EXPECT_TRUE (report.write (file));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}
} // namespace

TEST (LibraryReport, emptyLibrary)
{
    EXPECT_EQ (savedReport ({}),
               "QUILLMOTH - library report\r\n"
               "Files in the library: 0\r\n"
               "\r\n"
               "\r\n"
               "NOT IDENTIFIED (unreadable, silent or damaged files): 0\r\n");
}

TEST (LibraryReport, countsPerCategoryWithPaddedNamesThenTheUnidentifiedFiles)
{
    // The total is 12 kicks, 2 snares, 1 riser and 2 unidentified files, 17 in all. Category 16 is
    // beyond the last known one and is listed like -1. Names are padded to 18 columns, and
    // categories without files get no line.
    LibraryReport report;
    for (int i = 0; i < 12; ++i)
        report.add (row ("/p/kick" + juce::String (i) + ".wav", 0));
    report.add (row ("/p/snare.wav", 10));
    report.add (row ("/p/riser.wav", 15));
    // The literal is split because the 'c' of "cho" is a hex digit and would otherwise be read as
    // part of the escape before it.
    report.add (row (juce::String::fromUTF8 ("/p/\xC3\xA9" "cho.wav"), -1));
    report.add (row ("/p/odd.wav", 16));
    report.add (row ("/p/snare2.wav", 10));

    EXPECT_EQ (savedReport (report),
               juce::String::fromUTF8 ("QUILLMOTH - library report\r\n"
                                       "Files in the library: 17\r\n"
                                       "\r\n"
                                       "KICK              12\r\n"
                                       "SNARE             2\r\n"
                                       "RISER / IMPACT    1\r\n"
                                       "\r\n"
                                       "NOT IDENTIFIED (unreadable, silent or damaged files): 2\r\n"
                                       "  /p/\xC3\xA9" "cho.wav\r\n"
                                       "  /p/odd.wav\r\n"));
}

TEST (LibraryReport, listsAtMostAThousandUnidentifiedFilesInRowOrder)
{
    LibraryReport report;
    for (int i = 0; i < 1500; ++i)
        report.add (row ("/p/broken" + juce::String (i) + ".wav", -1));

    juce::StringArray lines;
    lines.addLines (report.toText());
    EXPECT_EQ (lines[1], "Files in the library: 1500");
    // The heading gives the full 1500 even though the list stops at 1000. The first path is at
    // index 5, so the thousandth is at 5 + 999 = 1004.
    EXPECT_EQ (lines[4], "NOT IDENTIFIED (unreadable, silent or damaged files): 1500");
    EXPECT_EQ (lines[5], "  /p/broken0.wav");
    EXPECT_EQ (lines[1004], "  /p/broken999.wav");
    EXPECT_EQ (lines.size(), 1005 + 1) << "1000 paths, then the empty text after the last line end";
}
