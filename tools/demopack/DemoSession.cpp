#include "demopack/DemoSession.h"

#include "demopack/DemoPackWriter.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

TemporaryHome::TemporaryHome (const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        return;
    setenv ("HOME", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    home = juce::File (juce::String (pattern));
}

TemporaryHome::~TemporaryHome()
{
    if (home != juce::File())
        home.deleteRecursively();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> DemoPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setPpqPosition (ppq);
    info.setTimeSignature (TimeSignature { 4, 4 });
    return info;
}

juce::File writeDemoPack (double bpm, bool inHome)
{
    const auto base = inHome ? juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             : juce::File::createTempFile ("");
    const auto folder = base.getChildFile ("Quillmoth Demo Pack");
    const DemoPackWriter writer (bpm);
    const auto files = writer.write (folder);
    std::cout << "Demo pack: " << files.size() << " files in " << folder.getFullPathName() << "\n";
    return files.isEmpty() ? juce::File() : folder;
}

bool indexPack (VantrelAudioProcessor& processor, const juce::File& pack)
{
    processor.addPack (pack, true);
    const bool indexed = waitFor ([&processor] {
        return processor.pendingLibraryJobs.load() == 0 && std::strcmp (processor.libraryStage.load(), "waiting for work") == 0;
    }, 600);
    std::cout << "Indexed " << processor.getLibraryFileCount() << " files\n";
    return indexed && processor.getLibraryFileCount() > 0;
}

bool generateGroove (VantrelAudioProcessor& processor)
{
    processor.requestGenerateAll();
    return waitForGeneration (processor);
}

bool waitForGeneration (VantrelAudioProcessor& processor)
{
    return waitFor ([&processor] {
        return processor.completedSerial.load() == processor.requestSerial.load()
               && ! processor.rerenderPending.load() && std::strcmp (processor.generationStage.load(), "idle") == 0;
    }, 600);
}

