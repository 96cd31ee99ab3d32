/*
 * Checks the log file writer and then the lines a processor logs over its life. The first tests
 * cover the time stamp, line endings, the size limit and writing from two threads, each on its own
 * temporary file. The lifecycle tests use the default log, which they delete first, and read it
 * after the processor has been destroyed so that the closing lines are in it.
 */
#include "engine/LogFile.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Deletes an old file but does not create the folder, so a test that writes the file itself must
// create the folder first, as the size limit test does.
juce::File freshLogFile (const juce::String& name)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillmoth-log-tests").getChildFile (name);
    f.deleteFile();
    return f;
}
} // namespace

TEST (LogFile, timeStampsUseTheTwentyFourHourClockWithoutLeadingZero)
{
    struct Case { int hour; const char* expected; };
    // Months count from 0 in juce::Time, so 11 is December. The hour loses its leading zero, but
    // minutes and seconds keep theirs.
    for (const auto& c : { Case { 9, "9:05:03  hello\n" }, Case { 21, "21:05:03  hello\n" }, Case { 0, "0:05:03  hello\n" } })
        EXPECT_EQ (LogFile::formatLine (juce::Time (2026, 11, 17, c.hour, 5, 3), "hello"), c.expected);
}

TEST (LogFile, lineFeedsInsideAMessageBecomeCrLfLines)
{
    const auto file = freshLogFile ("crlf.txt");
    LogFile::append (file, "a\nb");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // Two spaces separate the stamp from the message. The stamp depends on the current time, so it
    // is only checked for digits and colons, while the message is compared byte for byte.
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("  ", false, false) == "a\r\nb\r\n") << text;
    EXPECT_TRUE (juce::String (text.substring (0, text.indexOf ("  "))).containsOnly ("0123456789:"));
}

TEST (LogFile, fileOverTheLimitRestartsWithTheNewLine)
{
    const auto file = freshLogFile ("limit.txt");
    file.getParentDirectory().createDirectory();

    // Fills the file to exactly maxBytes. The first append finds it at the limit, not over it, and
    // so adds its line; the second finds it over the limit and starts again.
    file.replaceWithText (juce::String::repeatedString ("x", (int) LogFile::maxBytes));
    LogFile::append (file, "kept");
    EXPECT_GT (file.getSize(), LogFile::maxBytes) << "exactly at the limit nothing is deleted";

    LogFile::append (file, "fresh");
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].endsWith ("  fresh"));
}

TEST (LogFile, concurrentWritersProduceWholeLines)
{
    const auto file = freshLogFile ("threads.txt");
    constexpr int perThread = 200;
    auto writer = [&file] (char letter) {
        for (int i = 0; i < perThread; ++i)
            LogFile::append (file, juce::String::repeatedString (juce::String::charToString (letter), 40));
    };
    std::thread a (writer, 'a'), b (writer, 'b');
    a.join();
    b.join();

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    // The count shows that no line was lost, and the loop below that no two were mixed.
    ASSERT_EQ (lines.size(), 2 * perThread);
    for (const auto& line : lines)
    {
        const auto message = line.fromFirstOccurrenceOf ("  ", false, false);
        EXPECT_TRUE (message == juce::String::repeatedString ("a", 40) || message == juce::String::repeatedString ("b", 40)) << line;
    }
}

TEST (ProcessorLifecycle, constructAndDestroyLogsStartAndCloseLines)
{
    LogFile::defaultLocation().deleteFile();
    {
        VantrelAudioProcessor processor;
    }
    const auto lines = readLogLines();
    const int formats = findLogLine (lines, "AUDIO FORMATS: ");
    const int loaded = findLogLine (lines, "PLUGIN LOADED  build ");
    const int begin = findLogLine (lines, "CLOSE begin  library worker: ");
    const int end = findLogLine (lines, "CLOSE  library worker ");
    // findLogLine gives -1 for a line that is absent. With this index known to be 0 or more, each
    // larger index after it proves both that its line exists and that the order is right.
    ASSERT_GE (formats, 0);
    EXPECT_GT (loaded, formats);
    EXPECT_GT (begin, loaded);
    EXPECT_GT (end, begin);
    EXPECT_EQ (findLogLine (lines, "CLOSE waiting "), -1);
    EXPECT_TRUE (lines[formats].contains ("WAV file") && lines[formats].contains ("MP3 file")) << lines[formats];
    EXPECT_TRUE (lines[begin].contains ("  generation worker: "));
    EXPECT_TRUE (lines[end].contains (" ms, generation worker "));
}

TEST (ProcessorLifecycle, failedWorkerStartLeavesNoThreadBehind)
{
    for (const char* failing : { "library", "generation" })
    {
        LogFile::defaultLocation().deleteFile();
        // Throws the kind of error std::thread raises when the system cannot start a thread, and
        // does so for one worker at a time, so the other one still starts.
        VantrelAudioProcessor::workerStartHookForTesting() = [failing] (const char* name) {
            if (juce::String (name) == failing)
                throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        };
        {
            ProcessorProbe processor;
            // The constructor must survive the failure and still publish a snapshot.
            EXPECT_NE (processor.getPublishedSnapshot(), nullptr);
        }
        // The hook belongs to the class and not to one processor, so leaving it set would make
        // later processors fail as well.
        VantrelAudioProcessor::workerStartHookForTesting() = nullptr;

        const auto lines = readLogLines();
        const int failed = findLogLine (lines, "THREAD START FAILED  ");
        ASSERT_GE (failed, 0) << failing;
        EXPECT_TRUE (lines[failed].contains (failing));
        EXPECT_EQ (findLogLine (lines, "CLOSE waiting "), -1);
    }
}
