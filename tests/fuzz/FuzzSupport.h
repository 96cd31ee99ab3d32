#pragma once

// What every fuzz target shares: a private HOME (the plug-in writes its log, library list and
// index cache there), the framework set up once, and a scratch file holding the input.

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The entry points libFuzzer calls, defined by each target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzzing
{
/** Sets up a fresh HOME below the temp folder (TMPDIR, else /tmp) and the framework, once per
    process. The HOME is removed when the process exits, after the framework has shut down. */
inline void setUpProcess()
{
    static std::string pattern;
    const char* tmp = std::getenv ("TMPDIR");
    pattern = std::string (tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/quillmoth-fuzz-home-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    std::atexit ([] {
        std::error_code ignored;
        std::filesystem::remove_all (pattern, ignored);
    });
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("TMPDIR", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    static const juce::ScopedJuceInitialiser_GUI framework;
}

/** The private HOME of setUpProcess. */
inline juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** Writes the input to a file of that name in the private HOME, replacing it. */
inline juce::File inputFile (const juce::String& name, const uint8_t* data, size_t size)
{
    const auto file = home().getChildFile (name);
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size) && size > 0)
        std::abort();
    return file;
}

/** Ends the run as a finding: a property of the reader that must hold did not. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "FUZZ PROPERTY BROKEN: %s\n", what);
    std::abort();
}
} // namespace fuzzing
