/*
 * Holds the pieces of a state round trip: one function picks parameter values away from their
 * defaults, the others measure how far two buffers, two state blobs or two instances' parameters
 * lie apart. Only the parameter comparison records failures; the rest return a value for the
 * caller to judge.
 */
#include "host/StateComparison.h"

#include "host/PluginChecks.h"

#include <algorithm>
#include <cmath>

/** A value on the parameter's own grid that differs from its default, so a restore is visible. */
float variedValue (const juce::AudioProcessorParameter& parameter, int index)
{
    const float defaultValue = parameter.getDefaultValue();
    const int steps = parameter.getNumSteps();
    if (parameter.isDiscrete() && steps >= 2 && steps < 1000)
    {
        // The offset runs from 1 to steps - 1, so the wrapped step cannot land on the default
        // again. With 5 steps, default 0.5 and index 3: step 2 + 1 + 3 = 6 wraps to 1, giving
        // 0.25.
        const int defaultStep = juce::roundToInt (defaultValue * (float) (steps - 1));
        return (float) ((defaultStep + 1 + index % (steps - 1)) % steps) / (float) (steps - 1);
    }
    // The shift lies between 0.25 and 0.55 and wraps at 1: default 0.9 with index 2 gives 1.25,
    // hence 0.25.
    return std::fmod (defaultValue + 0.25f + 0.05f * (float) (index % 7), 1.0f);
}

// The loops follow the size of a, so b needs at least as many channels and samples.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // When one block is a prefix of the other, the shorter size is reported: 100 and 120 bytes
    // with equal beginnings differ first at byte 100.
    const size_t common = std::min (a.getSize(), b.getSize());
    size_t i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    return juce::String (a.getSize()) + " and " + juce::String (b.getSize()) + " bytes, first difference at byte "
         + juce::String ((juce::int64) i);
}

void compareParameters (juce::AudioPluginInstance& saved, juce::AudioPluginInstance& restored, Failures& failures)
{
    const auto a = ownParameters (saved), b = ownParameters (restored);
    // Parameters are paired by index, which means nothing once the counts differ.
    if (a.size() != b.size())
    {
        failures.add ("the restored instance has " + juce::String (b.size()) + " parameters, the saved one "
                      + juce::String (a.size()));
        return;
    }
    int mismatches = 0;
    for (int i = 0; i < a.size(); ++i)
    {
        const float x = a[i]->getValue(), y = b[i]->getValue();
        if (std::abs (x - y) > 1.0e-5f)
        {
            // Counting goes on after the fifth message: 8 mismatches give five detailed lines and
            // "3 more".
            if (++mismatches <= 5)
                failures.add ("parameter " + a[i]->getName (64) + " restored as " + juce::String (y)
                              + " (" + b[i]->getCurrentValueAsText() + "), saved as " + juce::String (x)
                              + " (" + a[i]->getCurrentValueAsText() + ")");
        }
    }
    if (mismatches > 5)
        failures.add (juce::String (mismatches - 5) + " more parameters differ");
}
