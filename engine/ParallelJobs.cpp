/*
 * Gives each thread its own thread cap for parallelFor, initially eight.
 */
#include "engine/ParallelJobs.h"

thread_local int maxParallelThreads = 8;
