/*
 * Makes a random variation of a lane, in one of two ways. A loop lane gets new audio, recorded as
 * an edit op with its seed and source state so that the edit log can replay it; any other lane has
 * its step pattern changed in place. The flip fields remember the audio before the first flip, so
 * repeated flips do not pile up on each other.
 */
#include "generation/ClipCommand.h"

#include "generation/PatternFlip.h"
#include "generation/SliceVariation.h"

bool ClipEditor::flipLane (int lane)
{
    return runClipCommand (lane, [&] (LaneState& l, ClipEditBackup&) {
        if (l.playBuffer == nullptr || l.playBuffer->getNumSamples() < 2)
            return false;

        const auto k = (uint32_t) (flipCounter.fetch_add (1) + 1);
        // The counter keeps seeds apart when two flips fall in the same millisecond: the first
        // flip mixes in 7919, the second 15838.
        const auto seed = (int64_t) juce::Time::currentTimeMillis() ^ (int64_t) ((uint64_t) k * 7919u);

        if (! l.isLoop)
        {
            // flipStepPattern writes straight into the lane, so these copies are the only way back
            // if publishing throws.
            const auto steps = l.steps;
            const auto velocities = l.stepVel;
            const auto delays = l.stepDelay;
            const auto length = l.patternLength;
            juce::Random random (seed);
            if (! flipStepPattern (l, lane, access.groove.stepCount(), random))
                return false;
            try
            {
                access.owner.publishLanes();
            }
            catch (...)
            {
                l.steps = steps;
                l.stepVel = velocities;
                l.stepDelay = delays;
                l.patternLength = length;
                throw;
            }
            return true;
        }

        // FLIP on an unchanged FLIP result varies the audio before the first FLIP again.
        const bool reflip = l.flipResult != nullptr && l.flipResult == l.playBuffer && l.flipSource != nullptr
                            && l.flipSrc >= 0;
        const auto source = reflip ? l.flipSource : l.playBuffer;
        // Suppose two ops are active when the first flip is made: it gets src 2 and becomes op 3.
        // A second flip straight after also gets src 2, not 3, so a replay varies the same audio
        // as was used here.
        const int32_t src = reflip ? l.flipSrc : l.activeOps;
        auto variation = makeSliceVariation (*source, l.loopBars, seed);
        if (variation.getNumSamples() < 1)
            return false;
        auto result = std::make_shared<juce::AudioBuffer<float>> (std::move (variation));

        EditOp op;
        op.type = editOpFlip;
        op.seed = seed;
        op.src = src;
        // The undo step has to be pushed while the lane still has its old buffer and op count; the
        // lines below replace both.
        pushEditUndoStep (l, nextEditId());
        l.appendEditOp (op);
        replacePlayBuffer (l, result, true);
        l.flipSource = source;
        l.flipSrc = src;
        l.flipResult = result;
        access.owner.publishLanes();
        return true;
    });
}
