/*
 * Checks what a newly built processor shows before anything changes it, what it answers to the
 * host, and that rendering leaves MIDI alone. The defaults test compares two views of the same
 * lanes, the published snapshot and the copy from laneCopy, with tables written out in the test.
 * The host tests use the plain processor class. The MIDI test attaches a play head and prepares
 * the processor before it renders blocks.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorProbe.h"
#include "support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ProcessorDefaults, firstSnapshotShowsTheDefaultGroove)
{
    ProcessorProbe processor;
    const auto* s = processor.getPublishedSnapshot();
    ASSERT_NE (s, nullptr);

    const std::vector<int> kick { 0, 4, 8, 12, 16, 20, 24, 28 }, clap { 4, 12, 20, 28 },
        hat { 2, 6, 10, 14, 18, 22, 26, 30 };
    // Entries past the third are null, so the loop expects no active step on those lanes. The
    // listed steps run up to 30 although the pattern length is 16: the second half of the 32-step
    // groove repeats the first.
    const std::vector<int>* patterns[laneCount] = { &kick, &clap, &hat };
    const double volumeDb[laneCount] = { -10, -15, -15, -18, -18, -13, -20, -15, -16 };
    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto& view = s->lanes[(size_t) lane];
        for (int step = 0; step < maxSteps; ++step)
        {
            const bool expected = patterns[lane] != nullptr
                                  && std::find (patterns[lane]->begin(), patterns[lane]->end(), step) != patterns[lane]->end();
            EXPECT_EQ (view.steps[(size_t) step], expected ? 1 : 0) << "lane " << lane << " step " << step;
            EXPECT_EQ (view.stepVel[(size_t) step], 100);
            EXPECT_EQ (view.stepDelay[(size_t) step], 0);
        }
        EXPECT_EQ (view.patternLength, 16);
        // Volumes are listed in decibels but held as linear gain: lane 6 at -20 dB must read
        // 10^(-20/20) = 0.1.
        EXPECT_NEAR (view.volume, std::pow (10.0, volumeDb[lane] / 20.0), 1e-6) << "lane " << lane;
        EXPECT_EQ (view.effectiveCategory, lane == 8 ? 9 : lane) << "TOP LOOP lane takes the loop category";
        EXPECT_EQ (view.sample, nullptr);

        const auto state = processor.laneCopy (lane);
        // Only lanes 5 to 7 start with a target key. On the others -1 stands for no root.
        const bool melodic = lane >= 5 && lane <= 7;
        EXPECT_EQ (state.targetRoot, melodic ? 9 : -1);
        EXPECT_EQ (state.targetMinor, melodic);
        EXPECT_FALSE (state.volumeTouched);
    }
    EXPECT_EQ (processor.grooveSettings.stepCount(), 32);

    struct PumpCase { int lane; bool on; float depth; };
    // Depth is compared even where the pump is off, so a stored default that matters only once the
    // pump is switched on is covered too.
    for (const auto& c : { PumpCase { 0, false, 0.0f }, PumpCase { 5, true, 0.6f }, PumpCase { 6, false, 0.45f },
                           PumpCase { 7, false, 0.25f }, PumpCase { 8, false, 0.3f } })
    {
        const auto& pump = s->lanes[(size_t) c.lane].pump;
        EXPECT_EQ (pump.on, c.on);
        EXPECT_FLOAT_EQ (pump.depth, c.depth);
        EXPECT_FLOAT_EQ (pump.release, 0.5f);
        EXPECT_EQ (pump.source, -1);
    }
}

TEST (ProcessorHostInterface, fixedAnswersAndBusLayout)
{
    VantrelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "QUILLMOTH");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty()) << "hosts' validators reject an empty program name";
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.hasEditor());
}

TEST (ProcessorHostInterface, midiPassesThroughUntouchedWithoutAllocating)
{
    VantrelAudioProcessor processor;
    ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (44100.0, 512);

    juce::MidiBuffer midi;
    // The events sit on the first sample, inside the block and on the last sample (511 of 512), so
    // both edges are covered.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 99), 17);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 511);
    // processBlock works on the buffer in place, and the same buffer goes through all eight
    // blocks, so the comparison needs a copy taken beforehand.
    const juce::MidiBuffer original (midi);

    juce::AudioBuffer<float> audio (2, 512);
    size_t allocations = 0;
    for (int block = 0; block < 8; ++block)
    {
        const ScopedAllocationCounter counter;
        processor.processBlock (audio, midi);
        // The count is read before the play head advances, so only processBlock is measured. The
        // first block counts as well, which leaves no room for allocating on first use.
        allocations += counter.allocations();
        playHead.advance (512);
    }
    EXPECT_EQ (allocations, 0u);

    // The loop below steps a second iterator without an end check, so unequal counts must stop the
    // test here.
    ASSERT_EQ (midi.getNumEvents(), original.getNumEvents());
    auto a = midi.cbegin();
    for (const auto meta : original)
    {
        const auto m = (*a).getMessage();
        EXPECT_EQ ((*a).samplePosition, meta.samplePosition);
        EXPECT_EQ (juce::MemoryBlock (m.getRawData(), (size_t) m.getRawDataSize()),
                   juce::MemoryBlock (meta.data, (size_t) meta.numBytes));
        ++a;
    }
    // The play head is declared after the processor and is destroyed first, so the processor must
    // let go of the pointer.
    processor.setPlayHead (nullptr);
}
