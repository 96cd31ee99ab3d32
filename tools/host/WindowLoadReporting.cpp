/*
 * Connects the window measurement to the host's options and printed report. It looks up an
 * optional tick counter in the plug-in's already loaded module, prepares the instance, runs the
 * measurement and prints the figures, or records the reason as a failure. The instance is released
 * afterwards in either case, and the module handle is given back last because the tick counter
 * calls into that module.
 */
#include "host/WindowLoadReporting.h"

#include "host/PluginChecks.h"
#include "host/WindowLoad.h"

#include <dlfcn.h>

void reportWindowLoad (juce::AudioPluginInstance& instance, const Options& options, Failures& failures)
{
    // The module counts its window's refresh ticks; the copy the format loaded is the one asked.
    const auto library = options.bundle.getChildFile ("Contents").getChildFile (bundleArchitecture)
                             .getChildFile (options.bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NOLOAD yields a handle only if the library is already resident, so a second copy with
    // its own count is never loaded. A successful call still adds a reference, which dlclose drops
    // below.
    void* module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    using Counter = long (*)();
    // A module that is not found or lacks the symbol leaves ticks empty; the measurement then runs
    // without counting.
    const auto counter = module != nullptr ? reinterpret_cast<Counter> (dlsym (module, "quillmothEditorRefreshTicks")) : nullptr;
    TickCounter ticks;
    if (counter != nullptr)
        ticks = [counter] { return counter(); };

    WindowLoadSettings settings;
    settings.seconds = options.loadSeconds;
    settings.width = options.windowWidth;
    settings.height = options.windowHeight;
    settings.bpm = options.bpm;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    // Blocks will arrive at real-time pace, so the instance is told so before it is prepared, and
    // it is prepared before the player's thread makes its first call.
    instance.setNonRealtime (false);
    instance.prepareToPlay (options.sampleRate, options.blockSize);

    WindowLoadReport report;
    juce::String problem;
    if (! measureWindowLoad (instance, settings, ticks, report, problem))
        failures.add (problem);
    else
    {
        printField ("first open", juce::String (report.createMs, 1) + " ms to create, " + juce::String (report.attachMs, 1)
                                      + " ms to attach (" + juce::String (report.openCpuMs, 1) + " ms of the thread's CPU), first tick after "
                                      + juce::String (report.firstTickMs, 1) + " ms");
        printField ("later open", juce::String (report.reopenCreateMs, 1) + " ms to create, "
                                      + juce::String (report.reopenAttachMs, 1) + " ms to attach");
        printField ("window", juce::String (report.width) + "x" + juce::String (report.height));
        printField ("message load", juce::String (report.cpuPercent, 1) + " % of a core over "
                                        + juce::String (options.loadSeconds, 0) + " s");
        // The report starts with a negative rate and keeps it when there is no counter, which sets
        // "not counted" apart from a true 0 ticks/s.
        printField ("refresh", report.ticksPerSecond >= 0.0 ? juce::String (report.ticksPerSecond, 1) + " ticks/s"
                                                            : juce::String ("not counted by the module"));
        printField ("late blocks", juce::String (report.audioBlocksLate));
        printField ("load average", juce::String (report.loadAverage, 2) + " (one minute, whole machine)");
    }
    // The audio thread was joined inside measureWindowLoad, so no processBlock can overlap this
    // call.
    instance.releaseResources();
    if (module != nullptr)
        dlclose (module);
}
