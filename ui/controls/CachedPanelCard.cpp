/*
 * Keeps a single card image: a draw that matches its size, corner and accent copies it, any other
 * replaces it.
 */
#include "ui/controls/CachedPanelCard.h"

#include "ui/controls/Painting.h"
#include "ui/controls/PanelCard.h"

void CachedPanelCard::draw (juce::Graphics& g, juce::Rectangle<int> bounds, float corner, juce::Colour accent)
{
    if (bounds.isEmpty())
        return;
    // Only the size is compared, not the position, so a panel that moves keeps its image.
    if (! image.isValid() || image.getBounds() != bounds.withZeroOrigin() || imageCorner != corner || imageAccent != accent)
    {
        image = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        juce::Graphics cardGraphics (image);
        drawPanelCard (cardGraphics, image.getBounds().toFloat(), corner, accent);
        imageCorner = corner;
        imageAccent = accent;
    }
    ControlPainting::drawImageWithinClip (g, image, bounds.getPosition());
}
