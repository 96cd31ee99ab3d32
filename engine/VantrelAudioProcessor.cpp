#include "engine/VantrelAudioProcessor.h"

#include "engine/HostSampleRate.h"
#include "engine/LogFile.h"
#include "library/AudioFileOpening.h"
#include "engine/EditorWarmUp.h"

namespace
{
constexpr int minimumWorkBlock = 8192;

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
      generation (makeGenerationMemory()),
      clipEditor (makeClipEditor ({ lanes, laneLock, *this, generationProtocol, grooveSettings }))
{
    for (int i = 0; i < laneCount; ++i)
    {
        lanes[(size_t) i].volume = defaultLaneVolume (i);
        lanes[(size_t) i].volumeTouched = false;
    }

    registerSampleFormats (audioFormats);
    writeLog ("AUDIO FORMATS: " + joinedFormatNames (audioFormats));
    writeLog (juce::String ("PLUGIN LOADED  build ") + __DATE__ + " " + __TIME__ + " " + QUILLMOTH_BUILD_NOTE);

    createHostParameters();

    pumpGain.fill (1.0f);

    startWorker ("library", [this] { sampleLibrary.startWorker(); });
    loadGlobalLibrary();

    for (auto& p : playPosition)
        p = -1.0f;

    applyLaneDefaults();
    {
        const juce::ScopedLock lock (laneLock);
        publishSnapshot();
    }

    if (! startWorker ("generation", [this] { generationThread = std::thread ([this] { generationWorkerLoop(); }); }))
    {
        // Without a generation worker the plug-in cannot do its job; stop the library worker
        // too, so that no half-started set of threads is left behind.
        stopWorkers();
    }

    // A host's instance gets its window's artwork ready on a thread of its own, so the first open is
    // quick; tests and tools that make the processor directly leave it to their first window.
    editorArtwork = keepEditorArtwork (wrapperType != wrapperType_Undefined);
}

void VantrelAudioProcessor::applyLaneDefaults()
{
    for (auto& lane : lanes)
    {
        lane.steps.fill (0);
        lane.patternLength = 16;
    }
    grooveSettings.setStepCount (32);

    auto setSteps = [this] (int lane, std::initializer_list<int> steps)
    {
        for (int s : steps)
            lanes[(size_t) lane].steps[(size_t) s] = 1;
    };
    setSteps (0, { 0, 4, 8, 12, 16, 20, 24, 28 });
    setSteps (1, { 4, 12, 20, 28 });
    setSteps (2, { 2, 6, 10, 14, 18, 22, 26, 30 });

    lanes[8].category = 9;

    for (int lane : { 5, 6, 7 })
    {
        lanes[(size_t) lane].targetRoot = 9;
        lanes[(size_t) lane].targetMinor = true;
    }

    const struct { int lane; bool on; float depth; } pumps[] = {
        { 5, true, 0.6f }, { 6, false, 0.45f }, { 7, false, 0.25f }, { 8, false, 0.3f }
    };
    for (const auto& p : pumps)
        lanes[(size_t) p.lane].pump = PumpSettings { p.on, p.depth, 0.5f, 0, -1 };
}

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
    writeLog (juce::String ("CLOSE begin  library worker: ") + sampleLibrary.getStage()
              + "  generation worker: " + generationProtocol.stage());
    stopWorkers();
    snapshots.clear();
}

void VantrelAudioProcessor::stopWorkers()
{
    sampleLibrary.requestAbort();
    generationProtocol.cancelPrefetch();
    sampleLibrary.beginClosing();
    {
        const std::lock_guard<std::mutex> lock (generationMutex);
        generationProtocol.quit();
    }
    generationCondition.notify_all();

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    sampleLibrary.waitForWorker();
    const auto t1 = juce::Time::getMillisecondCounterHiRes();
    if (generationThread.joinable())
        generationThread.join();
    const auto t2 = juce::Time::getMillisecondCounterHiRes();

    writeLog ("CLOSE  library worker " + juce::String ((int) (t1 - t0)) + " ms, generation worker "
              + juce::String ((int) (t2 - t1)) + " ms");
    releasePool.collect();
}

void VantrelAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const int n = juce::jmax (minimumWorkBlock, maximumExpectedSamplesPerBlock);

    pumpCurves.prepare (n);
    pumpGain.fill (1.0f);

    sampleRate = sanitizeSampleRate (newSampleRate, sampleRate);
    sharedSampleRate.exchange (sampleRate);

    if (workBuffer.getNumChannels() != 2 * laneCount || workBuffer.getNumSamples() != n)
        workBuffer.setSize (2 * laneCount, n);
    // Written here: a fresh buffer's pages are not yet mapped, and the first block would fault them in.
    for (int ch = 0; ch < workBuffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (workBuffer.getWritePointer (ch), n);

    signalChain.prepare (sampleRate);
    meters.clearScopes();

    transport = {};
    currentStep.exchange (-1);

    for (auto& v : voices)
    {
        v.position = 0.0;
        v.playing = v.triggered = v.previousActive = false;
        v.crossfadeRemaining = 0;
        v.contentWaiting = false;
    }
    for (auto& p : playPosition)
        p = -1.0f;
    offlineStartArmed.store (true);
}

void VantrelAudioProcessor::publishSnapshot()
{
    auto snapshot = std::make_unique<EngineSnapshot>();
    snapshot->structureCounter = structureCounter;
    snapshot->sequencerCounter = sequencerCounter;
    for (int i = 0; i < laneCount; ++i)
    {
        snapshot->lanes[(size_t) i] = LaneView::fromLane (lanes[(size_t) i], i);
        releasePool.keep (snapshot->lanes[(size_t) i].sample);
    }
    snapshots.publish (std::move (snapshot));
    releasePool.collect();
}

void VantrelAudioProcessor::writeLog (const juce::String& message) const
{
    LogFile::append (LogFile::defaultLocation(), message);
}
