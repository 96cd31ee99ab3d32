#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes an image to a PNG file, replacing what was there; false when it cannot be written. */
inline bool writePngFile (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
