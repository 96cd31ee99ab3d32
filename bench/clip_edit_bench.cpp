// Clip edits on an 8-bar stereo loop at 44.1 kHz and 124 BPM: a command with its overview and
// publish, the slip and move drags, a FLIP variation, and the replay of a 50-op log with the
// peak memory it takes. The processor's start-up work settles during the first iterations, so
// each runs for a while.
#include "engine/VantrelAudioProcessor.h"
#include "generation/ClipEditHistory.h"
#include "generation/ClipEditOps.h"
#include "generation/SliceVariation.h"
#include "support/BenchHome.h"
#include "../tests/support/PackSample.h"
#include "../tests/support/PeakResidentMemory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <set>

namespace
{
constexpr int bars = 8;
constexpr int loopFrames = (int) (44100.0 * bars * 4 * 60.0 / 124.0);
constexpr int loopLane = 8;

SharedAudioBuffer loopBuffer()
{
    juce::Random random (3);
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, loopFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < loopFrames; ++i)
            b->setSample (c, i, (random.nextFloat() - 0.5f) * (i % 5512 < 800 ? 1.0f : 0.1f));
    return b;
}

std::unique_ptr<VantrelAudioProcessor> processorWithLoop()
{
    BenchHome::get();
    auto p = std::make_unique<VantrelAudioProcessor>();
    p->installPreparedSampleForTesting (loopLane, packSample (loopBuffer(), true, bars));
    return p;
}

void BM_editClip (benchmark::State& state)
{
    auto p = processorWithLoop();
    int i = 0;
    for (auto _ : state)
    {
        const float a = 0.1f + 0.001f * (float) (i++ % 100);
        benchmark::DoNotOptimize (p->editClip (loopLane, i % 2 == 0 ? 7 : 6, a, a + 0.4f, 0.0f));
    }
}
BENCHMARK (BM_editClip)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_slipTo (benchmark::State& state)
{
    auto p = processorWithLoop();
    p->beginSlip (loopLane);
    int i = 0;
    for (auto _ : state)
        p->slipTo (loopLane, 0.001f * (float) (i++ % 200) - 0.1f);
}
BENCHMARK (BM_slipTo)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_moveSelectionTo (benchmark::State& state)
{
    auto p = processorWithLoop();
    p->beginMoveSelection (loopLane);
    int i = 0;
    for (auto _ : state)
        p->moveSelectionTo (loopLane, 0.25f, 0.5f, 0.001f * (float) (i++ % 200) - 0.1f);
}
BENCHMARK (BM_moveSelectionTo)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_makeSliceVariation (benchmark::State& state)
{
    const auto loop = loopBuffer();
    int64_t seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize (makeSliceVariation (*loop, bars, seed++));
}
BENCHMARK (BM_makeSliceVariation)->Unit (benchmark::kMillisecond);

/** A lane with a 50-op log of every kind, undo steps, a clipboard state and a FLIP source. */
LaneState laneWithLongLog()
{
    LaneState l;
    l.sourceBuffer = l.playBuffer = loopBuffer();
    l.isLoop = true;
    l.loopBars = bars;
    const auto piece = std::make_shared<juce::AudioBuffer<float>> (2, 40000);
    piece->clear();
    for (int k = 0; k < 50; ++k)
    {
        EditOp op;
        const double a = 0.01 * (k % 60), b = a + 0.3;
        const int32_t types[] = { editOpSilence, editOpReverse, editOpGain, editOpNormalize, editOpSlip,
                                  editOpMove, editOpPaste, editOpFlip, editOpMix, editOpGain };
        op.type = types[k % 10];
        op.a = a;
        op.b = b;
        op.c = op.type == editOpGain ? -3.0 : 0.05;
        op.src = op.type == editOpPaste || op.type == editOpFlip ? k - 3 : -1;
        op.seed = k;
        op.clip = op.type == editOpMix ? piece : nullptr;
        l.editOps.push_back (op);
    }
    l.activeOps = 48;
    for (int k = 32; k < 48; ++k)
        l.editUndo.push_back ({ nullptr, {}, 0.0f, k, k });
    l.editRedo.push_back ({ nullptr, {}, 0.0f, 60, 49 });
    l.clipCount = 20;
    l.clipA = 0.1;
    l.clipB = 0.3;
    return l;
}

void BM_replay50Ops (benchmark::State& state)
{
    auto lane = laneWithLongLog();
    for (auto _ : state)
        lane.replayEditLog (lane.sourceBuffer);

    // Peak memory of one replay against the states it must keep plus two working buffers.
    std::set<int> kept { lane.activeOps, lane.clipCount };
    for (const auto& e : lane.editUndo)
        kept.insert (e.opCount);
    for (const auto& e : lane.editRedo)
        kept.insert (e.opCount);
    const double bufferMB = 2.0 * sizeof (float) * loopFrames / 1.0e6;
    auto fresh = laneWithLongLog();
    malloc_trim (0);   // memory freed earlier would hide what this replay takes
    const auto before = PeakResidentMemory::residentBytes();
    if (PeakResidentMemory::reset())
    {
        fresh.replayEditLog (fresh.sourceBuffer);
        state.counters["peakMB"] = (double) (PeakResidentMemory::peakBytes() - before) / 1.0e6;
        state.counters["limitMB"] = (double) (kept.size() + 2) * bufferMB;
    }
}
BENCHMARK (BM_replay50Ops)->Unit (benchmark::kMillisecond)->MinTime (2.0);

constexpr int longLogOps = 10000;

/** The log bookkeeping of one edit on a 10,000-op log: the command's roll-back copy and the append
    (which first drops the one undone op, so the log stays at its length). */
void BM_appendOpTo10000OpLog (benchmark::State& state)
{
    LaneState l;
    EditOp op;
    op.type = editOpGain;
    op.b = 0.5;
    op.c = -1.0;
    for (int k = 0; k <= longLogOps; ++k)
        l.appendEditOp (op);
    for (auto _ : state)
    {
        l.activeOps = longLogOps;
        ClipEditBackup backup (l);
        l.appendEditOp (op);
        backup.commit();
    }
}
BENCHMARK (BM_appendOpTo10000OpLog)->Unit (benchmark::kMicrosecond);

/** A whole selection-gain command on a one-shot whose log already holds 10,000 ops: two ranges in
    turn, so every call adds an op. */
void BM_setRangeGainOn10000OpLog (benchmark::State& state)
{
    BenchHome::get();
    VantrelAudioProcessor p;
    auto shot = std::make_shared<juce::AudioBuffer<float>> (2, 4410);
    shot->clear();
    p.installPreparedSampleForTesting (2, packSample (shot, false));
    int i = 0;
    auto edit = [&p, &i] {
        const int k = i++;
        return p.setRangeGain (2, k % 2 == 0 ? 0.1f : 0.5f, k % 2 == 0 ? 0.3f : 0.7f, (k % 4 < 2) ? 0.5f : -0.5f);
    };
    while (i < longLogOps)
        edit();
    for (auto _ : state)
        benchmark::DoNotOptimize (edit());
}
BENCHMARK (BM_setRangeGainOn10000OpLog)->Unit (benchmark::kMicrosecond);
} // namespace
