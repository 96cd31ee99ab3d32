#pragma once

#include "engine/ParallelJobs.h"

#include <exception>
#include <functional>

#include <juce_core/juce_core.h>

/** Where a guarded run reports an item that threw: run name, item index and reason. */
using FailedJobReporter = std::function<void (const juce::String& message)>;

/** The log line of an item that threw. */
juce::String failedJobMessage (const char* run, int item, const char* reason);

/**
    Runs a task's items in parallel with each item guarded: whatever one item throws is reported
    with its index and ends only that item, so a failing load never reaches the host. Returns the
    number of items that threw.
*/
template <typename Task>
int runGuardedJobs (const char* run, int count, Task& task, const FailedJobReporter& report)
{
    struct Guarded
    {
        const char* name;
        Task& task;
        const FailedJobReporter& report;

        void run (int item)
        {
            try
            {
                task.run (item);
            }
            catch (const std::exception& e)
            {
                report (failedJobMessage (name, item, e.what()));
                throw;
            }
            catch (...)
            {
                report (failedJobMessage (name, item, "unknown error"));
                throw;
            }
        }
    } guarded { run, task, report };

    return parallelFor (count, guarded).failedItems;
}
