#pragma once

#include "engine/GenerationProtocol.h"
#include "engine/LaneStore.h"
#include "library/LoopRenderFacts.h"
#include "library/PreparedSample.h"
#include "library/SampleLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** What a groove generator takes from its owner: references and plain functions, so that its
    workers never make a virtual call into the owner. Everything outlives the generator. */
struct GeneratorServices
{
    LaneStore& laneStore;
    SampleLibrary& sampleLibrary;
    GrooveSettings& grooveSettings;
    GenerationProtocol& generationProtocol;
    const std::atomic<double>& hostBpm;
    const std::atomic<bool>& hostTempoKnown;
    std::mutex& stateRestoreMutex;              // a request runs whole between two state restores
    std::atomic<bool>& offlineWaitTimedOut;     // logged by the worker
    juce::AudioFormatManager& audioFormats;     // reads a file's length before its load is let run
    std::function<void (const juce::String&)> logLine;
    std::function<SharedPreparedSample (int lane, const juce::File&)> loadLaneFile;
    std::function<SharedPreparedSample (int lane, const juce::File&, bool strict)> vetLaneLoop;
    std::function<SharedAudioBuffer (int lane, SharedPreparedSample, LoopRenderFacts&, bool forGeneration)> renderLaneLoop;
};

/** The groove generator (generation/GrooveGenerator.h). The generation layer defines, makes and
    frees it, so its owner holds it knowing only its name. */
class GrooveGenerator;

struct GrooveGeneratorDeleter
{
    void operator() (GrooveGenerator* generator) const noexcept;
};

using GrooveGeneratorPtr = std::unique_ptr<GrooveGenerator, GrooveGeneratorDeleter>;

/** A generator over the given services, its worker not yet started; defined beside GrooveGenerator. */
GrooveGeneratorPtr makeGrooveGenerator (const GeneratorServices& services);
