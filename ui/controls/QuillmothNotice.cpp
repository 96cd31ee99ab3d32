/*
 * Lays out and draws a modal-looking message card, and opens the log or its folder on request.
 * showNotice stores the shortened texts and calls resized, which turns them into text layouts, the
 * card rectangle, the button positions and the scale; paint then draws purely from those stored
 * results. A change to the texts, the kind of font or the spacing therefore has to pass through
 * resized before the next paint. Closing only hides the component, so the last texts stay readable
 * through the getters.
 */
#include "ui/controls/QuillmothNotice.h"

#include "engine/LogFile.h"
#include "ui/controls/Painting.h"

using ControlPainting::safeRect;

namespace
{
const juce::Colour accentPink { 0xffe0359a };

// The wrap width is raised to at least 40 because a tiny window can leave almost none: 100 pixels
// wide gives scale 0.7, a card of 80 and a wrap width of 80 - 76 = 4.
juce::TextLayout layoutText (const juce::String& text, float height, juce::Colour colour, bool bold, float lineSpacing,
                             int wrapWidth)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (lineSpacing);
    s.append (text, juce::Font (height, bold ? juce::Font::bold : juce::Font::plain), colour);
    juce::TextLayout layout;
    layout.createLayout (s, (float) juce::jmax (wrapWidth, 40));
    return layout;
}

/** Texts from callers are cut to a length a card can show, so a runaway message stays cheap. */
juce::String limited (const juce::String& text)
{
    // A text of exactly maxTextLength passes unchanged; a longer one ends up one character over
    // it, because the ellipsis is added after the cut.
    return text.length() <= QuillmothNotice::maxTextLength
               ? text
               : text.substring (0, QuillmothNotice::maxTextLength) + juce::String::fromUTF8 ("\xe2\x80\xa6");
}
} // namespace

void openLog (ProcessLauncher& launcher)
{
    const auto log = LogFile::defaultLocation();
    if (log.existsAsFile())
        DesktopOpen::reveal (log, launcher);
    else
        DesktopOpen::open (log.getParentDirectory(), launcher);
}

QuillmothNotice::Btn::Btn (const juce::String& caption, juce::Colour fill, juce::Colour outline, juce::Colour textInk)
    : juce::Button (caption), fillColour (fill), outlineColour (outline), textColour (textInk)
{
}

void QuillmothNotice::Btn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = ControlPainting::insetSafely (getLocalBounds().toFloat(), 1.5f);
    const auto fill = down ? fillColour.darker (0.25f) : (highlighted ? fillColour.brighter (0.15f) : fillColour);
    const float corner = 0.25f * b.getHeight();
    g.setColour (fill);
    g.fillRoundedRectangle (b, corner);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (b, corner, 2.0f);
    if (b.getHeight() <= 0.0f)
        return;
    g.setColour (textColour);
    g.setFont (juce::Font (0.4f * b.getHeight(), juce::Font::bold));
    g.drawText (getButtonText(), b, juce::Justification::centred, true);
}

QuillmothNotice::QuillmothNotice()
    : okButton ("OK", accentPink, juce::Colour (0xffff8fd0), juce::Colours::white),
      openLogButton ("OPEN LOG", juce::Colour (0xff2a1550), juce::Colour (0xff7a5cd6), juce::Colour (0xffd9ccff)),
      launcher (std::make_unique<ChildProcessLauncher>())
{
    for (auto* b : { &okButton, &openLogButton })
    {
        addAndMakeVisible (*b, -1);
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
    okButton.onClick = [this] { hideNotice(); };
    openLogButton.onClick = [this] { openLog (*launcher); };
    setVisible (false);
}

void QuillmothNotice::setLauncher (std::unique_ptr<ProcessLauncher> newLauncher)
{
    // A null launcher is ignored and the current one kept, since the OPEN LOG handler dereferences
    // it without a test.
    if (newLauncher != nullptr)
        launcher = std::move (newLauncher);
}

void QuillmothNotice::showNotice (int newKind, const juce::String& newTitle, const juce::String& newMessage,
                                  const juce::String& newDetail, bool offerOpenLog)
{
    kind = newKind;
    title = limited (newTitle).toUpperCase();
    message = limited (newMessage);
    detail = limited (newDetail);
    openLogButton.setVisible (offerOpenLog);
    setVisible (true);
    toFront (false);
    // Called directly because the bounds usually have not changed, so no layout pass would follow
    // by itself. It must come after the texts are stored, as it measures them to size the card.
    resized();
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
    // JUCE expects a component to be on screen before it takes the focus, so a notice raised in a
    // closed or hidden window skips this.
    if (isShowing())
        grabKeyboardFocus();
}

void QuillmothNotice::hideNotice()
{
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

float QuillmothNotice::scaleForWidth (int width) noexcept
{
    // A width of 500 gives 0.7 rather than 0.5, 1000 gives 1.0, and 2000 gives 1.6 rather than
    // 2.0.
    return juce::jlimit (0.7f, 1.6f, (float) width / 1000.0f);
}

void QuillmothNotice::resized()
{
    const int W = getWidth(), H = getHeight();
    const float s = scaleForWidth (W);
    // The card keeps 10 pixels free on either side. The 108 taken from it for wrapping is the 88
    // before the text column, as in paint, plus 20 at the right: at a width of 1000 the card is
    // 460 wide and the text wraps at 352.
    const int cardW = juce::jmin (juce::roundToInt (460 * s), W - 20);
    wrapWidth = cardW - juce::roundToInt (108 * s);

    titleLayout = layoutText (title, 16 * s, juce::Colours::white, true, 0.0f, wrapWidth);
    int d = 0;
    if (detail.isNotEmpty())
    {
        // Measured bold so the room is never short; drawn regular.
        const auto measure = layoutText (detail, 13 * s, juce::Colours::white, true, 0.0f, wrapWidth);
        d = juce::roundToInt (8 * s + measure.getHeight());
        detailLayout = layoutText (detail, 13 * s, juce::Colour (0xffff6fc0), false, 0.0f, wrapWidth);
    }
    messageLayout = layoutText (message, 13 * s, juce::Colour (0xffcfc3ee), false, 3 * s, wrapWidth);
    const int m = juce::roundToInt (messageLayout.getHeight());

    // At scale 1 the fixed parts come to 100 + 64 = 164, so a 40 pixel message without a detail
    // makes a card 204 high. The cap at H - 20 wins in a low window, and paint then clips what
    // does not fit.
    const int cardH = juce::jmin (juce::roundToInt (44 * s + 30 * s + 26 * s) + juce::roundToInt (64 * s) + m + d, H - 20);
    const auto bounds = getLocalBounds();
    card = { bounds.getX() + bounds.getWidth() / 2 - cardW / 2, bounds.getY() + bounds.getHeight() / 2 - cardH / 2, cardW, cardH };

    const int okW = juce::roundToInt (88 * s), okH = juce::roundToInt (32 * s);
    // The buttons are placed from the card's lower right corner leftwards. In a window 1000 wide
    // the card spans 270 to 730, so OK starts at 730 - 20 - 88 = 622 and OPEN LOG at 622 - 10 -
    // 110 = 502.
    const int okX = card.getRight() - juce::roundToInt (20 * s) - okW;
    const int okY = card.getBottom() - juce::roundToInt (16 * s) - okH;
    okButton.setBounds (okX, okY, okW, okH);
    const int logW = juce::roundToInt (110 * s);
    openLogButton.setBounds (okX - juce::roundToInt (10 * s) - logW, okY, logW, okH);
    // Kept so that painting uses the same scale the layouts and the card were measured with.
    scale = s;
}

void QuillmothNotice::paintHeader (juce::Graphics& g, juce::Rectangle<float> c)
{
    const float s = scale;
    const auto band = c.withHeight (juce::jmin (44 * s, c.getHeight()));
    juce::Path header;
    // Only the top two corners are rounded, matching the card's own radius; the lower edge stays
    // straight for the accent line drawn along it.
    header.addRoundedRectangle (band.getX(), band.getY(), band.getWidth(), band.getHeight(), 14 * s, 14 * s, true, true, false, false);
    g.setColour (juce::Colour (0xff2a1550));
    g.fillPath (header);
    g.setColour (accentPink);
    g.fillRect (band.withTop (band.getBottom() - 2 * s));

    const auto text = band.reduced (16 * s, 0);
    g.setColour (juce::Colour (0xffffc83d));
    g.setFont (juce::Font (13 * s, juce::Font::bold));
    g.drawText ("QUILLMOTH " JucePlugin_VersionString, text, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xffb9a6e8));
    g.setFont (juce::Font (11 * s));
    g.drawText ("by Corvane", text, juce::Justification::centredRight, true);
}

void QuillmothNotice::paintIcon (juce::Graphics& g, juce::Rectangle<float> c)
{
    const float s = scale;
    const bool isWarning = kind == warning;
    const juce::Rectangle<float> square (c.getX() + 20 * s, c.getY() + 66 * s, 52 * s, 52 * s);
    g.setColour (juce::Colour (isWarning ? 0xffff8a1f : 0xff22c4b4));
    g.fillRoundedRectangle (square, 12 * s);
    g.setColour (juce::Colour (isWarning ? 0xffffc83d : 0xff8ff5e8));
    g.drawRoundedRectangle (square.reduced (s), 12 * s, 2 * s);
    g.setColour (juce::Colour (isWarning ? 0xff3a1400 : 0xff053a35));
    g.setFont (juce::Font (30 * s, juce::Font::bold));
    g.drawText (isWarning ? "!" : "i", square, juce::Justification::centred, false);
}

void QuillmothNotice::paint (juce::Graphics& g)
{
    const float s = scale;
    const auto c = card.toFloat();
    g.fillAll (juce::Colour (0xb0080414));
    // In a window 20 pixels or less in either direction the card has no area, so just the dim
    // layer is drawn.
    if (c.isEmpty())
        return;

    g.setColour (juce::Colour (0xff140c26));
    g.fillRoundedRectangle (c, 14 * s);

    {
        // Over-long texts stay inside the card; the card itself never outgrows the window.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (card);
        paintHeader (g, c);
        paintIcon (g, c);

        // The text column starts 16 to the right of the icon, which begins at 20 and is 52 wide:
        // 20 + 52 + 16 = 88. Changing this offset also means changing the 108 in resized, or the
        // text runs past the right margin.
        const float x = c.getX() + 88 * s;
        float y = c.getY() + 64 * s;
        titleLayout.draw (g, { x, y, (float) wrapWidth, titleLayout.getHeight() });
        y += titleLayout.getHeight() + 6 * s;
        if (detail.isNotEmpty())
        {
            detailLayout.draw (g, { x, y, (float) wrapWidth, detailLayout.getHeight() });
            y += detailLayout.getHeight() + 8 * s;
        }
        messageLayout.draw (g, { x, y, (float) wrapWidth, messageLayout.getHeight() });
    }

    // The outline comes last and outside the clip, so it covers the edges of the header. Its
    // stroke is 3 wide and centred on the path, hence the inset of 1.5 that keeps it within the
    // card.
    g.setColour (accentPink);
    g.drawRoundedRectangle (safeRect (c.getX() + 1.5f * s, c.getY() + 1.5f * s, c.getWidth() - 3 * s, c.getHeight() - 3 * s),
                            14 * s, 3 * s);
}

bool QuillmothNotice::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    // With Shift, Ctrl or Alt held these keys are still swallowed but leave the card open.
    if (plain && (code == juce::KeyPress::escapeKey || code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey))
        hideNotice();
    return true;   // nothing reaches the editor while the card has the focus
}

void QuillmothNotice::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the buttons go to those child components and do not arrive here; a click elsewhere
    // on the card is absorbed without effect.
    if (! card.contains (e.getPosition()))
        hideNotice();
}
