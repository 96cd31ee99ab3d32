#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** What the host's --window-load run measures: the plug-in's window opened on screen as a DAW
    opens it, the groove playing in real time on an audio thread of its own, and the message
    thread's share of one core and the window's refresh ticks per second over a span. */
struct WindowLoadSettings
{
    double seconds = 30.0;          // the measured span
    double settleSeconds = 2.0;     // played before the span, after the window opened
    int width = 0, height = 0;      // the window size; 0 keeps the plug-in's opening size
    double bpm = 124.0, sampleRate = 44100.0;
    int blockSize = 512;
};

struct WindowLoadReport
{
    double createMs = 0.0;          // the host's request for the editor, until it returns
    double attachMs = 0.0;          // putting it on screen: its native window and the plug-in's view
    double firstTickMs = 0.0;       // from the request until the window's first refresh tick has run
    double openCpuMs = 0.0;         // the message thread's CPU time in those two steps, less hurt by load
    double reopenCreateMs = 0.0, reopenAttachMs = 0.0;   // the same two steps when the window opens again
    int width = 0, height = 0;
    double cpuPercent = 0.0;        // message thread, of one core
    double ticksPerSecond = -1.0;   // negative when the module does not count its ticks
    double loadAverage = 0.0;       // the machine's one-minute load average at the end
    int audioBlocksLate = 0;        // blocks the audio thread started later than one block period
};

/** Reads the plug-in's count of window refresh ticks; empty when the module has none. */
using TickCounter = std::function<long()>;

/** Runs the measurement on the calling (message) thread. The instance must be prepared to play;
    the audio thread calls processBlock in real time for the whole run. Returns false with a
    reason when the window cannot be opened. */
bool measureWindowLoad (juce::AudioPluginInstance& instance, const WindowLoadSettings& settings, const TickCounter& ticks,
                        WindowLoadReport& report, juce::String& problem);
