// Several plug-in instances share the library list, index cache, report and log: in one process (a
// project with several instances) and in several (hosts that run plug-ins in their own processes).
#include "engine/LogFile.h"
#include "library/SafeFileAccess.h"
#include "support/LibraryTestSupport.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class SharedLibraryFiles : public ::testing::Test
{
protected:
    void SetUp() override { clearLibraryFiles(); }
    void TearDown() override { clearLibraryFiles(); }
};

/** What is wrong with a shared file as a reader finds it; empty when it is whole or absent. */
juce::String problemWith (const juce::File& file)
{
    const auto bytes = readBoundedRegularFile (file, 64 * 1024 * 1024);
    if (! bytes.has_value())
        return {};   // absent at this moment
    if (file == LibraryListFile::defaultLocation())
        return LibraryListFile::read (file).has_value() ? juce::String() : "library list: " + bytes->toString();
    if (file == IndexCacheFile::defaultLocation())
    {
        IndexCacheMap map;
        return IndexCacheFile::parse (static_cast<const char*> (bytes->getData()), bytes->getSize(), map)
                   ? juce::String() : "index cache: " + bytes->toString().substring (0, 200);
    }
    const auto text = bytes->toString();
    return text.startsWith ("QUILLMOTH - library report\r\n") && text.contains ("NOT IDENTIFIED") && text.endsWith ("\r\n")
               ? juce::String() : "report: " + text;
}

/** Lines of the log that are not one whole line as the writer formats it. */
juce::StringArray brokenLogLines (const juce::File& log)
{
    const auto text = log.loadFileAsString();
    juce::StringArray broken;
    if (text.isNotEmpty() && ! text.endsWith ("\r\n"))
        broken.add ("(the file ends inside a line)");
    const std::regex whole ("[0-9]{1,2}:[0-9]{2}:[0-9]{2}  [^\r\n]+");
    auto lines = juce::StringArray::fromTokens (text, "\n", "");
    if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    for (const auto& line : lines)
        if (! line.endsWithChar ('\r') || ! std::regex_match (line.dropLastCharacters (1).toStdString(), whole))
            broken.add (line);
    return broken;
}

/** A log message that shows whether it arrived whole: its writer, its number and a body of both. */
juce::String checkedMessage (const juce::String& writer, int n)
{
    return "WRITER " + writer + " " + juce::String (n) + " " + juce::String::repeatedString (writer, 1 + n % 23);
}

bool isCheckedMessage (const juce::String& message)
{
    const auto words = juce::StringArray::fromTokens (message, " ", "");
    return words.size() == 4 && words[0] == "WRITER"
           && words[3] == juce::String::repeatedString (words[1], 1 + words[2].getIntValue() % 23);
}

/** Writes its own content over the shared file and its own lines into the log, many times. */
void writeManyTimes (const juce::File& shared, const juce::File& log, char letter, int times)
{
    for (int n = 0; n < times; ++n)
    {
        const std::string content ((size_t) (1000 + 997 * (n % 40)), letter);
        replaceFileAtomically (shared, content.data(), content.size());
        LogFile::append (log, checkedMessage (juce::String::charToString (letter), n));
    }
}
} // namespace

TEST_F (SharedLibraryFiles, threeProcessorsIndexingAtOnceLeaveWholeFilesAndWholeLogLines)
{
    const ScriptedAnalyser analyser;
    std::array<ScratchFolder, 3> packs;
    for (size_t i = 0; i < packs.size(); ++i)
        for (int f = 0; f < 60; ++f)
            packs[i].addFiles ({ "Loops/bass loop " + juce::String (i) + "-" + juce::String (f) + ".wav",
                                 "One Shots/kick " + juce::String (i) + "-" + juce::String (f) + ".wav" });

    // A reader, as another instance starting up would be, keeps opening the three files meanwhile.
    std::atomic<bool> writing { true };
    juce::StringArray problems;
    int wholeReads = 0;
    std::thread reader ([&] {
        while (writing.load())
            for (const auto& file : { LibraryListFile::defaultLocation(), IndexCacheFile::defaultLocation(),
                                      LibraryReport::defaultLocation() })
            {
                const auto problem = problemWith (file);
                if (problem.isNotEmpty())
                    problems.add (problem);
                else
                    ++wholeReads;
            }
    });

    {
        std::array<std::unique_ptr<ProcessorProbe>, 3> processors;
        for (auto& p : processors)
            p = std::make_unique<ProcessorProbe>();
        std::vector<std::thread> adders;
        for (size_t i = 0; i < processors.size(); ++i)
            adders.emplace_back ([&, i] {
                for (size_t k = 0; k < packs.size(); ++k)   // each instance adds all three packs, its own first
                {
                    processors[i]->addPack (packs[(i + k) % packs.size()].get(), true);
                    processors[i]->saveGlobalLibrary();   // as ADD PACKS does
                }
            });
        for (auto& t : adders)
            t.join();
        for (auto& p : processors)
            EXPECT_TRUE (p->waitForLibraryIdle());
        for (auto& p : processors)
            EXPECT_EQ (p->getLibraryFileCount(), 360);
    }
    IndexCacheWriter::waitUntilIdle();
    writing = false;
    reader.join();

    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n").substring (0, 2000);
    EXPECT_GT (wholeReads, 0);
    const auto list = LibraryListFile::read (LibraryListFile::defaultLocation());
    ASSERT_TRUE (list.has_value());
    EXPECT_EQ (list->packPaths.size(), 3);
    EXPECT_EQ (readSavedIndexCache().size(), 360u);
    EXPECT_TRUE (brokenLogLines (LogFile::defaultLocation()).isEmpty()) << brokenLogLines (LogFile::defaultLocation()).joinIntoString ("\n");
}

TEST_F (SharedLibraryFiles, twoProcessesReplacingOneFileAndLoggingAtOnceLeaveItWholeAndEveryLineWhole)
{
    const ScratchFolder folder;
    const auto shared = folder.get().getChildFile ("library.xml");
    const auto log = folder.get().getChildFile ("quillmoth_log.txt");
    constexpr int times = 400;

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        writeManyTimes (shared, log, 'C', times);
        ::_exit (0);
    }

    // This process writes too, and reads between its writes as a starting instance would.
    juce::StringArray problems;
    for (int round = 0; round < times / 20; ++round)
    {
        writeManyTimes (shared, log, 'P', 20);
        for (int r = 0; r < 20; ++r)
        {
            // Read as the plug-in's readers read: one open file, never a second look at the path.
            const auto bytes = readBoundedRegularFile (shared, 1 << 20);
            if (! bytes.has_value() || bytes->getSize() < 1000)
            {
                problems.add ("missing or empty");
                continue;
            }
            const auto* data = static_cast<const char*> (bytes->getData());
            const bool oneWriter = std::all_of (data, data + bytes->getSize(), [first = data[0]] (char c) { return c == first; });
            const bool fullLength = (bytes->getSize() - 1000) % 997 == 0;
            if (! oneWriter || ! fullLength)
                problems.add ("torn or mixed: " + juce::String ((int) bytes->getSize()) + " bytes");
        }
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");

    EXPECT_TRUE (brokenLogLines (log).isEmpty()) << brokenLogLines (log).joinIntoString ("\n").substring (0, 2000);
    std::map<juce::String, int> linesBy;
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString().trimEnd()))
    {
        const auto message = line.fromFirstOccurrenceOf ("  ", false, false);
        EXPECT_TRUE (isCheckedMessage (message)) << line;
        ++linesBy[message.fromFirstOccurrenceOf ("WRITER ", false, false).upToFirstOccurrenceOf (" ", false, false)];
    }
    EXPECT_EQ (linesBy["C"], times);
    EXPECT_EQ (linesBy["P"], times);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "no temporary file left behind";
}
