#pragma once

#include "demopack/DemoSession.h"

/** A private HOME for a benchmark program: its library files, fixtures and log lines never touch
    the user's own. The folder is removed at exit. */
struct BenchHome
{
    BenchHome()
    {
        if (const auto home = useTemporaryHome ("quillmoth-bench"); ! home.empty())
            folder = juce::File (juce::String (home));
    }

    ~BenchHome() { folder.deleteRecursively(); }

    /** The one home of this program, made on first use. */
    static const BenchHome& get()
    {
        static const BenchHome home;
        return home;
    }

    juce::File folder;
};
