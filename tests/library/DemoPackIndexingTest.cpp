/*
 * Writes the demo pack to a scratch folder at 124 BPM, adds that folder to a processor and waits
 * for indexing to finish. The resulting library rows are then matched by relative path against a
 * table of expected categories. The loop flag is checked against the top folder of each path.
 */
#include "demopack/DemoPackWriter.h"
#include "support/LibraryTestSupport.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

// The synthetic demo pack, indexed with the real analysis: every file lands where its name and its
// audio put it, loops as loops and one-shots as one-shots.
TEST (DemoPackIndexing, everyFileGetsTheCategoryItsNameAndAudioSay)
{
    clearLibraryFiles();
    const ScratchFolder folder ("demo-pack");
    const DemoPackWriter writer (124.0);
    // A short write would make the later mismatches misleading, so the test stops here unless one
    // file came back per entry.
    ASSERT_EQ (writer.write (folder.get()).size(), writer.entries().size());

    // Keys are paths relative to the pack folder. The same word can map differently for loops and
    // one-shots: a shaker loop expects 3, a shaker one-shot 12.
    const std::map<juce::String, int32_t> expected {
        { "Loops/Drums/DP_124_Kick_Loop_01.wav", 0 },
        { "Loops/Drums/DP_124_Clap_Loop_01.wav", 1 },
        { "Loops/Drums/DP_124_Hat_Loop_01.wav", 2 },
        { "Loops/Drums/DP_124_Hat_Loop_02.wav", 2 },
        { "Loops/Percussion/DP_124_Perc_Loop_01.wav", 3 },
        { "Loops/Percussion/DP_124_Shaker_Loop_01.wav", 3 },
        { "Loops/Bass/DP_124_Am_Bass_Loop_01.wav", 5 },
        { "Loops/Bass/DP_124_Am_Bass_Loop_02.wav", 5 },
        { "Loops/Synth/DP_124_Am_Synth_Chords_Loop_01.wav", 6 },
        { "Loops/Synth/DP_124_Am_Pad_Loop_01.wav", 6 },
        { "Loops/Vocals/DP_124_Am_Vocal_Loop_01.wav", 7 },
        { "Loops/Top Loops/DP_124_Top_Loop_01.wav", 9 },
        { "Loops/Top Loops/DP_124_Top_Loop_02.wav", 9 },
        { "One Shots/Kicks/DP_Kick_Punchy_01.wav", 0 },
        { "One Shots/Kicks/DP_Kick_Deep_02.wav", 0 },
        { "One Shots/Claps/DP_Clap_01.wav", 1 },
        { "One Shots/Snares/DP_Snare_Tight_01.wav", 10 },
        { "One Shots/Hats/DP_Closed_Hat_01.wav", 2 },
        { "One Shots/Hats/DP_Open_Hat_01.wav", 11 },
        { "One Shots/Percussion/DP_Shaker_01.wav", 12 },
        { "One Shots/Percussion/DP_Perc_Rim_01.wav", 3 },
        { "One Shots/Bass/DP_808_A_01.wav", 13 },
        { "One Shots/FX/DP_Riser_01.wav", 15 },
    };

    ProcessorProbe processor;
    processor.addPack (folder.get(), true);
    // Rows are read after the library reports idle, because a half-finished index would give too
    // few of them.
    ASSERT_TRUE (processor.waitForLibraryIdle());

    const auto rows = processor.libraryRows();
    ASSERT_EQ (rows.size(), expected.size());
    for (const auto& row : rows)
    {
        const auto relative = row.file.getRelativePathFrom (folder.get());
        // Stops before the lookup below, since at() throws for a path the table does not hold.
        ASSERT_EQ (expected.count (relative), 1u) << relative;
        EXPECT_EQ (row.category, expected.at (relative)) << relative;
        EXPECT_EQ (row.isLoop, relative.startsWith ("Loops/")) << relative;
    }
}
