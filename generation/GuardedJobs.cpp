/*
 * Joins run, item and reason, as in "GENERATE job failed  undo/redo  item 3: unknown error".
 */
#include "generation/GuardedJobs.h"

juce::String failedJobMessage (const char* run, int item, const char* reason)
{
    return juce::String ("GENERATE job failed  ") + run + "  item " + juce::String (item) + ": " + reason;
}
