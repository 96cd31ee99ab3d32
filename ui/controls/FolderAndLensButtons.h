#pragma once

#include "ui/controls/ClockAnimation.h"
#include "ui/controls/StillLayer.h"
#include "ui/controls/VantrelHotspot.h"

/** ADD PACKS: a shaded yellow plate with an animated folder and magnifier and the caption
    "BROWSER". Its animation repaints it while it shows; hovering opens the flap wider. */
class VantrelFolderButton : public VantrelHotspot
{
public:
    explicit VantrelFolderButton (const juce::String& name);

    ClockAnimation animation { *this };

    /** The caption's font height for a plate face of the given height: 0.3 of it, within 9..14
        (the upper limit grown by the pixel scale). */
    static float captionHeightFor (float faceHeight, float px = 1.0f) noexcept { return juce::jlimit (9.0f, 14.0f * px, 0.3f * faceHeight); }
    /** How far the flap is open at time t: 0..1, held wider while hovered. */
    static float flapOpening (float t, bool highlighted) noexcept;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    /** Where the caption starts, for a plate face: the icon lies left of it. */
    static float captionLeft (juce::Rectangle<float> face) noexcept;
};

/** Each row's LOAD button: a dark tile with a wobbling magnifying glass whose glass shows five
    bouncing level bars in the row's accent. Its animation repaints it while it shows. */
class VantrelLensButton : public VantrelHotspot
{
public:
    VantrelLensButton();

    juce::Colour accentColour { 0xffffa028 };
    /** A frame repaints where the magnifier was shown and where it goes, not the still tile. */
    ClockAnimation animation { *this };

    /** The glass radius for a tile's shorter side: 0.22 pressed, 0.27 hovered, else 0.25 of it. */
    static float glassRadiusFor (float shorterSide, bool highlighted, bool down) noexcept;

    /** The pixels its tile covers opaquely, in its own coordinates. */
    juce::RectangleList<int> opaquePixels() const;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    /** The magnifier's pose at a time: the glass's centre, radius and ring thickness, and the
        handle's angle. */
    struct Magnifier
    {
        juce::Point<float> centre;
        float radius = 0.0f, ring = 0.0f, angle = 0.0f;

        /** The pixels its drawing may touch. */
        juce::Rectangle<int> pixelArea() const;
    };
    Magnifier magnifierAt (float t, bool highlighted, bool down) const noexcept;

    static constexpr float tileCorner = 7.0f;

    StillLayer still;   // the tile and its outline
    // Where a magnifier drawn so far may still show: a paint that did not reach all of it leaves
    // the older pose there.
    juce::Rectangle<int> shownMagnifier;
    bool shownHighlighted = false, shownDown = false;
};
