#include "ui/editor/SampleFileLoader.h"

SampleFileLoader::SampleFileLoader() = default;

SampleFileLoader::~SampleFileLoader()
{
    // A file the user picked still goes into its channel; only the answer is dropped.
    alive->store (false);
    while (pool.getNumJobs() > 0)
        juce::Thread::sleep (2);
}

void SampleFileLoader::load (std::function<bool()> work, std::function<void (bool)> answer)
{
    ++outstanding;
    pool.addJob ([this, flag = alive, work = std::move (work), answer = std::move (answer)] {
        bool ok = false;
        try
        {
            ok = work();
        }
        catch (...)
        {
        }
        juce::MessageManager::callAsync ([this, flag, ok, answer] {
            if (! flag->load())
                return;
            --outstanding;
            answer (ok);
        });
    });
}
