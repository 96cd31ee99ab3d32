#include "engine/SharedAudioBuffer.h"

#include <gtest/gtest.h>

// A one-shot (small, from the heap) and a 40-second stereo loop (its own mapping) behave alike.
TEST (SharedAudioBuffer, madeAndCopiedBuffersAreZeroedWritableAndOwnTheirSamples)
{
    for (const int frames : { 4410, 40 * 44100 })
    {
        SCOPED_TRACE (frames);
        auto made = makeSharedAudioBuffer (2, frames);
        ASSERT_EQ (made->getNumChannels(), 2);
        ASSERT_EQ (made->getNumSamples(), frames);
        EXPECT_EQ (made->getMagnitude (0, frames), 0.0f);
        made->setSample (0, frames - 1, 0.5f);
        made->setSample (1, 0, -0.25f);
        EXPECT_FLOAT_EQ (made->getSample (0, frames - 1), 0.5f) << "channels do not overlap";

        const auto copy = makeSharedAudioCopy (*made);
        made->clear();
        EXPECT_FLOAT_EQ (copy->getSample (0, frames - 1), 0.5f);
        EXPECT_FLOAT_EQ (copy->getSample (1, 0), -0.25f);
        made.reset();   // the copy outlives the original
        EXPECT_EQ (copy->getNumSamples(), frames);
    }
}
