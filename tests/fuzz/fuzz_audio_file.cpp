// An audio file of any bytes, in a pack as a sample: loaded for a lane through the plug-in's
// opening and loading path, and classified by the indexer's category analysis. The first byte
// picks the file's extension (and the lane), the rest is its content.
#include "FuzzSupport.h"

#include "engine/VantrelAudioProcessor.h"

namespace
{
/** One processor for the run; its prepared-sample cache is emptied after every input, so no input
    is answered from an earlier one's decoding. */
struct AudioProcessorForFuzzing : VantrelAudioProcessor
{
    void forgetPreparedSamples() { sampleLibrary.preparedSamples.clear(); }
};

const char* const extensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".opus", ".wave", ".aifc", ".bin" };
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int choice = data[0];
    const auto extension = extensions[(size_t) choice % std::size (extensions)];

    static AudioProcessorForFuzzing processor;
    const auto file = fuzzing::inputFile (juce::String ("Loops/Fuzz 124 Loop") + extension, data + 1, size - 1);
    const int lane = choice % laneCount;
    if (auto prepared = processor.loadPreparedSample (lane, file))
        if (prepared->buffer == nullptr || prepared->buffer->getNumSamples() < 1)
            fuzzing::fail ("a sample was prepared without audio");
    processor.analyseLibraryFile (file, (choice & 0x80) != 0);
    processor.forgetPreparedSamples();
    return 0;
}
