/*
 * Draws the card behind a panel, converts between a panel's pixels and its layout units, and
 * caches a panel's still layers. The scale from scaleFor feeds layoutBounds, place and
 * opaqueCardPixels, and one panel must use the same value for all of them or its children and card
 * drift apart.
 */
#include "ui/controls/PanelCard.h"

#include "ui/controls/Painting.h"

#include <cmath>

void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour accent)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff261638), r.getX(), r.getY(),
                                             juce::Colour (0xff160c24), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colour (0xff7846be));
    // The inset is half the stroke's width, so the outline stays inside the rectangle.
    g.drawRoundedRectangle (ControlPainting::insetSafely (r, 0.9f), corner, 1.8f);
    g.setColour (accent.withAlpha (0.85f));
    g.drawRoundedRectangle (ControlPainting::insetSafely (r, 3.2f), juce::jmax (corner - 2.0f, 1.0f), 1.1f);
}

juce::RectangleList<int> opaqueCardPixels (juce::Rectangle<int> panelBounds, float unitScale, float corner)
{
    // Layout sizes are rounded, so scaling back can overshoot the panel: 103 pixels at 1.5 become
    // 69 units, then 103.5. The intersection cuts that off.
    const auto card = (PanelUnits::layoutBounds (panelBounds, unitScale).toFloat() * unitScale).getIntersection (panelBounds.toFloat());
    return ControlPainting::opaqueRoundedRectangle (card, corner * unitScale);
}

float PanelUnits::scaleFor (juce::Rectangle<int> bounds, float designWidth, float designHeight) noexcept
{
    // The smaller ratio makes the design fit both ways. The lower bound keeps layoutBounds from
    // dividing by zero.
    const float s = juce::jmin ((float) bounds.getWidth() / designWidth, (float) bounds.getHeight() / designHeight);
    return std::isfinite (s) && s > 0.0001f ? s : 0.0001f;
}

juce::Rectangle<int> PanelUnits::layoutBounds (juce::Rectangle<int> bounds, float scale) noexcept
{
    if (bounds.isEmpty())
        return {};
    // Rounded, so a panel at its design size lays out in exactly its own pixels.
    return { juce::roundToInt ((float) bounds.getWidth() / scale), juce::roundToInt ((float) bounds.getHeight() / scale) };
}

void PanelUnits::place (juce::Component& child, juce::Rectangle<int> unitsRect, float scale)
{
    // The transform also scales the child's position, so both place and size are given in units.
    child.setTransform (juce::AffineTransform::scale (scale));
    child.setBounds (unitsRect);
}

void PanelUnits::useUnscaledLooks (juce::Component& panel)
{
    // Setting it on the panel ends pixelScaleOf's search there; otherwise the window's scale would
    // be applied on top of the transform.
    ControlPainting::setDesignScale (panel, 1.0f);
}

void PanelBackdrop::draw (juce::Graphics& g, juce::Rectangle<int> panelBounds, int64_t key,
                          const std::function<void (juce::Graphics&)>& paintLayers)
{
    if (panelBounds.isEmpty())
        return;
    const float scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The key has to change with whatever else paintLayers draws from, or the old picture stays.
    if (image.isNull() || panelBounds != bounds || scale != pixelScale || key != layersKey)
    {
        bounds = panelBounds;
        pixelScale = scale;
        layersKey = key;
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) bounds.getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) bounds.getHeight() * scale)), true);
        juce::Graphics layers (image);
        layers.addTransform (juce::AffineTransform::scale (scale));
        paintLayers (layers);
    }
    // The image holds display pixels, 300 for a width of 200 at scale 1.5, so it is shrunk back to
    // the panel's size and stays sharp.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / pixelScale));
}

void stylePanelPowerButton (juce::ToggleButton& button, juce::Colour text, juce::Colour dim)
{
    button.setButtonText ("ON");
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.setColour (juce::ToggleButton::textColourId, text);
    button.setColour (juce::ToggleButton::tickColourId, text);
    button.setColour (juce::ToggleButton::tickDisabledColourId, dim);
}
