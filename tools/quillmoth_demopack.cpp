// Writes the synthetic demo sample pack into a folder: quillmoth_demopack <folder> [bpm]
#include "demopack/DemoPackWriter.h"

#include <iostream>

namespace
{
const char* const usageText =
    "usage: quillmoth_demopack <folder> [bpm]\n"
    "Writes the synthetic demo sample pack (drum, bass, synth, vocal and top loops) into the folder.\n"
    "  bpm       tempo of the loops, 60 to 200 (default 124)\n"
    "  --help    print this text\n";

// Accepts digits and dots with at least one digit, so "124.5" passes while "." and "1e2" are
// refused. A negative tempo does not get this far, because main takes a leading "-" as an option.
bool isNumber (const juce::String& text)
{
    return text.containsOnly ("0123456789.") && text.containsAnyOf ("0123456789");
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usageText;
        return 0;
    }

    juce::String error;
    // The first error found is kept: this loop and the checks below act only while error is still
    // empty. The order also guards the indexing, since args[1] is read only once two arguments are
    // known to exist.
    for (const auto& arg : args)
        if (arg.startsWith ("-") && error.isEmpty())
            error = "unknown option " + arg;
    if (error.isEmpty() && (args.isEmpty() || args.size() > 2))
        error = args.isEmpty() ? "no folder given" : "too many arguments";
    if (error.isEmpty() && args.size() == 2 && ! isNumber (args[1]))
        error = "the tempo must be a number: " + args[1];
    if (error.isNotEmpty())
    {
        std::cerr << "quillmoth_demopack: " << error << "\n" << usageText;
        return 2;
    }

    // A tempo outside the range is clamped, not refused: 250 becomes 200 and 30 becomes 60.
    const double bpm = args.size() > 1 ? juce::jlimit (60.0, 200.0, args[1].getDoubleValue()) : 124.0;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    const DemoPackWriter writer (bpm);
    const auto files = writer.write (folder);
    std::cout << "Wrote " << files.size() << " of " << writer.entries().size() << " files to "
              << folder.getFullPathName() << "\n";
    // Fewer files than entries gives exit code 1, distinct from the 2 for wrong arguments.
    return files.size() == writer.entries().size() ? 0 : 1;
}
