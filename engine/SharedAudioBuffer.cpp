/*
 * Allocates zeroed audio storage under shared ownership, choosing by byte size between an
 * anonymous memory mapping and JUCE's own allocation. Copying goes through the same allocation
 * step, then overwrites the zeros channel by channel.
 */
#include "engine/SharedAudioBuffer.h"

#include "engine/MemoryBudget.h"

#include <sys/mman.h>

#include <vector>

SharedAudioBuffer makeSharedAudioBuffer (int channels, int frames)
{
    channels = juce::jmax (0, channels);
    frames = juce::jmax (0, frames);
    const auto bytes = (size_t) channels * (size_t) frames * sizeof (float);
    if (bytes >= MemoryBudget::ownMappingBytes)
    {
        // Anonymous pages arrive zero-filled, so this path needs no clear. A failed mapping falls
        // through to the ordinary allocation below.
        void* pages = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages != MAP_FAILED)
        {
            std::unique_ptr<juce::AudioBuffer<float>> buffer;
            try
            {
                // Channels lie end to end: with 1000 frames, channel 1 starts at float 1000. The
                // buffer only refers to this memory, so deleting it does not unmap the pages.
                std::vector<float*> pointers ((size_t) channels);
                for (int c = 0; c < channels; ++c)
                    pointers[(size_t) c] = static_cast<float*> (pages) + (size_t) c * (size_t) frames;
                buffer = std::make_unique<juce::AudioBuffer<float>> (pointers.data(), channels, frames);
            }
            catch (...)
            {
                munmap (pages, bytes);
                throw;
            }
            // Should making the shared record fail, shared_ptr calls the deleter itself.
            return SharedAudioBuffer (buffer.release(), [pages, bytes] (juce::AudioBuffer<float>* b) {
                // The buffer goes first, while the pages it points into still exist.
                delete b;
                munmap (pages, bytes);
            });
        }
    }
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    buffer->clear();
    return buffer;
}

SharedAudioBuffer makeSharedAudioCopy (const juce::AudioBuffer<float>& source)
{
    auto copy = makeSharedAudioBuffer (source.getNumChannels(), source.getNumSamples());
    for (int c = 0; c < source.getNumChannels(); ++c)
        copy->copyFrom (c, 0, source, c, 0, source.getNumSamples());
    return copy;
}
