/*
 * Reduces an audio buffer to a fixed-width outline of its peaks, scanning each column's share of
 * frames across the channels.
 */
#include "library/WaveOverview.h"

void computeWaveOverview (const juce::AudioBuffer<float>& buffer, WaveOverviewColumns& min, WaveOverviewColumns& max)
{
    min.fill (0.0f);
    max.fill (0.0f);

    const auto n = (juce::int64) buffer.getNumSamples();

    if (n <= 0)
        return;

    for (juce::int64 column = 0; column < overviewColumns; ++column)
    {
        const auto first = n * column / overviewColumns;
        // With 1000 frames, column 1 covers frames 1 and 2. With 100, column 0 would be empty (0
        // to 0), so first + 1 gives it frame 0.
        const auto next = std::min (std::max (n * (column + 1) / overviewColumns, first + 1), n);
        float lo = 0.0f, hi = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);

            for (auto i = first; i < next; ++i)
            {
                lo = std::min (lo, data[i]);
                hi = std::max (hi, data[i]);
            }
        }

        min[(size_t) column] = lo;
        max[(size_t) column] = hi;
    }
}
