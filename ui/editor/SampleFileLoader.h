#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    Runs the rows' sample loads on a thread of their own, one after another, so a long or slow file
    never freezes the window; each result comes back on the message thread. Destroying the loader
    waits for the loads it was given and drops the answers still on their way.
*/
class SampleFileLoader
{
public:
    SampleFileLoader();
    ~SampleFileLoader();

    /** Runs work on the loader's thread, then answers with its result on the message thread. */
    void load (std::function<bool()> work, std::function<void (bool ok)> answer);

    /** Whether a load is queued, running or its answer not yet delivered. */
    bool isBusy() const noexcept { return outstanding.load() > 0; }

private:
    juce::ThreadPool pool { 1 };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::atomic<int> outstanding { 0 };

    JUCE_DECLARE_NON_COPYABLE (SampleFileLoader)
};
