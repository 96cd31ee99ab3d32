/*
 * Covers the text form of the index cache and the background writer that saves it. The text is a
 * header line followed by one line per entry: four TAB-separated values, then the path. Tests turn
 * maps into text and back, feed parse() damaged headers and lines, and give read() paths it must
 * refuse. The last test holds a write open with a hook to see how saves that arrive meanwhile are
 * handled.
 */
#include "library/IndexCacheFile.h"
#include "library/IndexCacheWriter.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
std::string headerLine() { return std::string (IndexCacheFile::header) + "\n"; }

// Drops the return value of parse(), so a refused text shows up as an empty map.
IndexCacheMap parsed (const std::string& text)
{
    IndexCacheMap map;
    IndexCacheFile::parse (text.data(), text.size(), map);
    return map;
}
} // namespace

TEST (IndexCacheFile, roundTripsExactBytes)
{
    IndexCacheMap map;
    map["/p/Kick 01.wav"] = { 123456, 1700000000123, 0, false };
    // Negative numbers, a category of -1 and a path with multi-byte UTF-8 must all survive the
    // round trip.
    map["/p/\xC3\xA9t\xC3\xA9 Loop.wav"] = { -5, -1700000000000, -1, true };
    const auto text = IndexCacheFile::toText (map);

    // One line per entry in map order; only the set of lines is fixed.
    juce::StringArray lines;
    lines.addTokens (juce::String::fromUTF8 (text.data(), (int) text.size()), "\n", "");
    // Header, two entries and the empty piece after the final LF make four.
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[0], "QMINDEX 8");
    EXPECT_EQ (lines[3], "") << "every line ends with one LF";
    EXPECT_TRUE (lines.contains ("123456\t1700000000123\t0\t0\t/p/Kick 01.wav"));
    EXPECT_TRUE (lines.contains (juce::String::fromUTF8 ("-5\t-1700000000000\t-1\t1\t/p/\xC3\xA9t\xC3\xA9 Loop.wav")));
    EXPECT_EQ (text.find ('\r'), std::string::npos);

    EXPECT_EQ (parsed (text), map);
    EXPECT_EQ (IndexCacheFile::toText ({}), headerLine());
}

TEST (IndexCacheFile, anotherHeaderLoadsNothing)
{
    // The header must match in full: a trailing space, lower case, a leading byte order mark or
    // one more digit is enough to refuse the text.
    for (const std::string header : { "QMINDEX 7", "QMINDEX 8 ", "qmindex 8", "\xEF\xBB\xBFQMINDEX 8", "", "QMINDEX 80" })
    {
        IndexCacheMap map;
        // The entry line itself is valid, so an empty map can be due only to the header.
        const auto text = header + "\n1\t2\t3\t0\t/p/a.wav\n";
        EXPECT_FALSE (IndexCacheFile::parse (text.data(), text.size(), map)) << header;
        EXPECT_TRUE (map.empty()) << header;
    }
    EXPECT_EQ (parsed ("QMINDEX 8\r\n1\t2\t3\t0\t/p/a.wav\r\n").size(), 1u) << "CRLF files are read too";
}

TEST (IndexCacheFile, linesAreJudgedOneByOne)
{
    const auto map = parsed (headerLine()
                             + "1\t2\t3\t0\t/dup.wav\n"
                             + "9\t9\t5\t1\t/dup.wav\n"                 // later line wins
                             + "1\t2\t3\t0\n"                           // four fields
                             + "\n"
                             + "x\t2y\t7\t\t/nonnumeric.wav\n"            // non-numeric reads as 0
                             + "1\t2\t99\t0\t/badcategory.wav\n"          // no save writes this category
                             + "1\t2\t-2\t0\t/negative.wav\n"
                             + "1\t2\t3\t0\t/tab\tafter.wav\textra\n"      // the part after a TAB is lost
                             + "99999999999999999999999\t-99999999999999999999999\t15\t-3\t/big.wav\n"
                             + "1\t2\t3\t1\t\n"                           // empty path
                             + "1\t2\t3\t1\t/last.wav");                  // no final LF
    // Five paths remain: the duplicate once, then /nonnumeric.wav, /tab, /big.wav and /last.wav.
    // Lines with too few fields, a category of 99 or -2, or an empty path are skipped without
    // ending the parse.
    EXPECT_EQ (map.size(), 5u);
    EXPECT_EQ (map.at ("/dup.wav"), (IndexCacheEntry { 9, 9, 5, true }));
    // Numbers are read up to the first non-digit, so "x" gives 0 and "2y" gives 2. The empty flag
    // reads as false.
    EXPECT_EQ (map.at ("/nonnumeric.wav"), (IndexCacheEntry { 0, 2, 7, false }));
    EXPECT_EQ (map.at ("/tab"), (IndexCacheEntry { 1, 2, 3, false }));
    // Numbers beyond 64 bits stop at the nearest limit instead of wrapping, and a flag of -3
    // counts as true because it is not zero.
    EXPECT_EQ (map.at ("/big.wav"), (IndexCacheEntry { std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min(), 15, true }));
    EXPECT_EQ (map.at ("/last.wav"), (IndexCacheEntry { 1, 2, 3, true }));
}

TEST (IndexCacheFile, pathsThatWouldBreakALineAreNotWritten)
{
    IndexCacheMap map;
    map["/ok.wav"] = { 1, 2, 3, false };
    // TAB separates fields and CR or LF ends a line, so such a path would come back as a different
    // entry. It is left out and the rest of the map is still saved.
    for (const char* bad : { "/a\tb.wav", "/a\nb.wav", "/a\rb.wav" })
        map[bad] = { 1, 2, 3, false };
    // The explicit length of 8 is needed, because a plain literal would end at the zero byte and
    // store "/a".
    map[std::string ("/a\0b.wav", 8)] = { 1, 2, 3, false };

    EXPECT_EQ (IndexCacheFile::toText (map), headerLine() + "1\t2\t3\t0\t/ok.wav\n");
}

TEST (IndexCacheFile, unreadableFilesLoadNothing)
{
    const ScratchFolder scratch;
    IndexCacheMap map;
    EXPECT_FALSE (IndexCacheFile::read (scratch.get().getChildFile ("missing.txt"), map));
    // A folder is refused just like a missing file.
    EXPECT_FALSE (IndexCacheFile::read (scratch.get(), map));

    // The header is valid and the file is ten bytes over the limit, so size is the reason for
    // refusal. The inner block closes the stream, which flushes it before the read.
    const auto huge = scratch.get().getChildFile ("huge.txt");
    {
        juce::FileOutputStream out (huge);
        out << "QMINDEX 8\n";
        out.writeRepeatedByte ('1', (size_t) IndexCacheFile::maxFileBytes);
    }
    EXPECT_FALSE (IndexCacheFile::read (huge, map));
    EXPECT_TRUE (map.empty());
}

TEST (IndexCacheWriter, aSaveDuringAWriteIsWrittenAfterIt)
{
    clearLibraryFiles();
    std::promise<void> firstWriteStarted, letWritesGo;
    // Shared, because the hook keeps its own copy of the future and has to stay copyable.
    auto go = letWritesGo.get_future().share();
    std::atomic<int> writes { 0 };
    IndexCacheWriter::beforeWriteHookForTesting() = [&, go]
    {
        // Blocks the first write alone. Later writes are counted and pass straight through.
        if (writes++ == 0)
        {
            firstWriteStarted.set_value();
            go.wait();
        }
    };

    IndexCacheWriter::save (headerLine() + "1\t1\t0\t0\t/first.wav\n");
    // Waits until the writer is inside its first write; otherwise the next two saves might replace
    // the first text before it was ever written.
    firstWriteStarted.get_future().wait();
    EXPECT_TRUE (IndexCacheWriter::isWriting());
    IndexCacheWriter::save (headerLine() + "2\t2\t1\t0\t/second.wav\n");
    IndexCacheWriter::save (headerLine() + "3\t3\t2\t0\t/third.wav\n");
    // Must come before waitUntilIdle(), which would otherwise wait for a write that is itself
    // waiting for this signal.
    letWritesGo.set_value();
    IndexCacheWriter::waitUntilIdle();
    // The hook refers to locals of this test, so it is removed before they go out of scope and
    // once no write is running.
    IndexCacheWriter::beforeWriteHookForTesting() = nullptr;

    EXPECT_EQ (writes.load(), 2) << "the waiting saves collapse into one write of the newest text";
    // The file holds the third text alone: the second was replaced while waiting, and the first
    // was overwritten.
    const auto map = readSavedIndexCache();
    ASSERT_EQ (map.size(), 1u);
    EXPECT_EQ (map.count ("/third.wav"), 1u);
}
