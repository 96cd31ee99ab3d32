// A loop's groove is where its hits sit in the bar: loading and warping it for a lane may take out
// a few milliseconds of timing error, but must never move its hits to other sixteenths.

#include "support/DrumLoopFixtures.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

using namespace drumloops;

namespace
{
constexpr double fileBpm = 124.0;

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

struct GrooveCase
{
    const char* name;
    int lane;
    float swing;   // the groove's swing; a shuffled loop plays at its own shuffle
    std::vector<Hit> hits;
    double cutEarlySec = 0.0;   // every hit this much late in the file: a timing offset to take out
};

std::vector<Hit> late (std::vector<Hit> hits, double sec)
{
    for (auto& hit : hits)
        hit.sixteenth += sec / (15.0 / fileBpm);
    return hits;
}

std::vector<GrooveCase> grooveCases()
{
    // Hats on every sixteenth, the odd ones 0.16 of a sixteenth late (the shuffle a swing of 1/3
    // asks for: 0.48 x 1/3), and claps on the backbeats.
    std::vector<Hit> shuffle;
    for (int s = 0; s < 16; ++s)
    {
        if (s % 8 == 4)
            shuffle.push_back ({ (double) s, Sound::clap, 0.6f });
        shuffle.push_back ({ s + (s % 2 == 1 ? 0.16 : 0.0), Sound::closedHat, s % 2 == 1 ? 0.35f : 0.25f });
    }

    return {
        { "KT_124_HH_Loop_Off16.wav", 2, 0.0f, onSixteenths ({ 1, 3, 5, 7, 9, 11, 13, 15 }, Sound::closedHat) },
        { "KT_124_OH_Loop_House.wav", 2, 0.0f, onSixteenths ({ 2, 6, 10, 14 }, Sound::openHat) },
        { "KT_124_Shuffle_Groove_Loop.wav", 8, 1.0f / 3.0f, shuffle },
        { "KT_124_Perc_Loop_Rest.wav", 3, 0.0f, onSixteenths ({ 3, 6, 10, 11, 14 }, Sound::perc) },
        { "KT_124_HH_Loop_Off16_Early_Cut.wav", 2, 0.0f,
          late (onSixteenths ({ 1, 3, 5, 7, 9, 11, 13, 15 }, Sound::closedHat), 0.006), 0.006 },
    };
}
} // namespace

TEST (LoopGroovePlacement, aLoopRenderedForItsLaneKeepsItsHitsWhereTheFileHasThem)
{
    for (const auto& groove : grooveCases())
    {
        const auto file = writeKitLoop (groove.name, oneBarLoop (fileBpm, groove.hits));
        ASSERT_TRUE (file.existsAsFile()) << groove.name;
        const auto fileOnsets = loopOnsets (readWav (file));
        ASSERT_GE (fileOnsets.size(), 4u) << groove.name;

        for (const double hostBpm : { fileBpm, 108.0, 141.0 })
        {
            SCOPED_TRACE (testing::Message() << groove.name << " at " << hostBpm << " BPM");
            ProcessorProbe processor;
            processor.hostBpm = hostBpm;
            processor.hostTempoKnown = true;
            processor.grooveSettings.setSwing (groove.swing);

            const auto prepared = processor.loadPreparedSample (groove.lane, file);
            ASSERT_NE (prepared, nullptr);
            ASSERT_TRUE (prepared->isLoop);
            LoopRenderFacts madeWith;
            const auto render = processor.renderLoopForLane (groove.lane, prepared, madeWith, false);
            ASSERT_NE (render, nullptr);
            ASSERT_DOUBLE_EQ (madeWith.bpm, hostBpm);

            // Every strong hit of the file is heard at its place, and no strong hit anywhere else.
            const double scale = fileBpm / hostBpm, period = render->getNumSamples() / rate;
            const auto place = [&] (double t) { return (t - groove.cutEarlySec) * scale; };
            std::vector<double> expected;
            for (const double t : loopOnsets (readWav (file), 0.0))
                expected.push_back (place (t));
            const auto rendered = loopOnsets (*render, 0.0);
            for (const double t : fileOnsets)
                EXPECT_LE (cyclicDistance (place (t), rendered, period) * 1000.0, 2.0)
                    << "the file's hit at sixteenth " << t / (15.0 / fileBpm);
            for (const double t : loopOnsets (*render))
                EXPECT_LE (cyclicDistance (t, expected, period) * 1000.0, 2.0)
                    << "a hit at sixteenth " << t / (15.0 / hostBpm) << " the file does not have";
        }
    }
}
