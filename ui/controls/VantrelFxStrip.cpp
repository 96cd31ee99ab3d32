/*
 * Scales a column of cells to the strip's current size; painting, hit testing and clicks share
 * that mapping, so they agree on where a cell is. State flows one way: refresh() polls the
 * processor into enabledMask, and paint() reads that mask. A click only reports its cell through a
 * callback, so the darkening changes at a later refresh().
 */
#include "ui/controls/VantrelFxStrip.h"

#include "engine/VantrelAudioProcessor.h"

VantrelFxStrip::VantrelFxStrip (VantrelAudioProcessor* p, std::function<int()> channel)
    : processor (p), getChannel (std::move (channel))
{
}

juce::Rectangle<int> VantrelFxStrip::cellBounds (int cell) const noexcept
{
    if (cell < 0 || cell >= cellCount)
        return {};
    const float sx = (float) getWidth() / (float) designWidth, sy = (float) getHeight() / (float) designHeight;
    // Top and height are truncated separately: at a height of 115, cell 1 gets top 19 (from 19.5)
    // and height 16.
    return { 0, (int) ((float) cellTop[cell] * sy), (int) ((float) designWidth * sx),
             (int) ((float) (cellBottom[cell] - cellTop[cell]) * sy) };
}

int VantrelFxStrip::cellAt (juce::Point<int> p) const noexcept
{
    for (int i = 0; i < cellCount; ++i)
        if (cellBounds (i).contains (p))
            return i;
    return -1;
}

bool VantrelFxStrip::inToggleZone (int x) const noexcept
{
    return x < (int) ((float) toggleZoneWidth * (float) getWidth() / (float) designWidth);
}

void VantrelFxStrip::refresh()
{
    const int channel = getChannel ? getChannel() : -1;
    int mask = 0;
    for (int m = 0; m < cellCount; ++m)
        if (processor != nullptr && processor->getLaneFxSlot (channel, m).on)
            mask |= 1 << m;
    // The new mask lies in 0 to 63 (effects 0 and 2 on give 5), so it can't equal the initial -1.
    // A changed openModule isn't noticed here and needs its own repaint.
    if (mask != enabledMask)
    {
        enabledMask = mask;
        repaint();
    }
}

void VantrelFxStrip::mouseUp (const juce::MouseEvent& e)
{
    // Acting on release lets a press that turns into a drag do nothing.
    const int cell = cellAt (e.getPosition());
    if (cell < 0 || e.mouseWasDraggedSinceMouseDown())
        return;
    const auto& callback = inToggleZone (e.x) ? onToggle : onOpen;
    if (callback)
        callback (cell);
}

bool VantrelFxStrip::hitTest (int x, int y)
{
    return cellAt ({ x, y }) >= 0;
}

void VantrelFxStrip::paint (juce::Graphics& g)
{
    const auto* background = getBackground ? getBackground() : nullptr;
    const bool haveBackground = background != nullptr && background->isValid();
    // Moves the artwork's origin into local coordinates: a design offset of (10, 0) with the strip
    // at (50, 100) gives (-40, -100).
    const auto offset = (getDesignOffset ? getDesignOffset() : juce::Point<int>()) - getPosition();

    for (int i = 0; i < cellCount; ++i)
    {
        const auto cell = cellBounds (i).toFloat();
        if ((enabledMask & (1 << i)) == 0)
        {
            // The darkened artwork lines up with the painted cell underneath, so an off cell looks
            // like the same cell with its light switched off.
            juce::Path rounded;
            rounded.addRoundedRectangle (cell, 6.0f);
            if (haveBackground)
            {
                // The clip has to end with this block, or it would cut off the open cell's
                // outline, which lies outside the cell.
                const juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (rounded);
                g.drawImageAt (*background, offset.x, offset.y);
            }
            else
            {
                g.setColour (juce::Colour (0xb00f0917));
                g.fillPath (rounded);
            }
        }
        if (i == openModule)
        {
            g.setColour (juce::Colour (0xfff0e8ff));
            g.drawRoundedRectangle (cell.getX() - 1.5f, cell.getY() - 1.5f, juce::jmax (0.0f, cell.getWidth() + 3.0f),
                                    juce::jmax (0.0f, cell.getHeight() + 3.0f), 7.0f, 2.2f);
        }
    }
}
