/*
 * Brings the processor up and down and hands log lines to the log file. The constructor prepares
 * formats and host parameters, starts the library worker, publishes a first snapshot under the
 * lane lock, then starts the generation worker. Both workers start through one guarded helper and
 * end through one shared stop routine, which the constructor also uses when generation cannot
 * start. Preparing for playback passes a sanitised sample rate on to the player and the shared
 * rate.
 */
#include "engine/VantrelAudioProcessor.h"

#include "engine/HostSampleRate.h"
#include "engine/LogFile.h"
#include "library/AudioFileOpening.h"
#include "engine/EditorWarmUp.h"

namespace
{
juce::String joinedFormatNames (const juce::AudioFormatManager& formats)
{
    juce::StringArray names;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        names.add (formats.getKnownFormat (i)->getFormatName());
    return names.joinIntoString (", ");
}
} // namespace

std::function<void (const char*)>& VantrelAudioProcessor::workerStartHookForTesting()
{
    static std::function<void (const char*)> hook;
    return hook;
}

VantrelAudioProcessor::VantrelAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      generator (makeGrooveGenerator ({ sampleLoader.services(), sampleLoader, stateRestoreMutex, offlineWaitTimedOut }))
{
    clipEditor = makeClipEditor ({ laneStore.lanes, laneStore.laneLock, *this, generationProtocol, grooveSettings });
    registerSampleFormats (audioFormats);
    writeLog ("AUDIO FORMATS: " + joinedFormatNames (audioFormats));
    writeLog (juce::String ("PLUGIN LOADED  build ") + __DATE__ + " " + __TIME__ + " " + QUILLMOTH_BUILD_NOTE);

    hostParameters.create (*this);

    // A failed library start is only logged and construction goes on, unlike the generation start
    // below.
    startWorker ("library", [this] { sampleLibrary.startWorker(); });
    loadGlobalLibrary();

    // The array has no initialiser in the header, so each position gets its start value here.
    for (auto& p : playPosition)
        p = -1.0f;

    grooveSettings.setStepCount (32);
    {
        // Gives processBlock a snapshot to play; while there is none it returns a silent block.
        const juce::ScopedLock lock (laneStore.laneLock);
        publishSnapshot();
    }

    if (! startWorker ("generation", [this] { startGenerationWorker(); }))
    {
        // Without a generation worker the plug-in cannot do its job; stop the library worker
        // too, so that no half-started set of threads is left behind.
        stopWorkers();
    }

    // A host's instance gets its window's artwork ready on a thread of its own, so the first open is
    // quick; tests and tools that make the processor directly leave it to their first window.
    editorArtwork = keepEditorArtwork (wrapperType != wrapperType_Undefined);
}

// Turns an exception from a thread start into a log line and false, so it does not escape the
// constructor. The hook runs inside the try, so a throwing test hook takes the same path as a real
// failure.
bool VantrelAudioProcessor::startWorker (const char* name, const std::function<void()>& start)
{
    try
    {
        if (auto& hook = workerStartHookForTesting())
            hook (name);
        start();
        return true;
    }
    catch (const std::exception& e)
    {
        writeLog (juce::String ("THREAD START FAILED  ") + name + " worker: " + e.what());
    }
    catch (...)
    {
        writeLog (juce::String ("THREAD START FAILED  ") + name + " worker");
    }
    return false;
}

VantrelAudioProcessor::~VantrelAudioProcessor()
{
    // Logged before anything is asked to stop, so the line shows what each worker was doing when
    // closing began.
    writeLog (juce::String ("CLOSE begin  library worker: ") + sampleLibrary.getStage()
              + "  generation worker: " + generationProtocol.stage());
    stopWorkers();
    laneStore.clearSnapshots();
}

// Asks both workers to stop before waiting for either, so they wind down side by side. After a
// failed generation start this runs twice, from the constructor and again from the destructor, so
// each step must cope with a worker that is not running.
void VantrelAudioProcessor::stopWorkers()
{
    sampleLibrary.requestAbort();
    generationProtocol.cancelPrefetch();
    sampleLibrary.beginClosing();
    askGenerationWorkerToQuit();

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    sampleLibrary.waitForWorker();
    const auto t1 = juce::Time::getMillisecondCounterHiRes();
    joinGenerationWorker();
    const auto t2 = juce::Time::getMillisecondCounterHiRes();

    // The second figure is only the wait left after the library worker ended: if they need 30 ms
    // and 50 ms from the same moment, the log shows 30 and 20.
    writeLog ("CLOSE  library worker " + juce::String ((int) (t1 - t0)) + " ms, generation worker "
              + juce::String ((int) (t2 - t1)) + " ms");
    laneStore.collectReleasedBuffers();
}

void VantrelAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = sanitizeSampleRate (newSampleRate, sampleRate);
    sharedSampleRate.exchange (sampleRate);
    player.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    meters.clearScopes();
    offlineStartArmed.store (true);
}

void VantrelAudioProcessor::writeLog (const juce::String& message) const
{
    LogFile::append (LogFile::defaultLocation(), message);
}
