/*
 * Measures what an open editor costs the calling thread while a second thread plays audio at
 * real-time pace. The player starts before the editor is requested and lives until the function
 * returns, so opening, settling, measuring and reopening all happen under playback. Between steps
 * the message loop is run for a set time, which is what lets the editor's timers and repaints
 * happen. Thread CPU time is set against wall time, and the results go into the caller's report.
 */
#include "host/WindowLoad.h"

#include "host/RunningPlayHead.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include <time.h>

namespace
{
// Counts the calling thread only, so the audio thread's work does not enter the figures; both
// readings of a difference must come from the same thread.
double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Gives -1 when the file cannot be opened or parsed, since a load of 0 is a valid reading.
double loadAverage()
{
    std::ifstream file ("/proc/loadavg");
    double oneMinute = 0.0;
    file >> oneMinute;
    return file ? oneMinute : -1.0;
}


/** Calls processBlock in real time on a thread of its own, as a DAW's audio thread does. */
class RealtimePlayer
{
public:
    RealtimePlayer (juce::AudioPluginInstance& p, const WindowLoadSettings& s)
        : instance (p), settings (s), transport (s.bpm, s.sampleRate)
    {
        // The play head is in place before the thread starts, so the first block already sees the
        // transport.
        instance.setPlayHead (&transport);
        thread = std::thread ([this] { run(); });
    }

    ~RealtimePlayer()
    {
        // The join must come before the play head is removed: the last processBlock may still be
        // asking the transport, which is destroyed with this object.
        stopping = true;
        thread.join();
        instance.setPlayHead (nullptr);
    }

    int lateBlocks() const noexcept { return late.load(); }

private:
    void run()
    {
        const int channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), 1);
        juce::AudioBuffer<float> buffer (channels, settings.blockSize);
        juce::MidiBuffer midi;
        // 512 samples at 44100 Hz give about 11.6 ms per block.
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (settings.blockSize / settings.sampleRate));
        auto due = std::chrono::steady_clock::now();
        while (! stopping)
        {
            // A block counts as late when it starts more than a whole period after its due time,
            // so ordinary wake-up jitter is not counted.
            if (std::chrono::steady_clock::now() > due + period)
                ++late;
            buffer.clear();
            midi.clear();
            instance.processBlock (buffer, midi);
            transport.advance (settings.blockSize);
            // Due times advance by fixed steps and are not reset to the present. After a stall the
            // loop runs blocks without sleeping until it has caught up, and each one still over a
            // period behind counts as late.
            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& instance;
    const WindowLoadSettings& settings;
    RunningPlayHead transport;
    std::atomic<bool> stopping { false };
    std::atomic<int> late { 0 };
    std::thread thread;
};

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

bool measureWindowLoad (juce::AudioPluginInstance& instance, const WindowLoadSettings& settings, const TickCounter& ticks,
                        WindowLoadReport& report, juce::String& problem)
{
    auto* messages = juce::MessageManager::getInstance();
    RealtimePlayer player (instance, settings);

    // Asks for the editor and puts it on screen as a DAW does, timing the two steps.
    const auto open = [&instance] (double& createMs, double& attachMs) {
        const auto asking = std::chrono::steady_clock::now();
        // The caller owns the editor that JUCE returns, hence the unique_ptr; it is null when the
        // plug-in has none, and attachMs is then left untouched.
        std::unique_ptr<juce::AudioProcessorEditor> opened (instance.createEditorIfNeeded());
        createMs = millisecondsSince (asking);
        if (opened != nullptr)
        {
            const auto attaching = std::chrono::steady_clock::now();
            opened->setTopLeftPosition (0, 0);
            opened->addToDesktop (0);
            opened->setVisible (true);
            attachMs = millisecondsSince (attaching);
        }
        return opened;
    };
    const auto close = [&instance] (std::unique_ptr<juce::AudioProcessorEditor>& opened) {
        // The processor must forget its active editor before the object goes; otherwise the next
        // createEditorIfNeeded would hand back the old pointer.
        instance.editorBeingDeleted (opened.get());
        opened.reset();
    };

    const auto opening = std::chrono::steady_clock::now();
    const double cpuBeforeOpen = threadCpuSeconds();
    auto editor = open (report.createMs, report.attachMs);
    report.openCpuMs = 1000.0 * (threadCpuSeconds() - cpuBeforeOpen);
    if (editor == nullptr)
    {
        problem = "the plug-in has no editor";
        return false;
    }

    // The window is up and running once its first refresh tick has run.
    const long ticksAtOpen = ticks ? ticks() : 0;
    // Pumps the loop in 1 ms slices so the tick is noticed soon after it runs, and gives up 10 s
    // after the request. Without a counter the wait is skipped.
    while (ticks && ticks() == ticksAtOpen && millisecondsSince (opening) < 10000.0)
        messages->runDispatchLoopUntil (1);
    report.firstTickMs = millisecondsSince (opening);

    if (settings.width > 0 && settings.height > 0)
        editor->setSize (settings.width, settings.height);
    messages->runDispatchLoopUntil (juce::roundToInt (1000.0 * settings.settleSeconds));
    report.width = editor->getWidth();
    report.height = editor->getHeight();

    const long ticksBefore = ticks ? ticks() : 0;
    const double cpuBefore = threadCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    messages->runDispatchLoopUntil (juce::roundToInt (1000.0 * settings.seconds));
    // The loop can overrun the requested span, so rates are divided by the time that really
    // passed: 1.5 s of CPU over 30 s is 5 %.
    const double wall = millisecondsSince (started) / 1000.0;
    report.cpuPercent = 100.0 * (threadCpuSeconds() - cpuBefore) / wall;
    if (ticks)
        report.ticksPerSecond = (double) (ticks() - ticksBefore) / wall;
    report.loadAverage = loadAverage();
    // Read before the editor closes, so it covers playback from the first open to the end of the
    // span, not the reopening.
    report.audioBlocksLate = player.lateBlocks();
    close (editor);

    // The user closes the window and opens it again.
    messages->runDispatchLoopUntil (200);
    editor = open (report.reopenCreateMs, report.reopenAttachMs);
    if (editor != nullptr)
        close (editor);
    return true;
}
