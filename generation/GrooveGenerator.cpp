/*
 * Starts and ends the generator's worker thread. Destruction signals quit first and then joins, so
 * the worker is gone before the members it uses are.
 */
#include "generation/GrooveGenerator.h"

void GrooveGeneratorDeleter::operator() (GrooveGenerator* generator) const noexcept
{
    delete generator;
}

GrooveGeneratorPtr makeGrooveGenerator (const GeneratorServices& services)
{
    return GrooveGeneratorPtr (new GrooveGenerator (services));
}

GrooveGenerator::~GrooveGenerator()
{
    signalQuit();
    awaitWorker();
}

void GrooveGenerator::launchWorker()
{
    generationThread = std::thread ([this] { generationWorkerLoop(); });
}

void GrooveGenerator::signalQuit()
{
    {
        // Without the mutex, a worker between its check and its wait could miss the wake-up and
        // sleep out its timeout.
        const std::lock_guard<std::mutex> lock (generationMutex);
        generationProtocol.quit();
    }
    generationCondition.notify_all();
}

void GrooveGenerator::awaitWorker()
{
    if (generationThread.joinable())
        generationThread.join();
}
