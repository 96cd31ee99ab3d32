// The artwork caches at large window sizes: a bilinear enlargement and the dimmed copy, each
// split into bands of rows over a few threads, so a window at the size limit is ready quickly.
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "ui/editor/RowBands.h"

#include <array>
#include <vector>

namespace
{
/** Where an output coordinate samples the source: two neighbours and the second one's weight of 256. */
struct Tap
{
    int first, second, weight;
};

Tap tapFor (int target, int targetSize, int sourceSize) noexcept
{
    const float p = juce::jlimit (0.0f, (float) (sourceSize - 1), ((float) target + 0.5f) * (float) sourceSize / (float) targetSize - 0.5f);
    const int first = (int) p;
    return { first, juce::jmin (first + 1, sourceSize - 1), (int) ((p - (float) first) * 256.0f) };
}
} // namespace

juce::Image VantrelAudioProcessorEditor::enlarged (const juce::Image& source, int width, int height)
{
    // Bilinear in fixed point, which is what the framework's resampling does when enlarging. The
    // horizontal pass runs once per source row and is kept while the output rows between two
    // source rows blend it vertically.
    juce::Image result (source.getFormat(), width, height, false);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const int stride = in.pixelStride, values = width * stride;

    std::vector<Tap> across ((size_t) width);
    for (int x = 0; x < width; ++x)
        across[(size_t) x] = tapFor (x, width, source.getWidth());

    const auto stretchRow = [&] (int sourceRow, std::vector<juce::uint16>& row) {
        const auto* line = in.getLinePointer (sourceRow);
        for (int x = 0; x < width; ++x)
        {
            const auto& t = across[(size_t) x];
            const int a = t.first * stride, b = t.second * stride;
            for (int c = 0; c < stride; ++c)
                row[(size_t) (x * stride + c)] = (juce::uint16) (line[a + c] * (256 - t.weight) + line[b + c] * t.weight);
        }
    };

    forRowBands (height, [&] (int firstRow, int endRow) {
        std::vector<juce::uint16> upper ((size_t) values), lower ((size_t) values);
        int upperRow = -1, lowerRow = -1;
        for (int y = firstRow; y < endRow; ++y)
        {
            const auto t = tapFor (y, height, source.getHeight());
            if (t.first != upperRow)
            {
                if (t.first == lowerRow)
                    std::swap (upper, lower), std::swap (upperRow, lowerRow);
                else
                    stretchRow (upperRow = t.first, upper);
            }
            if (t.second != lowerRow)
                stretchRow (lowerRow = t.second, lower);

            auto* to = out.getLinePointer (y);
            const int wy = t.weight;
            for (int i = 0; i < values; ++i)
                to[i] = (juce::uint8) ((upper[(size_t) i] * (256 - wy) + lower[(size_t) i] * wy) >> 16);
        }
    });
    return result;
}

juce::Image VantrelAudioProcessorEditor::dimmedCopy (const juce::Image& source)
{
    // Grey, then 0x8c0c0714 laid over it, in one pass over the pixels.
    juce::Image dimmed (juce::Image::RGB, source.getWidth(), source.getHeight(), false);
    // Sums the three colour bytes, which every format keeps first except ARGB on big-endian machines.
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (dimmed, juce::Image::BitmapData::writeOnly);
    const int width = source.getWidth();
    // The result depends only on the sum of the three colour bytes: one table lookup per pixel.
    const juce::Colour veil (0x8c0c0714);
    const int a = veil.getAlpha(), keep = 255 - a;
    std::array<juce::PixelRGB, 766> bySum;
    for (int sum = 0; sum < (int) bySum.size(); ++sum)
    {
        const int grey = sum / 3 * keep;
        bySum[(size_t) sum].setARGB (255, (juce::uint8) ((grey + veil.getRed() * a) / 255),
                                     (juce::uint8) ((grey + veil.getGreen() * a) / 255),
                                     (juce::uint8) ((grey + veil.getBlue() * a) / 255));
    }
    forRowBands (source.getHeight(), [&] (int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y)
        {
            const auto* from = in.getLinePointer (y);
            auto* to = reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y));
            for (int x = 0; x < width; ++x, from += in.pixelStride)
                to[x] = bySum[(size_t) (from[0] + from[1] + from[2])];   // the three colour bytes, any order
        }
    });
    return dimmed;
}
