#include "engine/CancelFlag.h"
#include "engine/VantrelAudioProcessor.h"

bool VantrelAudioProcessor::libraryWorkerHasWork() const
{
    return libraryClosing.load();
}

void VantrelAudioProcessor::markLibraryWorkerFinished()
{
    libraryFinished = true;
}

void VantrelAudioProcessor::runLibraryWorker()
{
    currentCancelFlag = &abortRequested;

    // However the loop ends, the destructor must learn that the worker is done.
    struct FinishedMark
    {
        VantrelAudioProcessor& owner;
        ~FinishedMark() { owner.markLibraryWorkerFinished(); }
    } finishedMark { *this };

    try
    {
        std::unique_lock<std::mutex> lock (libraryMutex);
        libraryStage = "waiting for work";
        libraryCondition.wait (lock, [this] { return libraryWorkerHasWork(); });
    }
    catch (...)
    {
        writeLog ("LIBRARY worker stopped by an error");
    }
}
