#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The window's artwork, decoded from the PNG data built into the plug-in (once for the instances
    alive, by PreparedArtwork). An image whose data does not decode stays invalid, and its drawing
    is skipped. */
struct EditorArtwork
{
    /** One decoration sprite: its kind (0, 1 the letters of the two title words, 2 twinkling stars,
        3 drifting pieces), index and design rectangle. */
    struct SpriteSpec
    {
        int kind, index;
        float x, y, w, h;
    };
    static constexpr int spriteCount = 54;
    static constexpr int spriteSlots = 64;
    static constexpr int plateCount = 7;
    static const std::array<SpriteSpec, spriteCount> sprites;

    /** Decodes every image from the built-in data. */
    static EditorArtwork decodeBuiltIn();

    /** One image from PNG data; invalid when the data is not a whole PNG or does not decode. */
    static juce::Image decode (const void* data, size_t size);

    /** The PNG signature, then chunks with matching checksums up to the end chunk. */
    static bool isWholePng (const void* data, size_t size) noexcept;

    juce::Image background, logo;
    std::array<juce::Image, spriteSlots> spriteImages;
    std::array<juce::Image, plateCount> plateImages;
};
