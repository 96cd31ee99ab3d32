/*
 * Covers the effect slots of a lane from three sides: storing and publishing them through the
 * processor, running them directly in a LaneFxChain, and rendering them in full blocks. The
 * storage cases check that bad indices and values do no harm and that a stored slot reaches the
 * published snapshot. The chain cases reuse one chain over several calls, because they are about
 * the state its inserts keep or lose when a slot or the lane goes off. The last two load nine
 * lanes at once, to prove that rendering does not allocate and that its output stays finite while
 * another thread moves the parameters.
 */
#include "InsertStageHarness.h"
#include "RenderHarness.h"
#include "engine/LaneFxChain.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr double rate48 = 48000.0;

void installToneLoop (RenderTestProcessor& p, int lane)
{
    installSample (p, lane, makeSample (96000, 2, rate48, true, [lane] (int c, int i) {
        // Each lane gets its own pitch, from about 76 Hz in lane 0 to 688 Hz in lane 8. The right
        // channel runs one radian ahead, so the stereo stage receives two different channels.
        return 0.5f * (float) std::sin (0.01 * (lane + 1) * i + c);
    }));
}

/** Nine sounding loop lanes with FILTER, SATURATOR, COMPRESSOR and STEREO on. */
void fillLanesWithInserts (RenderTestProcessor& p)
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        installToneLoop (p, lane);
        for (int module : { fxSaturator, fxCompressor, fxFilter, fxStereo })
        {
            // The slot is read, switched on and written back, so its parameters keep the values
            // they had.
            auto slot = p.getLaneFxSlot (lane, module);
            slot.on = true;
            p.setLaneFxSlot (lane, module, slot);
        }
    }
}
} // namespace

TEST (LaneFxSlots, badArgumentsGiveAnAllZeroSlotAndChangeNothing)
{
    ProcessorProbe p;
    const auto before = p.laneCopy (0).fxSlots;
    // A valid slot that is switched on, so if a bad index were accepted, the change would show in
    // the comparison at the end.
    auto on = defaultFxSlot (fxCompressor);
    on.on = true;
    // Lanes run from 0 to 8 and modules from 0 to 5; each pair breaks one of these limits by one.
    for (auto [lane, module] : { std::pair { -1, 0 }, { 9, 0 }, { 0, -1 }, { 0, 6 } })
    {
        const auto slot = p.getLaneFxSlot (lane, module);
        EXPECT_FALSE (slot.on);
        EXPECT_EQ (slot.p, (std::array<float, fxParamsPerSlot> {}));
        p.setLaneFxSlot (lane, module, on);
        p.resetLaneFxSlot (lane, module);
    }
    const auto after = p.laneCopy (0).fxSlots;
    for (int m = 0; m < fxModuleCount; ++m)
    {
        EXPECT_EQ (after[(size_t) m].on, before[(size_t) m].on);
        EXPECT_EQ (after[(size_t) m].p, before[(size_t) m].p);
    }
}

TEST (LaneFxSlots, storedSlotsAreSanitisedPublishedAndResetKeepsTheOnFlag)
{
    ProcessorProbe p;
    FxSlot hostile;
    hostile.on = true;
    // Each entry meets a different rule: 7 is limited to 3, 40 to 30 and -30 to -18, NaN becomes
    // 0, 50 is in range and stays, and the last three are stored as 0.
    hostile.p = { 7.0f, 40.0f, std::numeric_limits<float>::quiet_NaN(), 50.0f, -30.0f, 9.0f, 9.0f, 9.0f };
    p.setLaneFxSlot (2, fxSaturator, hostile);

    const auto stored = p.getLaneFxSlot (2, fxSaturator);
    EXPECT_TRUE (stored.on);
    EXPECT_EQ (stored.p, (std::array<float, fxParamsPerSlot> { 3, 30, 0, 50, -18, 0, 0, 0 }));
    EXPECT_EQ (p.getPublishedSnapshot()->lanes[2].fxSlots[fxSaturator].p, stored.p);

    p.resetLaneFxSlot (2, fxSaturator);
    const auto reset = p.getLaneFxSlot (2, fxSaturator);
    EXPECT_TRUE (reset.on);
    EXPECT_EQ (reset.p, defaultFxSlot (fxSaturator).p);
    EXPECT_TRUE (p.getPublishedSnapshot()->lanes[2].fxSlots[fxSaturator].on);

    // The flag is kept in the other direction too: resetting a slot that is off must not switch it
    // on.
    p.resetLaneFxSlot (2, fxDelay);
    EXPECT_FALSE (p.getLaneFxSlot (2, fxDelay).on);
}

TEST (LaneFxSlots, chainRunsInsertsOnlyForActiveLanesAndResetsWhatIsOff)
{
    LaneFxChain chain;
    chain.prepare (rate48);
    auto slots = defaultFxSlots();
    slots[fxCompressor] = slotWith (fxCompressor, { { 0, -40.0f }, { 1, 10.0f } });
    slots[fxFilter] = slotWith (fxFilter, { { 4, 0.0f } });   // MIX 0: on, yet transparent

    auto loud = StereoSignal::same (fixtures::tone (rate48, 0.1, 1000.0, 0.5f));
    ASSERT_TRUE (chain.runInserts (loud.left.data(), loud.right.data(), (int) loud.size(), slots, true));
    const float reduction = chain.compressor.gainReductionDb;
    EXPECT_LT (reduction, -10.0f);

    // An inactive lane neither runs nor resets its inserts.
    auto idle = StereoSignal::same (fixtures::tone (rate48, 0.01, 1000.0, 0.5f));
    const auto idleInput = idle;
    // The return value is still true although nothing runs, because slots are on. The audio and
    // the compressor's reading must stay exactly as they were.
    EXPECT_TRUE (chain.runInserts (idle.left.data(), idle.right.data(), (int) idle.size(), slots, false));
    EXPECT_EQ (idle.left, idleInput.left);
    EXPECT_EQ (chain.compressor.gainReductionDb, reduction);

    // A slot that is off is cleared, so it comes back on from rest.
    slots[fxCompressor].on = false;
    chain.runInserts (idle.left.data(), idle.right.data(), (int) idle.size(), slots, true);
    EXPECT_EQ (chain.compressor.gainReductionDb, 0.0f);
    EXPECT_EQ (chain.compressor.levelDb, -100.0f);
    slots[fxCompressor].on = true;
    // An amplitude of 0.001 is -60 dB, well below the -40 dB set for the compressor, so from rest
    // it must pass bit for bit. Any gain reduction left from the loud tone would change it.
    auto quiet = StereoSignal::same (fixtures::tone (rate48, 0.01, 1000.0, 0.001f));
    const auto quietInput = quiet;
    chain.runInserts (quiet.left.data(), quiet.right.data(), (int) quiet.size(), slots, true);
    EXPECT_EQ (quiet.left, quietInput.left) << "no reduction left over from the loud block";
}

TEST (LaneFxSlots, allSlotsOffResetsInsertsThatRanEvenWithoutTails)
{
    LaneFxChain chain;
    chain.prepare (rate48);
    auto slots = defaultFxSlots();
    slots[fxSaturator] = slotWith (fxSaturator, {});
    auto loud = StereoSignal::same (fixtures::tone (rate48, 0.01, 1000.0, 0.8f));
    chain.runInserts (loud.left.data(), loud.right.data(), (int) loud.size(), slots, true);

    // The chain reports that no slot is on, but this same call must still clear the saturator that
    // ran just before. runTails is not called in this test, so the reset cannot depend on it.
    EXPECT_FALSE (chain.runInserts (loud.left.data(), loud.right.data(), (int) loud.size(), defaultFxSlots(), true));

    // Switched on again, the saturator starts from empty rings: silence stays silent.
    StereoSignal silence { std::vector<float> (64), std::vector<float> (64) };
    chain.runInserts (silence.left.data(), silence.right.data(), 64, slots, true);
    for (float x : silence.left)
        ASSERT_EQ (x, 0.0f);
}

TEST (LaneFxSlots, compressorMetersFollowTheSlotThroughTheRenderer)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installToneLoop (p, 1);
    p.setLaneFxSlot (1, fxCompressor, slotWith (fxCompressor, { { 0, -40.0f } }));
    run.samples (4096, 512);
    EXPECT_LT (p.meters.compressorReduction[1].load(), -5.0f);
    EXPECT_GT (p.meters.compressorLevel[1].load(), -20.0f);

    // The default slot is off. One block must be enough to bring both meters back to rest, 0 dB of
    // reduction and a level of -100 dB, instead of freezing at their last reading.
    p.setLaneFxSlot (1, fxCompressor, defaultFxSlot (fxCompressor));   // all slots off
    run.samples (512, 512);
    EXPECT_EQ (p.meters.compressorReduction[1].load(), 0.0f);
    EXPECT_EQ (p.meters.compressorLevel[1].load(), -100.0f);
}

TEST (LaneFxSlots, allInsertsInNineLanesRenderWithoutAllocating)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    fillLanesWithInserts (p);
    // Whatever the first blocks have to set up is done here, before any counting begins.
    run.samples (2048, 512);   // first blocks after the changes

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    for (int block = 0; block < 16; ++block)
    {
        // CHARACTER moves every block.
        p.getStereoParameter (block % laneCount, 1)->setValueNotifyingHost ((float) (block % 5) / 4.0f);
        // Created after the parameter change and destroyed at the end of each pass, so the count
        // covers processBlock but not the work on the host's side.
        const ScopedAllocationCounter counter;
        p.processBlock (buffer, midi);
        allocations += counter.allocations();
        // The block was rendered without the helper's own loop, so its play head has to be moved
        // on by hand.
        run.head.advance (512);
    }
    EXPECT_EQ (allocations, 0u);
    // Without this check, a processor that rendered nothing would pass as free of allocations.
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.01f);
}

TEST (LaneFxSlots, hostAutomatingEveryStereoParameterWhileRenderingStaysSafe)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 256);
    fillLanesWithInserts (p);

    std::atomic<bool> stop { false };
    std::thread host ([&] {
        // Besides normal values the list holds NaN and numbers outside 0 to 1, as a badly behaved
        // host might send.
        const float values[] = { 0.0f, 1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -3.0f, 7.0f, 0.25f };
        // The parameter's index shifts the choice, so neighbouring parameters receive different
        // values in the same pass, and over seven passes each parameter meets the whole list.
        for (size_t i = 0; ! stop.load(); ++i)
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (values[(i + (size_t) parameter->getParameterIndex()) % std::size (values)]);
    });
    run.samples (48000, 256);
    stop.store (true);
    // The thread uses the processor and must end before it is destroyed. The join also comes
    // before the assertions, because a failing ASSERT returns at once, and destroying a thread
    // that is still joinable ends the program.
    host.join();

    for (size_t i = 0; i < run.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (run.left[i]) && std::isfinite (run.right[i])) << i;
}
