// A console VST3 host: loads a .vst3 bundle as a DAW does, with no display, prints what a host
// sees of it, renders a few seconds with a running transport and MIDI notes, and can check that a
// saved state restores into a fresh instance and sounds as saved. Exits non-zero on any failure,
// and never hangs: a watchdog ends the process when a step takes too long (a plug-in that blocks at
// unload, say).
// With --png it also shows the plug-in's window, on a private Xvfb display when there is none,
// and saves a picture of it.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "display/VirtualDisplay.h"
#include "host/HostOptions.h"
#include "host/HostReport.h"
#include "host/PluginChecks.h"
#include "host/PluginRender.h"
#include "host/PluginSummary.h"
#include "host/StateRoundTrip.h"
#include "host/Watchdog.h"
#include "host/WindowLoadReporting.h"

#include <iostream>
#include <memory>

namespace
{
int runHost (const Options& options, Watchdog& watchdog)
{
    Failures failures;
    printField ("bundle", options.bundle.getFullPathName());
    if (! options.bundle.isDirectory() || ! options.bundle.hasFileExtension (".vst3"))
    {
        failures.add ("not a VST3 bundle folder (a folder named *.vst3): " + options.bundle.getFullPathName());
        return exitCheckFailed;
    }

    watchdog.setStage ("checking the module's exports");
    checkModuleExports (options.bundle, failures);

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    watchdog.setStage ("scanning the bundle");
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat scanner;
    scanner.findAllTypesForFile (found, options.bundle.getFullPathName());
    if (found.isEmpty())
    {
        failures.add ("no VST3 plug-in found in " + options.bundle.getFullPathName());
        return exitCheckFailed;
    }
    if (found.size() > 1)
        printField ("classes", juce::String (found.size()) + " plug-ins in the bundle; using the first");
    const auto description = *found.getFirst();

    auto createInstance = [&]
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, options.sampleRate, options.blockSize, error);
        if (instance == nullptr)
            failures.add ("cannot create the plug-in: " + (error.isEmpty() ? juce::String ("no reason given") : error));
        return instance;
    };

    watchdog.setStage ("creating the plug-in");
    auto instance = createInstance();
    if (instance == nullptr)
        return exitCheckFailed;

    describePlugin (description, *instance, options, failures);

    if (options.stateFile != juce::File())
    {
        watchdog.setStage ("restoring the state file");
        // A host reopening a project has told the tempo by then: the loops load rendered for it.
        renderSpan (*instance, options, options.blockSize);
        restoreStateFile (*instance, options.stateFile, failures);
        if (failures.any())
            return exitCheckFailed;
    }

    if (options.windowLoad)
    {
        watchdog.setStage ("measuring the window's load");
        reportWindowLoad (*instance, options, failures);
    }
    else
    {
        watchdog.setStage ("rendering");
        render (*instance, options, failures);
    }

    if (options.checkState)
        checkStateRoundTrip (*instance, createInstance, options, failures, watchdog);

    watchdog.setStage ("releasing the plug-in");
    instance.reset();
    return failures.any() ? exitCheckFailed : exitOk;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usageText;
        return args.isEmpty() ? exitUsage : exitOk;
    }

    Options options;
    if (const auto error = parseOptions (args, options); error.isNotEmpty())
    {
        std::cerr << "quillmoth_host: " << error << "\n" << usageText;
        return exitUsage;
    }

    Watchdog watchdog (options.timeoutSeconds);
    // The display must be there before the framework first connects to one.
    std::unique_ptr<VirtualDisplay> display;
    if (options.pngFile != juce::File() || options.windowLoad)
    {
        display = std::make_unique<VirtualDisplay>();
        if (! display->isReady())
        {
            std::cerr << "quillmoth_host: no window picture: " << display->problem() << std::endl;
            return exitNoDisplay;
        }
        VirtualDisplay::ignoreXErrors();
    }
    int result = exitOk;
    {
        // The host side needs a message thread; this one is it. Leaving the scope also unloads the
        // module, which the watchdog still covers.
        const juce::ScopedJuceInitialiser_GUI juce;
        result = runHost (options, watchdog);
        watchdog.setStage ("unloading the module");
    }
    std::cout << (result == exitOk ? "OK" : "FAILED") << std::endl;
    return result;
}
