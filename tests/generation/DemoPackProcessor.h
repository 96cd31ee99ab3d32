#pragma once

#include "demopack/DemoPackWriter.h"
#include "generation/GenerationTestSupport.h"
#include "support/LogReader.h"

#include <array>
#include <cstring>
#include <regex>

/** The demo pack, written once per test binary below the private HOME. */
inline const juce::File& demoPack()
{
    static const juce::File pack = [] {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Demo Pack");
        DemoPackWriter (124.0).write (folder);
        return folder;
    }();
    return pack;
}

/** A processor at 124 BPM with the demo pack indexed and repeatable draws. */
class GeneratingProcessor : public GenerationProbe
{
public:
    explicit GeneratingProcessor (juce::int64 seed = 1)
    {
        seedGenerationRandomForTesting (seed);
        hostBpm = 124.0;
        hostTempoKnown = true;
        addPack (demoPack(), true);
        indexed = waitForLibraryIdle();
    }

    /** Posts a request and waits until its result is published and the worker is idle again. */
    bool run (int32_t request)
    {
        queueGeneration (request);
        return waitForRequests() && waitUntilIdle();
    }

    bool waitUntilIdle()
    {
        return waitUntil ([this] {
            return ! generationProtocol.rerenderPending() && std::strcmp (generationProtocol.stage(), "idle") == 0;
        });
    }

    std::array<LaneState, laneCount> lanesNow()
    {
        std::array<LaneState, laneCount> copy;
        for (int i = 0; i < laneCount; ++i)
            copy[(size_t) i] = laneCopy (i);
        return copy;
    }

    bool indexed = false;
};

inline juce::MemoryBlock savedState (VantrelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** The "k of 9" of the newest "GENERATE ALL ready in" line, or -1. */
inline int preRenderedOfLastRun()
{
    const auto lines = readLogLines();
    for (int i = lines.size(); --i >= 0;)
    {
        std::smatch match;
        const auto line = lines[i].toStdString();
        if (std::regex_search (line, match, std::regex ("GENERATE ALL ready in [0-9]+ ms  \\(([0-9]) of 9 loops were pre-rendered\\)")))
            return std::stoi (match[1]);
    }
    return -1;
}
