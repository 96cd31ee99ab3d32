#include "ui/controls/PanelCard.h"

#include "ui/controls/Painting.h"

void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour accent)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff261638), r.getY(), juce::Colour (0xff160c24), r.getBottom()));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colour (0xff7846be));
    g.drawRoundedRectangle (ControlPainting::insetSafely (r, 0.9f), corner, 1.8f);
    g.setColour (accent.withAlpha (0.85f));
    g.drawRoundedRectangle (ControlPainting::insetSafely (r, 3.2f), juce::jmax (corner - 2.0f, 1.0f), 1.1f);
}
