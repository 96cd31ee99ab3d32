// Build step: renders the window's vector artwork (SVG in assets/) into the PNG images the editor
// embeds, at their pixel sizes. A manifest lists one image per line:
//   image  <name> <file.svg> <width> <height> <rgb|rgba> [letter]
//   place  <target> <source> <x> <y>      (draws an image already rendered onto another one)
// A letter argument replaces the text LETTER in the SVG, so one glyph source serves many sprites.
// Usage: quillmoth_artwork <manifest> <assets folder> <output folder>

#include "../png/PngFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <map>

namespace
{
juce::Image renderSvg (const juce::File& file, int width, int height, bool alpha, const juce::String& letter)
{
    auto text = file.loadFileAsString();
    if (letter.isNotEmpty())
        text = text.replace ("LETTER", letter);
    auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return {};
    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return {};

    juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The SVG's width and height are its design size; the image may be that size or another.
    const auto designWidth = (float) xml->getDoubleAttribute ("width", width);
    const auto designHeight = (float) xml->getDoubleAttribute ("height", height);
    drawable->draw (g, 1.0f, juce::AffineTransform::scale ((float) width / designWidth, (float) height / designHeight));
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: quillmoth_artwork <manifest> <assets folder> <output folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File manifest (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File assets (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    output.createDirectory();

    std::map<juce::String, juce::Image> images;
    juce::StringArray order;
    juce::StringArray lines;
    manifest.readLines (lines);
    for (const auto& line : lines)
    {
        auto fields = juce::StringArray::fromTokens (line.upToFirstOccurrenceOf ("#", false, false), true);
        fields.removeEmptyStrings();
        if (fields.isEmpty())
            continue;
        if (fields[0] == "image" && fields.size() >= 6)
        {
            auto image = renderSvg (assets.getChildFile (fields[2]), fields[3].getIntValue(), fields[4].getIntValue(),
                                    fields[5] == "rgba", fields[6]);
            if (! image.isValid())
            {
                std::cerr << "quillmoth_artwork: cannot render " << fields[2] << "\n";
                return 1;
            }
            images[fields[1]] = image;
            order.add (fields[1]);
        }
        else if (fields[0] == "place" && fields.size() == 5 && images.count (fields[1]) && images.count (fields[2]))
        {
            juce::Graphics g (images[fields[1]]);
            g.drawImageAt (images[fields[2]], fields[3].getIntValue(), fields[4].getIntValue());
        }
        else
        {
            std::cerr << "quillmoth_artwork: bad manifest line: " << line << "\n";
            return 1;
        }
    }

    for (const auto& name : order)
        if (! writePngFile (images[name], output.getChildFile (name + ".png")))
        {
            std::cerr << "quillmoth_artwork: cannot write " << name << ".png\n";
            return 1;
        }
    return 0;
}
