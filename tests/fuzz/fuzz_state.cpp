// A plug-in state from the host, and a groove file, of any bytes: read by a fresh processor as a
// host and the editor hand them over. An input the readers refuse must leave the processor's state
// byte for byte as it was; the processor then is still fresh and serves the next input, while one
// that took a state is replaced.
#include "FuzzSupport.h"

#include "engine/StateBlob.h"
#include "engine/VantrelAudioProcessor.h"

namespace
{
juce::MemoryBlock stateOf (VantrelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static std::unique_ptr<VantrelAudioProcessor> processor;
    static juce::MemoryBlock freshState;
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    if (processor == nullptr)
    {
        processor = std::make_unique<VantrelAudioProcessor>();
        freshState = stateOf (*processor);
    }
    const bool isState = StateBlob::parse (data, size).root != nullptr;

    processor->setStateInformation (data, (int) size);
    if (isState)
    {
        processor.reset();
        return 0;
    }
    if (stateOf (*processor) != freshState)
        fuzzing::fail ("a refused state changed the processor");

    // The groove file path reads the same bytes from a file and must refuse them as well.
    if (processor->loadGrooveFile (fuzzing::inputFile ("input.qmgroove", data, size)))
        fuzzing::fail ("a groove file that is not a state was loaded");
    if (stateOf (*processor) != freshState)
        fuzzing::fail ("a refused groove file changed the processor");
    return 0;
}
