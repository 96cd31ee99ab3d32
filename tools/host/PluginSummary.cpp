/*
 * Gathers the bus layouts and the parameter count once, prints them with the description's fields,
 * then compares the same values with the expectations in the options. Each mismatch is added to
 * failures and the function carries on, so one run shows them all. A text expectation left empty,
 * or a negative parameter count, is not checked.
 */
#include "host/PluginSummary.h"

#include "host/PluginChecks.h"

void describePlugin (const juce::PluginDescription& description, juce::AudioPluginInstance& instance,
                     const Options& options, Failures& failures)
{
    const auto inputs = describeBuses (instance, true);
    const auto outputs = describeBuses (instance, false);
    const auto parameterCount = ownParameters (instance).size();

    printField ("name", description.name);
    printField ("vendor", description.manufacturerName);
    printField ("category", description.category);
    printField ("version", description.version);
    printField ("instrument", description.isInstrument ? "yes" : "no");
    printField ("inputs", inputs);
    printField ("outputs", outputs);
    printField ("midi in", instance.acceptsMidi() ? "yes" : "no");
    printField ("midi out", instance.producesMidi() ? "yes" : "no");
    // The bypass parameter is mentioned beside the number and does not change it; the bare number
    // is what expectParams is compared with.
    printField ("parameters", juce::String (parameterCount)
                                  + (instance.getBypassParameter() != nullptr ? " (+ bypass)" : ""));
    if (options.listParams)
        printParameters (instance);

    if (options.expectName.isNotEmpty())
        failures.expectEqual ("name", description.name, options.expectName);
    if (options.expectVendor.isNotEmpty())
        failures.expectEqual ("vendor", description.manufacturerName, options.expectVendor);
    if (options.expectInputs.isNotEmpty())
        failures.expectEqual ("input buses", inputs, options.expectInputs);
    if (options.expectOutputs.isNotEmpty())
        failures.expectEqual ("output buses", outputs, options.expectOutputs);
    // Zero is a real expectation, a plug-in without parameters, so only a negative value switches
    // this check off.
    if (options.expectParams >= 0 && parameterCount != options.expectParams)
        failures.add ("the plug-in has " + juce::String (parameterCount) + " parameters, expected "
                      + juce::String (options.expectParams));
}
