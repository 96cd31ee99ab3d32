#pragma once

#include "engine/LaneWaveform.h"
#include "ui/editor/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** Everything a lane's still picture shows besides its clip's overview. The still picture is all
    the lane draws but its play head and the selected lane's outline (which lies over the play
    head): the beat grid, the waveform, trims, fades, selection, snap marker, message and cut marks.
    Pixel values are in the design's space, translated to the design's origin and scaled. */
struct LaneLook
{
    float s = 1.0f;
    juce::Rectangle<float> lane;   // the lane in pixels
    float t = 0.0f, v = 1.0f;      // the visible part of the clip: width v from t
    juce::Colour colour;
    bool selected = false;
    int bars = 1;
    // The selected lane's extras.
    float snapPosition = -1.0f;    // the snap marker's position, negative while no gesture shows it
    float selectionStart = -1.0f, selectionEnd = -1.0f;
    juce::String message;          // the lane message while it shows
    float fadeIn = 0.0f, fadeOut = 0.0f;
    bool fadeInActive = false, fadeOutActive = false, repeat = false;
    int waveDragMode = 0;
    std::vector<float> cuts;

    /** A clip position's pixel x. */
    float x (float p) const noexcept { return lane.getX() + (p - t) * lane.getWidth() / v; }

    bool operator== (const LaneLook& other) const noexcept;
    bool operator!= (const LaneLook& other) const noexcept { return ! (*this == other); }

    /** Draws the still picture of a lane showing this waveform. */
    void draw (juce::Graphics& g, const LaneWaveform& waveform) const;
};

/** Each row's lane still picture kept as an image at the window's pixels, drawn again only when
    its look, its waveform's overview, its trims or the window's frame change: a playing groove
    repaints every lane 30 times a second for the play heads alone. */
class LaneImageCache
{
public:
    /** Draws row's still picture into a context in component pixels (not translated to the
        design's origin), from the image while nothing it shows changed. False, drawing nothing,
        where an image would not match the pixels: a context with a pixel scale other than 1 or a
        window beyond the largest size (which the caches never grow to). */
    bool draw (juce::Graphics& g, const EditorLayout::Frame& frame, int row, const LaneLook& look, const LaneWaveform& waveform);

    /** The component pixels row's still picture can cover. */
    static juce::Rectangle<int> pixelArea (const EditorLayout::Frame& frame, int row) noexcept;

    /** Whether two copies of a lane's waveform give the same still picture (the play position
        aside). */
    static bool sameStillPicture (const LaneWaveform& a, const LaneWaveform& b) noexcept;

    /** How many pictures were drawn into images so far. */
    int renderCount() const noexcept { return renders; }

private:
    struct Entry
    {
        LaneLook look;
        LaneWaveform waveform;   // without the play position, which the picture does not show
        EditorLayout::Frame frame;
        juce::Image image;
    };

    std::array<Entry, EditorLayout::rowCount> entries;
    int renders = 0;
};
