#include "engine/CancelFlag.h"
#include "engine/VantrelAudioProcessor.h"

void VantrelAudioProcessor::runGenerationWorker()
{
    currentCancelFlag = &abortRequested;

    try
    {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (generationMutex);
                generationCondition.wait_for (lock, std::chrono::milliseconds (350), [this] {
                    return generationQuit.load() || generationRequest.load() != -2 || rerenderPending.load();
                });
                if (generationQuit.load())
                    return;
            }
            // Buffers the audio thread has let go of are freed here, never on the audio thread.
            releasePool.collect();
        }
    }
    catch (...)
    {
        writeLog ("GENERATE worker stopped by an error");
    }
}
