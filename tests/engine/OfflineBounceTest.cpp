#include "generation/GrooveGenerator.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorProbe.h"
#include "support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;
constexpr double hostBpm = 124.0;   // the loops are 120 BPM files: they are warped once the host says so
constexpr int blockSize = 512;

class BounceProbe : public ProcessorProbe
{
public:
    /** Every loop lane holds a render made for the present tempo, swing and tuning. */
    bool loopsAreCurrent()
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (const auto& lane : laneStore.lanes)
            if (grooveGenerator().loopRenderOutOfDate (lane))
                return false;
        return true;
    }
};

/** A swung groove with loops on three lanes, a kick on steps, and every stage of every lane on. */
juce::MemoryBlock everythingOnState (const fixtures::TempFolder& folder)
{
    const auto write = [&folder] (const juce::String& name, const std::vector<float>& mono) {
        const auto file = folder.file (name);
        EXPECT_TRUE (fixtures::writeWav (file, fixtures::bufferOf (mono, &mono), rate, 24));
        return file;
    };
    std::vector<float> bass = fixtures::tone (rate, 4.0, 55.0, 0.6f);
    const auto drums = fixtures::drumLoop (120.0, 4.0);
    for (size_t i = 0; i < bass.size(); ++i)
        bass[i] *= (i / 5512) % 2 == 0 ? 1.0f : 0.2f;   // a staccato line in eighths

    BounceProbe source;
    EXPECT_TRUE (source.loadLaneSample (0, write ("Kick 01.wav", fixtures::kick (rate))));
    EXPECT_TRUE (source.loadLaneSample (2, write ("Hat Loop 120bpm.wav", drums)));
    EXPECT_TRUE (source.loadLaneSample (5, write ("Bass Loop 120bpm.wav", bass)));
    EXPECT_TRUE (source.loadLaneSample (8, write ("Top Loop 120bpm.wav", drums)));
    source.setSwing (0.6f);
    for (int lane = 0; lane < laneCount; ++lane)
        source.editLane (lane, [] (LaneState& l) {
            l.transientShaper.on = true;
            l.transientShaper.a[0] = 0.4f;
            l.transientShaper.clip = true;
            l.eqOn = true;
            l.eqBands[0][2].gainDb = 4.0f;
            for (auto& slot : l.fxSlots)
                slot.on = true;
            l.pump = PumpSettings { true, 0.5f, 0.4f, 1, -1 };
        });
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

struct Bounce
{
    std::vector<float> left, right;
    bool operator== (const Bounce& other) const { return left == other.left && right == other.right; }
};

/** Restores the state into a new instance and renders six seconds from the song start. A warm-up
    first gives the worker the host tempo in real time and waits until the loops are made for it;
    without one, the render is offline from the first block, as a bounce of a reopened project. */
Bounce bounce (const juce::MemoryBlock& state, bool warmUp)
{
    BounceProbe p;
    ScriptedPlayHead head;
    head.sampleRate = rate;
    head.bpm = hostBpm;
    p.setPlayHead (&head);
    p.setStateInformation (state.getData(), (int) state.getSize());

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    if (warmUp)
    {
        head.playing = false;
        p.prepareToPlay (rate, blockSize);
        EXPECT_TRUE (waitUntil ([&] {
            p.processBlock (buffer, midi);
            return p.loopsAreCurrent();
        }, 30000));
        p.processBlock (buffer, midi);   // the audio thread takes the last published render
        head.playing = true;
    }
    else
    {
        p.setNonRealtime (true);
    }
    p.prepareToPlay (rate, blockSize);

    Bounce out;
    for (int done = 0; done < (int) (6.0 * rate); done += blockSize)
    {
        p.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        head.advance (blockSize);
    }
    p.setPlayHead (nullptr);
    return out;
}
} // namespace

TEST (OfflineBounce, aReopenedSwungProjectBouncesTheSameEveryTimeAndAsAfterAWarmUp)
{
    const fixtures::TempFolder folder ("quillmoth-bounce");
    const auto state = everythingOnState (folder);

    const auto first = bounce (state, false);
    const auto second = bounce (state, false);
    const auto warm = bounce (state, true);

    ASSERT_GT (juce::FloatVectorOperations::findMaximum (first.left.data(), (int) first.left.size()), 0.05f);
    EXPECT_TRUE (first == second) << "two cold offline bounces differ";
    EXPECT_TRUE (first == warm) << "a cold offline bounce differs from a render after warm-up";
}
