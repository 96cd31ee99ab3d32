#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

/** A private HOME for a benchmark program: its library files, fixtures and log lines never touch
    the user's own. The folder is removed at exit. */
struct BenchHome
{
    BenchHome()
    {
        std::string pattern = "/tmp/quillmoth-bench-XXXXXX";
        if (mkdtemp (pattern.data()) != nullptr)
        {
            folder = juce::File (juce::String (pattern));
            setenv ("HOME", pattern.c_str(), 1);
            unsetenv ("XDG_CONFIG_HOME");
        }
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
