#include "support/AudioFixtures.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

TEST (ProcessorSampleAnalysis, analysesLibraryFilesWithItsOwnFormats)
{
    const fixtures::TempFolder folder ("quillmoth-processor-analysis");
    const auto kick = folder.file ("Sample 01.wav");
    ASSERT_TRUE (fixtures::writeWav (kick, fixtures::kick (44100.0), 44100.0));

    VantrelAudioProcessor processor;
    EXPECT_EQ (processor.analyseLibraryFile (kick, false), Category::kick);
    EXPECT_EQ (processor.analyseLibraryFile (folder.file ("missing.wav"), false), Category::none);
}
