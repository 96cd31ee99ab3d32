#pragma once

#include <juce_core/juce_core.h>

/** The host's exit codes: what a script or a test checks. */
enum ExitCode
{
    exitOk = 0,
    exitCheckFailed = 1,
    exitUsage = 2,
    exitTimedOut = 3,
    exitNoDisplay = 4
};

/** The text printed for --help and after a wrong option. */
extern const char* const usageText;

struct Options
{
    juce::File bundle;
    double seconds = 2.0;
    double bpm = 120.0;
    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::File outFile;
    juce::File pngFile;
    juce::File stateFile;
    bool listParams = false;
    bool checkState = false;
    bool varyParams = false;
    bool editor = false;
    bool windowLoad = false;
    double loadSeconds = 30.0;
    int windowWidth = 0, windowHeight = 0;
    int expectParams = -1;
    juce::String expectName, expectVendor, expectInputs, expectOutputs;
    double timeoutSeconds = 120.0;
};

/** Fills options from the arguments; returns an error text, empty when all is well. */
juce::String parseOptions (const juce::StringArray& args, Options& options);
