/*
 * Compares the repaint areas computed for a sprite under a transform with the pixels that really
 * change when the sprite is drawn with it. SpriteOutline is built once from an image and then
 * asked for one enclosing rectangle or for a set of narrower bands. The first test demands that
 * both are large enough, by drawing and scanning every pixel. The second demands that they are
 * small enough to be worth using.
 */
#include "ui/editor/SpriteOutline.h"

#include <gtest/gtest.h>

namespace
{
// A translucent disc whose corners stay fully transparent, so its outline is smaller than the
// picture's rectangle.
juce::Image disc (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::gold.withAlpha (0.8f));
    g.fillEllipse (0.0f, 0.0f, (float) size, (float) size);
    return image;
}

// One lit pixel at the far corner of a picture of 600. An outline that is off by one at the right
// or bottom edge would miss it.
juce::Image cornerPixel()
{
    juce::Image image (juce::Image::ARGB, 30, 20, true);
    image.setPixelAt (29, 19, juce::Colours::white);
    return image;
}

// The width is widened before multiplying, so the product is computed in 64 bits.
juce::int64 pixels (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); }
} // namespace

TEST (SpriteOutline, EveryPixelADrawingChangesLiesWithinItsArea)
{
    const juce::Image images[] = { disc (40), disc (7), cornerPixel() };
    // The shifts by fractions of a pixel make resampling spread colour into neighbouring pixels,
    // which the area has to include as well.
    const juce::AffineTransform transforms[] = {
        juce::AffineTransform::translation (100.0f, 80.0f),
        juce::AffineTransform::rotation (0.35f, 20.0f, 20.0f).translated (100.3f, 80.7f),
        juce::AffineTransform::scale (1.22f, 0.9f).rotated (-0.3f).translated (120.5f, 60.25f),
        juce::AffineTransform::scale (0.78f).rotated (2.0f, 10.0f, 5.0f).translated (90.0f, 110.0f),
    };
    for (size_t i = 0; i < std::size (images); ++i)
    {
        const SpriteOutline outline (images[i]);
        for (size_t t = 0; t < std::size (transforms); ++t)
        {
            // Each pair gets a cleared canvas, so a pixel with alpha above zero can come from this
            // drawing alone. The inner scope ends the Graphics before the pixels are read.
            juce::Image canvas (juce::Image::ARGB, 300, 220, true);
            {
                juce::Graphics g (canvas);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.drawImageTransformed (images[i], transforms[t]);
            }
            const auto area = outline.pixelArea (transforms[t]);
            const auto bands = outline.pixelBands (transforms[t]);
            int drawn = 0, outside = 0, outsideBands = 0;
            for (int y = 0; y < canvas.getHeight(); ++y)
                for (int x = 0; x < canvas.getWidth(); ++x)
                    if (canvas.getPixelAt (x, y).getAlpha() > 0)
                    {
                        ++drawn;
                        outside += area.contains (x, y) ? 0 : 1;
                        outsideBands += bands.containsPoint ({ x, y }) ? 0 : 1;
                    }
            // Without this check, a sprite drawn entirely off the canvas would pass the two checks
            // below.
            EXPECT_GT (drawn, 0) << i << " " << t;
            EXPECT_EQ (outside, 0) << i << " " << t;
            EXPECT_EQ (outsideBands, 0) << i << " " << t;
            // The bands refine the area and may not reach beyond it, so code that invalidates the
            // area can still draw through the bands.
            EXPECT_TRUE (area.contains (bands.getBounds())) << i << " " << t;
        }
    }
    // A picture with no visible pixel and a null image both give an empty area.
    EXPECT_TRUE (SpriteOutline (juce::Image (juce::Image::ARGB, 8, 8, true)).pixelArea ({}).isEmpty());
    EXPECT_TRUE (SpriteOutline (juce::Image()).pixelArea ({}).isEmpty());
}

TEST (SpriteOutline, ATurnedRoundSpriteRepaintsLessThanItsTurnedPicture)
{
    const auto image = disc (60);
    const auto turned = juce::AffineTransform::rotation (0.35f, 30.0f, 30.0f);
    // Turned by 0.35 radians, a 60-pixel square spans about 77 pixels, which becomes 82 after
    // rounding outwards and the margin of 2. That is 6724 pixels, and the area must stay below 80
    // percent of it, about 5379.
    const auto picture = image.getBounds().toFloat().transformedBy (turned).getSmallestIntegerContainer().expanded (2);
    const auto area = SpriteOutline (image).pixelArea (turned);
    EXPECT_LT (pixels (area) * 10, pixels (picture) * 8);
    // Drawn clipped to its bands, it computes fewer of the empty pixels around it still.
    juce::int64 banded = 0;
    // The bands' sizes are simply added up, so an overlap between bands would count twice and make
    // the limit harder to meet.
    for (const auto& band : SpriteOutline (image).pixelBands (turned))
        banded += pixels (band);
    EXPECT_LT (banded * 10, pixels (area) * 9);
    // A pixel in a corner of an empty picture: the area is that corner's.
    EXPECT_LT (pixels (SpriteOutline (cornerPixel()).pixelArea ({})), 100);
}
