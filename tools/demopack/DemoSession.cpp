/*
 * Sets up what a headless run needs and waits for background work to finish. TemporaryHome must be
 * made before anything reads HOME, since it redirects the environment of the whole process; the
 * usual order after it is writeDemoPack(), indexPack() and generateGroove(), each building on the
 * one before. The waits poll the processor's state and give false on a timeout, so their results
 * must be checked before going on.
 */
#include "demopack/DemoSession.h"

#include "demopack/DemoPackWriter.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

TemporaryHome::TemporaryHome (const std::string& prefix)
{
    const char* tmp = std::getenv ("TMPDIR");
    const std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the real name over the X's in pattern. On failure home stays invalid and
    // saved stays empty, so the destructor changes nothing.
    if (! juce::File (juce::String (base)).createDirectory() || mkdtemp (pattern.data()) == nullptr)
        return;
    home = juce::File (juce::String (pattern));
    // The process's temporary files go inside the home too, so they leave with it.
    const auto scratch = home.getChildFile ("tmp");
    scratch.createDirectory();
    const auto replace = [this] (const char* name, const char* value) {
        const char* old = std::getenv (name);
        // Saved before the change; an unset variable is kept as nullopt so the destructor unsets
        // it again instead of leaving it empty.
        saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    };
    replace ("HOME", home.getFullPathName().toRawUTF8());
    replace ("TMPDIR", scratch.getFullPathName().toRawUTF8());
    replace ("XDG_CONFIG_HOME", nullptr);
}

TemporaryHome::~TemporaryHome()
{
    for (const auto& [name, value] : saved)
    {
        if (value)
            setenv (name.c_str(), value->c_str(), 1);
        else
            unsetenv (name.c_str());
    }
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
    // Both conditions count: no job left and the worker's stage text at rest. The text is compared
    // exactly, so renaming that stage would make this run into the 600 second limit.
    const bool indexed = waitFor ([&processor] {
        return processor.sampleLibrary.getPendingJobs() == 0 && std::strcmp (processor.sampleLibrary.getStage(), "waiting for work") == 0;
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
    // Matching serials alone are not enough, as a rerender may still be pending or the stage not
    // yet idle.
    return waitFor ([&processor] {
        return processor.generationProtocol.completedSerial() == processor.generationProtocol.requestSerial()
               && ! processor.generationProtocol.rerenderPending() && std::strcmp (processor.generationProtocol.stage(), "idle") == 0;
    }, 600);
}

