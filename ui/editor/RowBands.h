#pragma once

#include <juce_core/juce_core.h>

#include <thread>
#include <vector>

/** Runs work (firstRow, endRow) over bands of rows on up to four threads, this one included; the
    artwork caches at large sizes are made this way, so a window is ready quickly. A helper thread
    that cannot start leaves its band to this one. */
template <typename Work>
void forRowBands (int rows, Work&& work)
{
    const int threads = juce::jlimit (1, 4, juce::jmin ((int) std::thread::hardware_concurrency(), rows / 64));
    std::vector<std::thread> helpers;
    const auto band = [rows, threads] (int i) { return (int) ((juce::int64) rows * i / threads); };
    int helped = 1;   // bands 1 .. helped - 1 have a thread of their own
    for (; helped < threads; ++helped)
    {
        try
        {
            helpers.emplace_back ([&work, first = band (helped), end = band (helped + 1)] { work (first, end); });
        }
        catch (...)
        {
            break;
        }
    }
    work (0, band (1));
    if (helped < threads)
        work (band (helped), rows);
    for (auto& t : helpers)
        t.join();
}
