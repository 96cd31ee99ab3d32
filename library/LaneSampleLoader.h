#pragma once

#include "engine/GenerationProtocol.h"
#include "engine/GrooveSettings.h"
#include "engine/LaneStore.h"
#include "library/LoopRenderFacts.h"
#include "library/PreparedSample.h"
#include "library/SampleCategory.h"
#include "library/SampleLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <optional>

/** What a lane sample loader takes from its owner; everything outlives the loader. */
struct LaneSampleLoaderServices
{
    LaneStore& laneStore;
    SampleLibrary& sampleLibrary;
    GrooveSettings& grooveSettings;
    GenerationProtocol& generationProtocol;
    const std::atomic<double>& hostBpm;
    const std::atomic<bool>& hostTempoKnown;
    juce::AudioFormatManager& audioFormats;
    std::function<void (const juce::String&)> logLine;
};

/**
    Loads files for the lanes: decodes and prepares them through the sample library's cache, vets
    loops for a lane, and warps a lane's loop to the host tempo, swing and tuning. Every method is
    safe on several threads at once and takes the lane lock only briefly, never with the cache's.
*/
class LaneSampleLoader : private LaneSampleLoaderServices   // what the owner lends, under the same names
{
public:
    explicit LaneSampleLoader (const LaneSampleLoaderServices& services) : LaneSampleLoaderServices (services) {}

    /** What the owner lent, for services built on the loader. */
    const LaneSampleLoaderServices& services() const noexcept { return *this; }

    /** The audio category of a library file, decoded with the owner's formats. */
    SampleCategory analyseLibraryFile (const juce::File& file, bool isLoop);

    /** Decodes a file and prepares it for a lane: a loop conformed to its bars and put on the
        grid, a drum one-shot cut from its attack, other one-shots freed of leading silence, all
        normalised, melodic lanes with their key. Served from the prepared-sample cache when the
        same file was prepared for the same category and whole host tempo. Empty on failure
        (logged). role, when given, prepares the file as for a lane of that role. */
    SharedPreparedSample loadPreparedSample (int lane, const juce::File& file, std::optional<SampleRole> role = std::nullopt);

    /** Loads a file for a lane and keeps it only when it is a loop fit for the lane: at least
        1.4 s, hits on drum lanes, the lane type's sound rules, and under the strict rules also
        the host tempo, the names and the category's sound. Empty when rejected or not loadable. */
    SharedPreparedSample vetLoopCandidate (int lane, const juce::File& file, bool strict);

    /** Renders a prepared loop for a lane: warped to the host tempo and swing, transposed by the
        lane's semitones plus its automatic transpose, and logged. madeWith receives the
        transposition, tempo and swing the render was made with, to be recorded with it. Empty
        when nothing was rendered or the thread's job was cancelled; madeWith then holds 0
        semitones and tempo. Never throws. */
    SharedAudioBuffer renderLoopForLane (int lane, SharedPreparedSample prepared, LoopRenderFacts& madeWith,
                                         bool forGeneration);
};
