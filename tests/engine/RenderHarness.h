#pragma once

#include "engine/VantrelAudioProcessor.h"
#include "support/ScriptedPlayHead.h"

#include <functional>
#include <vector>

/** A processor whose lanes and generation requests a test drives directly. */
class RenderTestProcessor : public VantrelAudioProcessor
{
public:
    /** Changes a lane under the lane lock and publishes, as an accessor does. */
    void changeLane (int lane, const std::function<void (LaneState&)>& change)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        change (laneStore.lanes[(size_t) lane]);
        publishSnapshot();
    }

    /** Switches SEQ on or off, bumping the counters the audio thread reacts to. */
    void setSequencer (int lane, bool on)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        laneStore.lanes[(size_t) lane].sequencerEnabled = on;
        bumpCounter (laneStore.lanes[(size_t) lane].restartCounter);
        bumpCounter (laneStore.sequencerCounter);
        publishSnapshot();
    }

    /** Starts a generation request for the lanes in the mask (the request side of the fade). */
    void requestLanes (uint32_t mask)
    {
        generationProtocol.announceLanes (mask);
    }

    /** Gives a lane new content the way a generation does: it waits for the sync point. */
    void deliverContent (int lane, SharedAudioBuffer buffer, bool isLoop, double rate = 48000.0)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        auto& l = laneStore.lanes[(size_t) lane];
        l.playBuffer = buffer;
        l.isLoop = isLoop;
        l.sampleRate = rate;
        bumpCounter (l.restartCounter);
        bumpCounter (l.switchCounter);
        bumpCounter (l.sampleCounter);
        l.switchAtBoundary = l.playbackEnabled;
        publishSnapshot();
    }

    /** The worker reports the newest request done, after publishing its result. */
    void completeRequests() { generationProtocol.publishCompleted (generationProtocol.requestSerial()); }
};

/** Audio made in memory for a lane. */
inline VantrelAudioProcessor::PreparedSample makeSample (int frames, int channels, double rate, bool isLoop,
                                                        const std::function<float (int channel, int frame)>& value,
                                                        int bars = 1)
{
    VantrelAudioProcessor::PreparedSample s;
    s.buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s.buffer->setSample (c, i, value (c, i));
    s.sampleRate = rate;
    s.isLoop = isLoop;
    s.bars = bars;
    return s;
}

inline VantrelAudioProcessor::PreparedSample makeDc (int frames, float level, double rate = 48000.0)
{
    return makeSample (frames, 1, rate, false, [level] (int, int) { return level; });
}

/** A loop of constant level at 48 kHz: one bar at 120 BPM by default. */
inline VantrelAudioProcessor::PreparedSample dcLoop (float level, int frames = 96000)
{
    return makeSample (frames, 2, 48000.0, true, [level] (int, int) { return level; });
}

/** Puts a sample on a lane at unity volume, then applies a further change if one is given. */
inline void installSample (RenderTestProcessor& p, int lane, const VantrelAudioProcessor::PreparedSample& sample,
                           const std::function<void (LaneState&)>& change = {})
{
    p.installPreparedSampleForTesting (lane, sample);
    p.changeLane (lane, [&] (LaneState& l) {
        l.volume = 1.0f;
        if (change)
            change (l);
    });
}

inline void installDcLoop (RenderTestProcessor& p, int lane, float level,
                           const std::function<void (LaneState&)>& change = {})
{
    installSample (p, lane, dcLoop (level), change);
}

/** Drives a processor with a scripted host and collects what it plays. */
struct RenderRun
{
    RenderTestProcessor& processor;
    ScriptedPlayHead head;
    std::vector<float> left, right;

    RenderRun (RenderTestProcessor& p, double rate, int maxBlock, double bpm = 120.0) : processor (p)
    {
        head.sampleRate = rate;
        head.bpm = bpm;
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, maxBlock);
    }

    ~RenderRun() { processor.setPlayHead (nullptr); }

    /** Renders one block and moves the host on. */
    void block (int n, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (channels > 1 ? 1 : 0, i));
        }
        if (head.playing)
            head.advance (n);
    }

    void samples (int total, int blockSize)
    {
        for (int done = 0; done < total; done += blockSize)
            block (std::min (blockSize, total - done));
    }

    /** Sample indices where the left channel goes from silence to sound. */
    std::vector<int> onsets() const
    {
        std::vector<int> result;
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f && (i == 0 || left[i - 1] == 0.0f))
                result.push_back ((int) i);
        return result;
    }
};
