#pragma once

#include "demopack/DemoSession.h"

/** A private HOME for a benchmark program: its library files, fixtures and log lines never touch
    the user's own. The folder is removed at exit. */
struct BenchHome
{
    /** The one home of this program, made on first use. */
    static const BenchHome& get()
    {
        static const BenchHome home;
        return home;
    }

    const TemporaryHome temporary { "quillmoth-bench" };
    const juce::File folder = temporary.folder();
};
