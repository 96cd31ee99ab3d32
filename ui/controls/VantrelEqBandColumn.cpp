/*
 * Paints one band's state and turns mouse presses into callbacks. A press on the square flips
 * bandOn at once and reports it; a press elsewhere selects the band and, inside the type box, also
 * opens the menu. A chosen type is only reported: iconIndex changes when the owner sets it. The
 * painting and the hit areas are computed separately from the same offsets, so they have to be
 * changed together.
 */
#include "ui/controls/VantrelEqBandColumn.h"

#include "ui/controls/EqPanelModel.h"
#include "ui/controls/Painting.h"

using ControlPainting::safeRect;

namespace
{
const juce::Colour ink (0xfff0e8ff), amber (0xffffb21f), magenta (0xffe82b82), boxFill (0xff160c24);

// Sits 3 above the bottom edge: in a column 34 high it spans y 19 to 31. toggleArea() repeats this
// arithmetic with 4 added around it.
juce::Rectangle<float> squareOf (juce::Rectangle<float> r) noexcept
{
    return { r.getX() + 11.0f, r.getY() + 3.0f + juce::jmax (r.getHeight() - 6.0f, 0.0f) - 12.0f, 12.0f, 12.0f };
}
} // namespace

juce::Rectangle<float> VantrelEqBandColumn::toggleArea() const noexcept
{
    const float h = (float) getHeight();
    return { 7.0f, juce::jmax (0.0f, h - 6.0f) - 13.0f, 20.0f, 20.0f };
}

juce::Rectangle<float> VantrelEqBandColumn::typeBox() const noexcept
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // At most 19 high; in a column 34 high it spans y 3 to 22, which overlaps the toggle area
    // starting at y 15.
    return safeRect (3.0f, 3.0f, w - 6.0f, juce::jmin (juce::jmax (h - 6.0f, 0.0f), 19.0f));
}

juce::PopupMenu VantrelEqBandColumn::typeMenu() const
{
    juce::PopupMenu menu;
    for (int i = 0; i < (int) EqPanelModel::typeItems.size(); ++i)
    {
        auto icon = std::make_unique<juce::DrawablePath>();
        icon->setPath (EqPanelModel::eqTypeIconPath (i, { 0.0f, 0.0f, 22.0f, 13.0f }));
        // Clears the fill so that the glyph shows as an outline; a DrawablePath is otherwise
        // filled black.
        icon->setFill (juce::Colours::transparentBlack);
        icon->setStrokeFill (juce::Colour (0xff402a14));
        icon->setStrokeType (juce::PathStrokeType (1.6f));
        // Ids start at 1 because a JUCE menu reports 0 when it is dismissed.
        menu.addItem (i + 1, EqPanelModel::typeItems[(size_t) i].text, true, i == iconIndex, std::move (icon));
    }
    return menu;
}

void VantrelEqBandColumn::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Tested before the type box because the two areas overlap; the other order would open the
    // menu for presses on the square's upper part.
    if (toggleArea().contains (p))
    {
        bandOn = ! bandOn;
        repaint();
        if (onToggle != nullptr)
            onToggle (bandOn);
        return;
    }

    if (onSelect != nullptr)
        onSelect();
    if (! typeBox().contains (p) || menus == nullptr || menus->show == nullptr)
        return;

    // The answer may arrive after the column has been deleted, so the callback checks a
    // SafePointer instead of relying on this.
    juce::Component::SafePointer<VantrelEqBandColumn> self (this);
    menus->show (typeMenu(), this, [self] (int chosen) {
        if (chosen > 0 && self != nullptr && self->onTypeChosen != nullptr)
            self->onTypeChosen (chosen - 1);
    });
}

void VantrelEqBandColumn::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    const auto back = safeRect (r.getX() + 1, r.getY() + 1, r.getWidth() - 2, r.getHeight() - 2);
    g.setColour (selected ? juce::Colour (0x55ffb21f) : juce::Colour (0x22ffffff));
    g.fillRoundedRectangle (back, 4.0f);
    if (selected)
    {
        g.setColour (amber);
        g.drawRoundedRectangle (back, 4.0f, 1.3f);
    }

    const auto box = typeBox();
    g.setColour (bandOn ? boxFill : boxFill.darker (0.35f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (0x88402a14));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    // Leaves 6 on the left and 20 on the right for the triangle. In a box 60 wide the glyph spans
    // 6 to 40 and the triangle 50 to 57.
    const auto glyphArea = safeRect (box.getX() + 6, box.getY() + 4, juce::jmax (box.getWidth() - 14, 0.0f) - 12, box.getHeight() - 8);
    g.setColour (bandOn ? ink : ink.withAlpha (0.45f));
    g.strokePath (EqPanelModel::eqTypeIconPath (iconIndex, glyphArea),
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float a = juce::jmin (box.getWidth(), 13.0f);
    const float ax = box.getX() + box.getWidth() - a + (a - 7) / 2, ay = box.getY() + (box.getHeight() - 5) / 2;
    juce::Path arrow;
    arrow.addTriangle (ax, ay, ax + 7, ay, ax + 3.5f, ay + 5);
    g.setColour (ink);
    g.fillPath (arrow);

    // Drawn after the type box, since the square covers its lower edge in a low column.
    const auto square = squareOf (r);
    g.setColour (bandOn ? magenta : juce::Colour (0xff1c1230));
    g.fillRoundedRectangle (square, 2.0f);
    g.setColour (bandOn ? juce::Colours::white : juce::Colour (0xffb49ce0));
    g.drawRoundedRectangle (square, 2.0f, 1.0f);
    if (bandOn)
    {
        const float l = square.getX(), k = square.getY();
        juce::Path tick;
        tick.startNewSubPath (l + 3, k + 6);
        tick.lineTo (l + 5.5f, k + 9);
        tick.lineTo (l + 9.5f, k + 3);
        g.strokePath (tick, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (bandOn ? juce::Colours::white : juce::Colour (0xffb49ce0));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // Starts 5 past the square's right edge; 16 high and raised by 2, it is centred on the 12 high
    // square.
    g.drawText (juce::String (bandNumber), juce::Rectangle<float> (square.getX() + 17, square.getY() - 2, 20, 16),
                juce::Justification::centredLeft, false);
}
