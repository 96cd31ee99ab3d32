#include "host/StateRoundTrip.h"

#include "host/PluginChecks.h"
#include "host/PluginRender.h"
#include "host/StateComparison.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
/** Sets every parameter away from its default and plays one block so the processor takes them. */
void varyParameters (juce::AudioPluginInstance& instance, const Options& options)
{
    const auto parameters = ownParameters (instance);
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (variedValue (*parameters[i], i));
    renderSpan (instance, options, options.blockSize);
}

/** Plays both instances for two bars and compares them. A fresh instance restores its loops before
    it knows the host tempo, so it is played again until its worker has re-rendered them (and
    replayed their edit logs) at the saved instance's tempo. */
void compareSound (juce::AudioPluginInstance& saved, juce::AudioPluginInstance& restored, const Options& options,
                   Failures& failures)
{
    constexpr float tolerance = 1.0e-4f;
    const auto length = (int64_t) std::llround (8.0 * 60.0 / options.bpm * options.sampleRate);
    const auto reference = renderSpan (saved, options, length);
    const float level = reference.getMagnitude (0, reference.getNumSamples());
    if (level <= 0.0f)
    {
        failures.add ("the restored state plays nothing, so its sound cannot be compared");
        return;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    float difference = 0.0f;
    int plays = 0;
    do
    {
        if (plays++ > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        difference = largestDifference (reference, renderSpan (restored, options, length));
    } while (difference > tolerance && juce::Time::getMillisecondCounterHiRes() - started < 30000.0);

    printField ("sound", "peak " + decibels (level) + ", largest difference " + juce::String (difference, 7)
                             + " after " + juce::String (plays) + " play(s)");
    if (difference > tolerance)
        failures.add ("the restored instance does not sound as saved: samples differ by up to " + juce::String (difference));
}
} // namespace

void checkStateRoundTrip (juce::AudioPluginInstance& instance, const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& createInstance,
                          const Options& options, Failures& failures, Watchdog& watchdog)
{
    watchdog.setStage ("saving the state");
    if (options.varyParams)
        varyParameters (instance, options);
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);

    watchdog.setStage ("creating a second instance");
    auto fresh = createInstance();
    if (fresh == nullptr)
    {
        failures.add ("could not create a second instance for the state check");
        return;
    }

    watchdog.setStage ("restoring the state");
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());

    // A groove's loops are re-rendered once the fresh instance hears the tempo: its state is
    // compared once it sounds as saved.
    if (options.stateFile != juce::File())
    {
        watchdog.setStage ("comparing the sound of both instances");
        compareSound (instance, *fresh, options, failures);
    }

    juce::MemoryBlock restored;
    fresh->getStateInformation (restored);
    const bool sameBlob = saved == restored;
    if (! sameBlob)
        failures.add ("the restored state differs from the saved one: " + firstDifference (saved, restored));
    compareParameters (instance, *fresh, failures);
    printField ("state", juce::String (saved.getSize()) + " bytes, " + (sameBlob ? "restored identically" : "changed by a restore"));

    watchdog.setStage ("releasing the second instance");
    fresh.reset();
}
