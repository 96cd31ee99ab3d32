/*
 * Runs the pack list that opens as a pop-up card. refilter() turns the search text into `visible`,
 * the pack indices behind the rows, while clicks and the two buttons edit `ticked`, which holds
 * pack indices too, so ticks outlast a change of search. Those edits end in apply(), which
 * redraws, updates the status line and passes the whole tick set to onApply. Deleting goes through
 * a menu and onDelete instead. Sizes inside the picker are multiplied by `scale`, so setScale()
 * must run before the layout means anything.
 */
#include "ui/editor/PackPicker.h"

#include "ui/editor/PackSelection.h"

#include <cmath>

namespace
{
const juce::Colour cardFill (0xff170c24), fieldFill (0xff1e102c), outline (0xff7846be), ink (0xfff0e8ff),
    tickFill (0xfff0b44a), buttonFill (0xff2b1742), hintInk (0xff808080);
} // namespace

PackPicker::Look::Look()
{
    setColour (juce::ScrollBar::thumbColourId, outline.withAlpha (0.8f));
    setColour (juce::ListBox::backgroundColourId, fieldFill);
    setColour (juce::ListBox::outlineColourId, outline.withAlpha (0.6f));
    setColour (juce::TextEditor::textColourId, ink);
    setColour (juce::TextEditor::highlightColourId, outline.withAlpha (0.5f));
    setColour (juce::CaretComponent::caretColourId, tickFill);
    setColour (juce::TextButton::textColourOffId, ink);
    setColour (juce::TextButton::textColourOnId, ink);
    setColour (juce::Label::textColourId, ink.withAlpha (0.75f));
}

// The shadow is drawn into the caller's image only while that image is null, then reused on later
// paints. The card and its border are drawn afresh over it each time.
void PackPicker::Look::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                 juce::Image& cachedImage)
{
    if (cachedImage.isNull())
    {
        cachedImage = { juce::Image::ARGB, box.getWidth(), box.getHeight(), true };
        juce::Graphics shadow (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha (0.75f), 10, { 0, 3 }).drawForPath (shadow, path);
    }
    // Images are drawn at the opacity of the current colour, so an opaque one is set here to show
    // the shadow at full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);
    g.setColour (cardFill);
    g.fillPath (path);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.5f));
}

void PackPicker::Look::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                             bool down)
{
    // The inset leaves room for the border: half of its 1.25 pixel stroke, 0.625, falls outside
    // this rectangle and would be clipped at the button's edge without it.
    const auto r = b.getLocalBounds().toFloat().reduced (0.75f);
    const auto fill = down ? buttonFill.darker (0.3f) : (highlighted ? buttonFill.brighter (0.25f) : buttonFill);
    g.setGradientFill (juce::ColourGradient (fill.brighter (0.12f), r.getTopLeft(), fill.darker (0.15f), r.getBottomLeft(), false));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (highlighted ? tickFill.withAlpha (0.9f) : outline);
    g.drawRoundedRectangle (r, 5.0f, 1.25f);
}

juce::Font PackPicker::Look::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (0.46f * (float) buttonHeight, juce::Font::bold);
}

void PackPicker::Look::drawTextEditorOutline (juce::Graphics& g, int w, int h, juce::TextEditor& editor)
{
    // The framework hides the hint while the field has the focus, which it has from the moment the
    // picker opens: the hint stays until the user types.
    if (editor.isEmpty() && editor.hasKeyboardFocus (false) && editor.getTextToShowWhenEmpty().isNotEmpty())
    {
        g.setColour (hintInk);
        g.setFont (editor.getFont());
        // The indents match those of the typed text. At scale 1 they are 8 and 5, so a field of
        // 344 x 26 gives the hint 328 x 21 pixels, and a longer hint ends in an ellipsis.
        g.drawText (editor.getTextToShowWhenEmpty(),
                    juce::Rectangle<int> (editor.getLeftIndent(), editor.getTopIndent(), w - 2 * editor.getLeftIndent(),
                                          h - editor.getTopIndent()),
                    editor.getJustificationType(), true);
    }
    g.setColour (editor.hasKeyboardFocus (true) ? tickFill.withAlpha (0.85f) : outline);
    g.drawRoundedRectangle (juce::Rectangle<float> ((float) w, (float) h).reduced (0.75f), 5.0f, 1.25f);
}

void PackPicker::Look::fillTextEditorBackground (juce::Graphics& g, int w, int h, juce::TextEditor&)
{
    g.setColour (fieldFill);
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) w, (float) h), 5.0f);
}

//==============================================================================
PackPicker::PackPicker (juce::StringArray packNames, std::vector<int> packOrder, std::set<int> tickedPacks,
                        std::function<void (const std::vector<int>&)> applyCallback, std::function<void (int)> deleteCallback,
                        MenuPresenter menuPresenter)
    : names (std::move (packNames)), order (std::move (packOrder)), ticked (std::move (tickedPacks)),
      onApply (std::move (applyCallback)), onDelete (std::move (deleteCallback)), menus (std::move (menuPresenter))
{
    // The child components set no look of their own, so they take these colours and drawing
    // methods from their parent. The look object is shared by the pickers open at the same time.
    setLookAndFeel (&look.getObject());

    search.setTextToShowWhenEmpty ("search packs...", hintInk);
    search.setInputRestrictions (PackSelection::maxSearchLength);
    search.onTextChange = [this] { refilter(); };
    addAndMakeVisible (search);

    list.setModel (this);
    list.setOutlineThickness (1);
    addAndMakeVisible (list);

    allPacksButton.onClick = [this] {
        // An empty tick set stands for the whole library, so clearing it is all this button has to
        // do.
        ticked.clear();
        apply();
    };
    tickShownButton.onClick = [this] {
        // This adds to the ticks and removes none: with pack 2 ticked and a search showing 5 and
        // 7, the result is 2, 5 and 7.
        ticked.insert (visible.begin(), visible.end());
        apply();
    };
    allPacksButton.setTooltip ("Generate from the whole library");
    tickShownButton.setTooltip ("Tick every pack the search shows");
    addAndMakeVisible (allPacksButton);
    addAndMakeVisible (tickShownButton);

    status.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (status);

    // The rows are filled before the first sizing. setScale() then sets the fonts, the row height
    // and the picker's own size, and lays out the children.
    refilter();
    setScale (1.0f);
}

void PackPicker::setScale (float newScale)
{
    // A NaN or infinite scale becomes 1 and the rest is held between 1 and 4, so 0.5 gives 1 and 9
    // gives 4. At 1.5 the picker is 540 x 660 with rows of 36 pixels.
    scale = juce::jlimit (1.0f, 4.0f, std::isfinite (newScale) ? newScale : 1.0f);
    search.applyFontToAllText (juce::Font (14.0f * scale));
    search.setIndents (juce::roundToInt (8.0f * scale), juce::roundToInt (5.0f * scale));
    list.setRowHeight (juce::roundToInt ((float) rowHeight * scale));
    status.setFont (juce::Font (12.5f * scale));
    setSize (juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale));
    // setSize() lays out again only when the size changes, so this call makes sure the children
    // follow the new scale even if the rounded size stays the same.
    resized();
}

PackPicker::~PackPicker()
{
    // The list is declared before `visible` and `ticked` and so is destroyed after them. Without a
    // model it cannot ask for rows that are already gone.
    list.setModel (nullptr);
    // `look` is the last member and goes first, so the picker must let go of it while it still
    // exists.
    setLookAndFeel (nullptr);
}

void PackPicker::paint (juce::Graphics& g)
{
    g.fillAll (cardFill);
}

// Strips are cut from the top and the bottom, and the list gets what is left, so the order of the
// cuts is the layout. At scale 1, 344 x 424 remains inside the margin; the search field, buttons,
// status line and gaps take 84 of the height, which leaves the list 340, or 14 full rows.
void PackPicker::resized()
{
    const auto px = [this] (float v) { return juce::roundToInt (v * scale); };
    auto r = getLocalBounds().reduced (px (8));
    search.setBounds (r.removeFromTop (px (26)));
    r.removeFromTop (px (6));
    auto buttons = r.removeFromBottom (px (28));
    allPacksButton.setBounds (buttons.removeFromLeft (px (110)));
    buttons.removeFromLeft (px (6));
    tickShownButton.setBounds (buttons.removeFromLeft (px (110)));
    r.removeFromBottom (px (4));
    status.setBounds (r.removeFromBottom (px (20)));
    list.setBounds (r);
}

void PackPicker::refilter()
{
    visible = PackSelection::filtered (names, order, search.getText());
    list.updateContent();
    // Another search may give the same number of rows for different packs, so the rows are redrawn
    // whatever the count.
    list.repaint();
    updateStatus();
}

void PackPicker::updateStatus()
{
    status.setText (PackSelection::tickedStatus (ticked.size()), juce::dontSendNotification);
}

// The common end of each tick change. The set hands over its indices in ascending order without
// duplicates, and an empty vector means the whole library.
void PackPicker::apply()
{
    list.repaint();
    updateStatus();
    if (onApply)
        onApply (std::vector<int> (ticked.begin(), ticked.end()));
}

void PackPicker::toggle (int packIndex)
{
    // erase() returns how many entries it removed, so 0 means the pack was not ticked and has to
    // be added.
    if (ticked.erase (packIndex) == 0)
        ticked.insert (packIndex);
    apply();
}

int PackPicker::getNumRows()
{
    return (int) visible.size();
}

void PackPicker::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    // The list may ask for a row past the end, so the row is checked before it is used as an
    // index.
    if (row < 0 || row >= (int) visible.size())
        return;
    const int i = visible[(size_t) row];
    // Centres the 14 pixel tick box in the row: with a height of 24 at scale 1 it runs from 5 to
    // 19. The tick is an 8 pixel square set 3 pixels inside it.
    const float s = scale, y0 = (float) h * 0.5f - 7.0f * s;
    if (selected)
        g.fillAll (juce::Colours::white.withAlpha (0.08f));
    else if (row % 2 == 1)
        g.fillAll (juce::Colours::white.withAlpha (0.025f));
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.drawRect (juce::Rectangle<float> (6.0f * s, y0, 14.0f * s, 14.0f * s), 1.5f * s);
    if (ticked.count (i) != 0)
    {
        g.setColour (tickFill);
        g.fillRect (juce::Rectangle<float> (9.0f * s, y0 + 3.0f * s, 8.0f * s, 8.0f * s));
    }
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.5f * s));
    const int textX = juce::roundToInt (28.0f * s);
    g.drawText (names[i], juce::Rectangle<int> (textX, 0, juce::jmax (0, w - textX - juce::roundToInt (6.0f * s)), h),
                juce::Justification::centredLeft, true);
}

void PackPicker::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (row < 0 || row >= (int) visible.size())
        return;
    // The row is turned into a pack index at once, because a later search can put another pack on
    // the same row.
    const int i = visible[(size_t) row];
    if (e.mods.isRightButtonDown())
        askToDelete (i);
    else
        toggle (i);
}

// The menu answers later, so the callback carries the pack index and a pointer that turns null if
// the picker closes first. The deleted pack's name is blanked rather than removed, which keeps the
// indices of the other packs valid: A, B, C without B becomes A, blank, C.
void PackPicker::askToDelete (int packIndex)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (names[packIndex]);
    menu.addItem (1, "DELETE");
    juce::Component::SafePointer<PackPicker> safe (this);
    menus.show (std::move (menu), nullptr, [safe, packIndex] (int chosen) {
        auto* picker = safe.getComponent();
        if (picker == nullptr || chosen != 1)
            return;
        if (picker->onDelete)
            picker->onDelete (packIndex);
        // The processor has already dropped the pack from its selection: nothing to apply.
        picker->names.set (packIndex, {});
        picker->ticked.erase (packIndex);
        // Selection goes by row number, so the highlight would otherwise pass to the pack that
        // moves up into the deleted one's row.
        picker->list.deselectAllRows();
        // `order` still holds the deleted index, but the filter skips packs with a blank name, so
        // the row disappears here and the tick count is refreshed.
        picker->refilter();
    });
}
