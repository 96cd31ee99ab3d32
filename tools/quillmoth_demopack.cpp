// Writes the synthetic demo sample pack into a folder: quillmoth_demopack <folder> [bpm]
#include "demopack/DemoPackWriter.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: quillmoth_demopack <folder> [bpm]\n";
        return 2;
    }
    const double bpm = argc > 2 ? juce::jlimit (60.0, 200.0, juce::String (argv[2]).getDoubleValue()) : 124.0;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const DemoPackWriter writer (bpm);
    const auto files = writer.write (folder);
    std::cout << "Wrote " << files.size() << " of " << writer.entries().size() << " files to "
              << folder.getFullPathName() << "\n";
    return files.size() == writer.entries().size() ? 0 : 1;
}
