/*
 * Checks how many bars a loop is taken to have when its length alone allows several answers. A fit
 * by duration near the host tempo comes first, and the name and the audio then confirm or change
 * it.
 */
#include "library/LoopBarChoice.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;

BarFit fitLoop (const std::vector<float>& mono, double host, const char* name)
{
    const double seconds = (double) mono.size() / rate;
    return confirmLoopBars (fitBarsToDuration (seconds, host, {}), seconds, host, name, mono, rate);
}
} // namespace

TEST (LoopBarChoice, fourBarDrumLoopsKeepTheirTempoAtEveryHostTempo)
{
    for (const double bpm : { 140.0, 148.0 })
    {
        // A four-beat bar lasts 240 / bpm seconds, so four bars at 140 BPM take about 6.86 s. The
        // host tempo must not pull the answer to another bar count.
        const auto loop = fixtures::drumLoop (bpm, 4 * 240.0 / bpm);
        for (double host = 80.0; host <= 160.0; host += 10.0)
        {
            const auto fit = fitLoop (loop, host, "drum groove");
            EXPECT_EQ (fit.bars, 4) << bpm << " BPM at host " << host;
            EXPECT_NEAR (fit.bpm, bpm, 0.05) << bpm << " BPM at host " << host;
        }
    }
}

TEST (LoopBarChoice, anOddBarCountStandsOnlyWhenTheNameOrTheHitsSupportIt)
{
    const auto threeBars = fixtures::drumLoop (105.0, 3 * 240.0 / 105.0);   // as long as 4 bars at 140
    const auto pad = fixtures::tone (rate, 3 * 240.0 / 105.0, 220.0);       // no hits to go by

    struct Case { const char* what; const std::vector<float>* audio; const char* name; int bars; double bpm; };
    // The audio of all four cases has the same length, so only the hits and the name can decide.
    // "13bar" contains "3bar", which must not be read as three bars.
    const Case cases[] = {
        { "hits on the 3-bar grid", &threeBars, "drum groove", 3, 105.0 },
        { "no hits: the power of two", &pad, "pad loop", 4, 140.0 },
        { "no hits, but the name says 3 bars", &pad, "pad loop 3 bars", 3, 105.0 },
        { "another bar count in the name does not count", &pad, "pad loop 13bar", 4, 140.0 },
    };

    for (const auto& c : cases)
    {
        const auto fit = fitLoop (*c.audio, 100.0, c.name);
        EXPECT_EQ (fit.bars, c.bars) << c.what;
        EXPECT_NEAR (fit.bpm, c.bpm, 0.05) << c.what;
    }
}
