// Writes PNG sheets of every control of the kit at the window's smallest, design and largest
// scales, and the message card at the smallest and the opening window size, for review by eye.
// Usage: quillmoth_controls_gallery [--out FOLDER]   (default: ./controls-gallery)

#include "gallery/ControlCatalogue.h"
#include "png/PngFile.h"
#include "ui/controls/Painting.h"

#include <iostream>

namespace
{
using gallery::ControlSample;

/** A sheet of controls laid out in cells over a backdrop like the window's artwork. */
class Sheet : public juce::Component
{
public:
    // Does the whole layout up front: creates each control, places it and records its cell, then
    // sizes the sheet to fit. Painting only reads those records. The scale is set in the
    // initialiser because margin() and header() depend on it.
    Sheet (const std::vector<ControlSample>& samples, float scale) : s (scale)
    {
        ControlPainting::setDesignScale (*this, s);
        // Cells flow left to right in rows, each wide and tall enough for its control and caption.
        const int sheetWidth = juce::roundToInt (1340 * s);
        int x = margin(), y = header(), rowHeight = 0;
        for (const auto& sample : samples)
        {
            const int w = juce::jmax (1, juce::roundToInt (sample.designWidth * s));
            const int h = juce::jmax (1, juce::roundToInt (sample.designHeight * s));
            // At scale 1 a control 100 wide gets the minimum cell of 210, and one 300 wide gets
            // 340; a control 80 tall gets a cell of 144.
            const int cellW = juce::jmax (juce::roundToInt (210 * s), w + juce::roundToInt (40 * s));
            const int cellH = juce::jmax (juce::roundToInt (120 * s), h + juce::roundToInt (64 * s));
            // The second condition keeps a cell wider than the sheet at the start of its row
            // instead of leaving an empty row above it. At scale 1 the right limit is 1356: six
            // cells of 210 end at 1276, and a seventh would end at 1486, so it wraps.
            if (x + cellW > sheetWidth + margin() && x > margin())
            {
                x = margin();
                y += rowHeight;
                rowHeight = 0;
            }
            const juce::Rectangle<int> cell (x, y, cellW, cellH);
            auto c = sample.make();
            // The control is centred in what remains above a strip of 26 design units, which is
            // left free for the caption.
            c->setBounds (juce::Rectangle<int> (w, h).withCentre (cell.withTrimmedBottom (juce::roundToInt (26 * s)).getCentre()));
            addAndMakeVisible (*c);
            // The bounds are read before the pointer is moved away on the next statement.
            cells.push_back ({ cell, c->getBounds(), sample.name, sample.backdrop });
            controls.push_back (std::move (c));
            x += cellW;
            rowHeight = juce::jmax (rowHeight, cellH);
        }
        // The last row has not been added to y yet, so its height is added here.
        setSize (sheetWidth + 2 * margin(), y + rowHeight + margin());
    }

    // JUCE paints a parent before its children, so the panels and backdrops drawn here end up
    // beneath the controls.
    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1a0f2b), 0.0f, juce::Colour (0xff07050d), (float) getHeight()));
        g.fillAll();
        g.setColour (juce::Colour (0xffffc83d));
        g.setFont (juce::Font (18 * s, juce::Font::bold));
        g.drawText ("QUILLMOTH  CONTROL KIT", margin(), 0, getWidth(), header(), juce::Justification::centredLeft);
        g.setColour (juce::Colour (0xffb9a6e8));
        g.setFont (juce::Font (12 * s));
        g.drawText ("scale " + juce::String (s, 3), 0, 0, getWidth() - margin(), header(), juce::Justification::centredRight);

        for (const auto& cell : cells)
        {
            // Each panel is inset by 6 design units per side, leaving a gap of 12 between
            // neighbours.
            const auto panel = cell.area.reduced (juce::roundToInt (6 * s)).toFloat();
            g.setColour (juce::Colour (0xff140c22));
            g.fillRoundedRectangle (panel, 10 * s);
            g.setColour (juce::Colour (0xff2e2145));
            g.drawRoundedRectangle (panel, 10 * s, juce::jmax (1.0f, s));
            paintBackdrop (g, cell);
            g.setColour (juce::Colour (0xffcfc3ee));
            g.setFont (juce::Font (11 * s, juce::Font::bold));
            g.drawFittedText (cell.caption.toUpperCase(), panel.withTop (panel.getBottom() - 24 * s).toNearestInt(),
                              juce::Justification::centred, 1);
        }
    }

private:
    struct Cell
    {
        // Both rectangles are in sheet coordinates; the control's is a copy taken at layout, so
        // moving a control later would leave its backdrop behind.
        juce::Rectangle<int> area, control;
        juce::String caption;
        ControlSample::Backdrop backdrop;
    };

    int margin() const { return juce::roundToInt (16 * s); }
    int header() const { return juce::roundToInt (44 * s); }

    /** What the window's artwork shows under the controls that draw only their moving parts. */
    void paintBackdrop (juce::Graphics& g, const Cell& cell) const
    {
        const auto r = cell.control.toFloat();
        // A sample with any other backdrop value gets only the plain panel.
        if (cell.backdrop == ControlSample::paintedKnob)
        {
            // The knob takes 62 % of the shorter side: bounds of 100 by 80 give a diameter of 49.6
            // and an outline of about 2 pixels.
            const float d = 0.62f * juce::jmin (r.getWidth(), r.getHeight());
            const auto knob = juce::Rectangle<float> (d, d).withCentre (r.getCentre());
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3344), knob.getX(), knob.getY(),
                                                     juce::Colour (0xff0c0a10), knob.getRight(), knob.getBottom(), false));
            g.fillEllipse (knob);
            g.setColour (juce::Colour (0xff000000).withAlpha (0.6f));
            g.drawEllipse (knob, juce::jmax (1.0f, 0.04f * d));
        }
        else if (cell.backdrop == ControlSample::paintedPlate)
        {
            // The inset is a tenth of the width on all four sides, so a plate 120 wide loses 12 at
            // the top and bottom too.
            drawShadedPlate (g, r.reduced (0.1f * r.getWidth()), juce::Colour (0xff4a2a78), false, false);
        }
    }

    float s;
    std::vector<Cell> cells;
    // addAndMakeVisible does not take ownership, so the sheet keeps its controls alive here. They
    // are destroyed before the Component base, and each detaches itself from a parent that still
    // exists.
    std::vector<std::unique_ptr<juce::Component>> controls;
};

bool writePng (juce::Component& c, const juce::File& file)
{
    // The component is already laid out at its final scale, so the snapshot uses factor 1: one
    // pixel per unit.
    return writePngFile (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), file);
}
} // namespace

// Returns 0 when all images were written or help was asked for, 1 when the folder or an image
// could not be written, and 2 for a wrong command line.
int main (int argc, char** argv)
{
    const char* const usageText = "usage: quillmoth_controls_gallery [--out FOLDER]\n"
                                  "Draws every control of the kit to PNG sheets for review by eye.\n"
                                  "  --out FOLDER   where the sheets go (default ./controls-gallery)\n"
                                  "  --help         print this text\n";
    juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile ("controls-gallery");
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (juce::CharPointer_UTF8 (argv[i]));
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usageText;
            return 0;
        }
        // The value is consumed by ++i. An --out in last place fails this test and falls through
        // to the error branch, which words its message for that case. getChildFile also accepts an
        // absolute path and then ignores the working directory.
        if (arg == "--out" && i + 1 < argc)
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[++i]));
        else
        {
            std::cerr << "quillmoth_controls_gallery: " << (arg == "--out" ? "--out needs a folder" : "unknown option " + arg)
                      << "\n" << usageText;
            return 2;
        }
    }

    // Components and fonts need JUCE running, so this comes before the first sheet and outlives
    // them all.
    juce::ScopedJuceInitialiser_GUI gui;
    // An existing folder counts as success, so later runs write over their earlier images.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // A fixed animation time, so every run draws the same frame.
    ControlPainting::ScopedFrozenAnimationClock frozen (1.3);
    auto samples = gallery::controlCatalogue();
    std::vector<ControlSample> controls, notices;
    // Samples whose name starts with "notice" cover a whole window and are drawn separately; the
    // rest share the sheets.
    for (auto& sample : samples)
        (sample.name.startsWith ("notice") ? notices : controls).push_back (sample);

    // A failed image is counted and the remaining ones are still drawn; the count decides the exit
    // code.
    int failures = 0;
    const std::pair<const char*, float> scales[] = { { "smallest", WindowScale::smallest() }, { "design", 1.0f },
                                                     { "largest", WindowScale::largest() } };
    for (const auto& [label, scale] : scales)
    {
        // Each sheet calls make() for its own set of controls, so nothing carries over from one
        // scale to the next.
        Sheet sheet (controls, scale);
        const auto file = folder.getChildFile (juce::String ("controls-") + label + ".png");
        failures += writePng (sheet, file) ? 0 : 1;
        std::cout << file.getFullPathName() << "\n";
    }
    for (const auto& sample : notices)
        for (const auto& [w, h] : { std::pair<int, int> { WindowScale::minWidth, WindowScale::minHeight }, { 1536, 787 } })
        {
            // The card over a sheet of controls, as it covers the window.
            Sheet window (controls, WindowScale::forSize (w, h));
            // Replaces the size the constructor worked out, so the controls keep their places and
            // whatever lies outside the window is cut off.
            window.setSize (w, h);
            // Added after the sheet's own controls, the card lies on top of them. It is declared
            // after the window and so is destroyed first, leaving the window no dangling child.
            auto card = sample.make();
            window.addAndMakeVisible (*card);
            card->setBounds (window.getLocalBounds());
            // A sample named "notice x" at width 1536 becomes "notice-x-1536.png". Only the width
            // is in the name, so sizes added to the list need different widths.
            const auto file = folder.getChildFile (sample.name.replace (" ", "-") + "-" + juce::String (w) + ".png");
            failures += writePng (window, file) ? 0 : 1;
            std::cout << file.getFullPathName() << "\n";
        }
    return failures == 0 ? 0 : 1;
}
