#include "host/PluginChecks.h"

#include "engine/StateBlob.h"
#include "png/PngFile.h"
#include "display/VirtualDisplay.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

/** Opens the bundle's shared object directly and looks up the entry points a host calls. */
void checkModuleExports (const juce::File& bundle, Failures& failures)
{
    const auto library = bundle.getChildFile ("Contents").getChildFile (bundleArchitecture)
                             .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    if (! library.existsAsFile())
    {
        failures.add ("no shared object at " + library.getFullPathName());
        return;
    }

    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* error = dlerror();
        failures.add ("cannot open " + library.getFullPathName() + ": " + (error != nullptr ? error : "unknown error"));
        return;
    }

    juce::StringArray found;
    for (const char* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
    {
        if (dlsym (handle, symbol) != nullptr)
            found.add (symbol);
        else
            failures.add (juce::String ("the module does not export ") + symbol);
    }
    dlclose (handle);
    printField ("exports", found.joinIntoString (" "));
}

/** The buses of one direction as "Name:channels,..." or "none". */
juce::String describeBuses (juce::AudioProcessor& processor, bool isInput)
{
    juce::StringArray buses;
    for (int i = 0; i < processor.getBusCount (isInput); ++i)
        if (auto* bus = processor.getBus (isInput, i))
            buses.add (bus->getName() + ":" + juce::String (bus->getNumberOfChannels()));
    return buses.isEmpty() ? juce::String ("none") : buses.joinIntoString (",");
}

/** The plug-in's own parameters: the VST3 wrapper adds a bypass switch that hosts list apart. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            result.add (parameter);
    return result;
}

void printParameters (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : ownParameters (instance))
    {
        const float defaultValue = parameter->getDefaultValue();
        std::cout << "  [" << parameter->getParameterIndex() << "] " << parameter->getName (64)
                  << "  default " << parameter->getText (defaultValue, 64) << " (" << defaultValue << ")"
                  << "  label \"" << parameter->getLabel() << "\"" << std::endl;
    }
}

/** Restores a saved state or groove file into the instance before it plays. */
void restoreStateFile (juce::AudioPluginInstance& instance, const juce::File& file, Failures& failures)
{
    constexpr juce::int64 largestState = 256 * 1024 * 1024;
    juce::MemoryBlock data;
    if (! file.existsAsFile() || file.getSize() > largestState || ! file.loadFileAsData (data) || data.isEmpty())
    {
        failures.add ("cannot read the state file " + file.getFullPathName());
        return;
    }
    // A host's saved state goes back as it is; the plug-in's own blob (a groove file) is what the
    // plug-in's component keeps, so it is wrapped as the component's part of a host state.
    // The file is outside input: it is read with the plug-in's checked reader, never a deep parse.
    const auto head = StateBlob::parse (data.getData(), data.getSize(), nullptr).root;
    if (head == nullptr || ! head->hasTagName ("VST3PluginState"))
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (data.toBase64Encoding());
        data.reset();
        juce::AudioProcessor::copyXmlToBinary (state, data);
    }
    instance.setStateInformation (data.getData(), (int) data.getSize());
    printField ("state file", file.getFullPathName());
}

/** Whether a picture shows more than a blank window: enough different colours on a coarse grid. */
bool showsSomething (const juce::Image& image)
{
    std::vector<juce::uint32> seen;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            if (const auto argb = image.getPixelAt (x, y).getARGB(); std::find (seen.begin(), seen.end(), argb) == seen.end())
                if (seen.size() < 64)
                    seen.push_back (argb);
    return seen.size() >= 64;
}

/** Saves what the window on screen shows, the plug-in's own embedded window included. */
void saveWindowPicture (juce::Component& window, const juce::File& file, Failures& failures)
{
    // Lets the last repaints of both sides reach the display first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    auto* peer = window.getPeer();
    const auto picture = VirtualDisplay::grabWindow (peer != nullptr ? peer->getNativeHandle() : nullptr,
                                                     window.getWidth(), window.getHeight());
    if (! picture.isValid())
    {
        failures.add ("cannot read the window's pixels from the display");
        return;
    }
    if (! showsSomething (picture))
        failures.add ("the window shows nothing");
    if (! writePngFile (picture, file))
    {
        failures.add ("cannot write " + file.getFullPathName());
        return;
    }
    printField ("window", juce::String (picture.getWidth()) + "x" + juce::String (picture.getHeight()) + " saved to "
                              + file.getFullPathName());
}
