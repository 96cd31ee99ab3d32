#pragma once

#include <fstream>
#include <string>

/** The process's peak resident memory (Linux): reset() starts a new peak, peakBytes() reads it.
    Counts every allocation, the framework's audio buffers included. */
struct PeakResidentMemory
{
    /** False where the kernel does not let the process reset its peak. */
    static bool reset()
    {
        std::ofstream refs ("/proc/self/clear_refs");
        refs << "5";
        refs.flush();
        return refs.good();
    }

    static size_t peakBytes() { return statusBytes ("VmHWM:"); }
    static size_t residentBytes() { return statusBytes ("VmRSS:"); }

private:
    static size_t statusBytes (const std::string& field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return (size_t) std::stoull (line.substr (field.size())) * 1024;
        return 0;
    }
};
