/*
 * Draws random candidates for a lane until the loader accepts one, giving an empty result on an
 * abort, a missing file or too many rejections.
 */
#include "generation/GrooveGenerator.h"

#include "generation/CandidateLists.h"

namespace
{
constexpr int vetAttempts = 8;
constexpr int strictVetAttempts = 6;
} // namespace

SharedPreparedSample GrooveGenerator::pickAndVetCandidate (int lane, CandidateLists lists,
                                                                                         juce::String& pickedPath)
{
    for (int attempt = 0; attempt < vetAttempts; ++attempt)
    {
        if (sampleLibrary.isAborting())
            return {};

        const auto file = pickFromCandidateLists (lists, generationRandom);
        pickedPath = file.getFullPathName();
        if (! file.existsAsFile())
            return {};

        // Attempts 0 to 5 vet strictly, 6 and 7 do not. A rejected file leaves the lists before
        // the next draw.
        if (auto prepared = sampleLoader.vetLoopCandidate (lane, file, attempt < strictVetAttempts))
            return prepared;
        lists.erase (file);
    }
    return {};
}
