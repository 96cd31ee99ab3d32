// The editor window: its frame and lifecycle, the layout at the host's sizes, what it paints (probed
// on headless snapshots), its overlays and meters.
#include "EditorTestSupport.h"
#include "UiTestSupport.h"
#include "display/VirtualDisplay.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"
#include "ui/controls/FaderLaw.h"
#include "ui/controls/Painting.h"
#include "ui/editor/PreparedArtwork.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace
{
// Grey means the three channels lie within 12 of each other. The red floor of 45 shuts out the
// near-black fill 0xff0d0b08, whose red is 13, so only lighter strokes such as a lane's text
// count.
bool greyText (juce::Colour c) { return c.getRed() > 45 && std::abs (c.getRed() - c.getBlue()) < 12 && std::abs (c.getRed() - c.getGreen()) < 12; }
// Bar numbers and bar lines both pass this test, so callers tell them apart by runs of
// neighbouring pixels rather than by colour. The blue ceiling keeps white and grey out.
bool yellowish (juce::Colour c) { return c.getRed() > 140 && c.getGreen() > 110 && c.getBlue() < 90; }

// The right and bottom edges are exclusive. A pixel outside the image reads as transparent, so an
// area that sticks out adds to a count of alpha below 255 and would fail the opacity checks
// further down.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}
} // namespace

//==============================================================================
TEST (EditorFrame, OpensAtItsSizeLogsAndFollowsTheRowOrder)
{
    EditorProcessor processor;
    // Row 0 shows lane 8 and each later row the lane one below its own number. The order is set
    // before the editor exists and no tick is called here, so the editor must have it right from
    // opening.
    processor.setRowOrderForTest ({ 8, 0, 1, 2, 3, 4, 5, 6, 7 });
    OpenEditor editor (processor);

    EXPECT_EQ (editor->getWidth(), 1536);
    EXPECT_EQ (editor->getHeight(), 787);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2880);

    const auto lines = readLogLines();
    // findLogLine gives an index, negative when no line matches, so 0 or more means the line is in
    // the log.
    EXPECT_GE (findLogLine (lines, "EDITOR OPENED  size 1536x787  anim=1"), 0);

    EXPECT_EQ (editor->getChannel(), 8);
    EXPECT_EQ (editor->getChannelName(), "TOP LOOP");
    editor->selectedRow = 42;   // the providers clamp a selection out of range
    // Row 42 clamps to the last row, 8, and the order set above puts lane 7 there.
    EXPECT_EQ (editor->getChannel(), 7);

    juce::Component::SafePointer<juce::Component> pointer (editor.editor.get());
    EXPECT_EQ (VantrelAudioProcessorEditor::editorFromComponent (pointer), editor.editor.get());
    juce::Label stranger;
    // The label is not an editor and has no parent, so the lookup must end in null rather than in
    // a bad cast.
    EXPECT_EQ (VantrelAudioProcessorEditor::editorFromComponent (juce::Component::SafePointer<juce::Component> (&stranger)), nullptr);
}

TEST (EditorFrame, DefaultRowOrderAndReopeningKeepEverySetting)
{
    VantrelAudioProcessor processor;
    processor.grooveSettings.setMasterGain (0.5f);
    // Each pass opens, ticks, resizes and closes an editor on the same processor, at widths from
    // 1000 to 1703. OpenEditor's destructor runs at the end of each pass, so no two editors are
    // alive together.
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        OpenEditor editor (processor);
        editor->selectedRow = 4;
        EXPECT_EQ (editor->getChannel(), 3);
        editor->tick();
        // The dial may sit up to 0.004 off the exact position. That difference must not be written
        // back: after 20 passes the stored gain is still compared with 0.5 itself.
        EXPECT_NEAR (editor->masterDial.getValue(), FaderLaw::gainToPosition (0.5f), 0.004);
        editor->setSize (1000 + 37 * cycle, 600);
    }
    EXPECT_FLOAT_EQ (processor.grooveSettings.masterGain(), 0.5f);
    OpenEditor again (processor);
    // Selection and zoom belong to the window, not to the processor: the earlier editors left row
    // 4 selected, yet a new one starts on row 0 at zoom 1.
    EXPECT_EQ (again->selectedRow, 0);
    EXPECT_FLOAT_EQ (again->waveZoom, 1.0f);
}

TEST (EditorFrame, SelectingARowKeepsEachRowsZoomAndIgnoresRowsOutsideTheTable)
{
    VantrelAudioProcessor processor;
    processor.setLaneRepeatEnabled (5, true);
    OpenEditor editor (processor);
    // All of this is set while row 0 is selected. Changing rows must put the zoom aside for row 0
    // but drop the time selection and the extra selected rows.
    editor->waveZoom = 3.0f;
    editor->laneEditing.selectionStart = 0.2f;
    editor->laneEditing.selectionEnd = 0.4f;
    editor->rowSelected[2] = true;

    editor->selectChannel (1);   // row 1 shows BASS in the default order
    EXPECT_EQ (editor->selectedRow, 1);
    EXPECT_FLOAT_EQ (editor->waveZoom, 1.0f);
    // A negative start stands for no selection.
    EXPECT_LT (editor->laneEditing.selectionStart, 0.0f);
    EXPECT_FALSE (editor->rowSelected[2]);
    // The button follows the lane the row shows, not the row number: repeat was turned on for lane
    // 5, which row 1 holds.
    EXPECT_EQ (editor->repeatButton.getButtonText(), "REPEAT ON");

    // -1 and 9 lie just outside rows 0 to 8, and the two extremes would expose arithmetic done on
    // the row before it is checked. A refused row leaves the selection where it was.
    for (int bad : { -1, 9, INT_MIN, INT_MAX })
    {
        editor->selectChannel (bad);
        EXPECT_EQ (editor->selectedRow, 1);
    }
    editor->selectChannel (0);
    // Row 0 gets back the zoom of 3 it had when it was left, and the label is brought up to date
    // with it.
    EXPECT_FLOAT_EQ (editor->waveZoom, 3.0f);
    EXPECT_EQ (editor->zoomLabel.getText(), "ZOOM 3.00x");
}

//==============================================================================
TEST (EditorLayout, ChildrenSitAtTheirDesignRectanglesAtEverySize)
{
    struct Case
    {
        int width, height;
        const char* child;
        juce::Rectangle<int> expected;
    };
    // The 1752 by 898 design is scaled by the smaller of the two ratios and centred. At 2000x898
    // the scale is 1 and 124 pixels are left on each side, so x 1615 becomes 1739. At 1200x898 the
    // scale is 1200/1752, about 0.685, and the picture starts 141.47 down, so y 8 becomes 5.48 +
    // 141.47, rounded to 147.
    const Case cases[] = {
        { 1752, 898, "addPacksButton", { 1615, 8, 125, 44 } },
        { 2000, 898, "addPacksButton", { 1739, 8, 125, 44 } },
        { 2000, 898, "mixer", { 136, 144, 1508, 506 } },
        { 1536, 787, "addPacksButton", { 1416, 7, 110, 39 } },
        { 1536, 787, "mixer", { 11, 126, 1322, 443 } },
        { 1536, 787, "fxPanel", { 1341, 445, 188, 326 } },
        { 1200, 898, "addPacksButton", { 1106, 147, 86, 30 } },
    };
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto f = editor->frame();
        const auto* placement = EditorLayout::find (c.child);
        ASSERT_NE (placement, nullptr) << c.child;
        EXPECT_EQ (f.designRect (*placement), c.expected) << c.child << " at " << c.width << "x" << c.height;
    }

    editor->setSize (1752, 898);
    // The table above checks only the frame's arithmetic; from here on the bounds the real
    // controls received are compared.
    EXPECT_EQ (editor->addPacksButton.getBounds(), juce::Rectangle<int> (1615, 8, 125, 44));
    const auto& onOff = EditorLayout::rowControls[17];
    // Row controls are stored relative to their row, so the row's top is added before scaling. Row
    // 8 is the last, where an error in the row spacing would have added up the most.
    EXPECT_EQ (editor->frame().designRect (onOff.x, EditorLayout::rowTop (8) + onOff.y, onOff.w, onOff.h),
               juce::Rectangle<int> (1481, 607, 37, 28));

    editor->setSize (1536, 787);
    EXPECT_EQ (editor->mixer.getBounds(), juce::Rectangle<int> (11, 126, 1322, 443));
    EXPECT_EQ (editor->fxPanel.getBounds(), juce::Rectangle<int> (1341, 445, 188, 326));
    // The height decides the scale here: 787/898 is about 0.8764, and 1752 times that is 1535.4.
    // The scaled picture is therefore one pixel narrower than the window.
    EXPECT_EQ (editor->scaledBackground.getBounds(), juce::Rectangle<int> (1535, 787));
    ASSERT_EQ (editor->dimmedBackground.getBounds(), editor->scaledBackground.getBounds());
    for (auto [x, y] : { std::pair { 700, 300 }, { 20, 20 }, { 1500, 200 } })
    {
        const auto c = editor->scaledBackground.getPixelAt (x, y);
        // The dimmed copy is the mean of the three channels with a tint of alpha 140 out of 255
        // laid over it. A grey of 100 would end with red near 100 * 115/255 + 12 * 140/255, about
        // 52. The tolerance of 2 takes up rounding.
        const float grey = (float) ((c.getRed() + c.getGreen() + c.getBlue()) / 3);
        const auto expected = juce::Colour::fromFloatRGBA (grey / 255.0f, grey / 255.0f, grey / 255.0f, 1.0f)
                                  .overlaidWith (juce::Colour (0x8c0c0714));
        const auto dimmed = editor->dimmedBackground.getPixelAt (x, y);
        EXPECT_NEAR (dimmed.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (dimmed.getBlue(), expected.getBlue(), 2);
    }
    // Enlarged above the design size like the framework's own resampling, within rounding.
    const auto framework = editor->backgroundImage.rescaled (3000, 1538, juce::Graphics::highResamplingQuality);
    const auto ours = VantrelAudioProcessorEditor::enlarged (editor->backgroundImage, 3000, 1538);
    // The points include the last column and row, 2999 and 1537, where a resampler has no
    // neighbours left to read on one side.
    for (auto [x, y] : { std::pair { 10, 10 }, { 1500, 700 }, { 2999, 1537 }, { 2750, 400 } })
    {
        EXPECT_NEAR (ours.getPixelAt (x, y).getRed(), framework.getPixelAt (x, y).getRed(), 4) << x;
        EXPECT_NEAR (ours.getPixelAt (x, y).getGreen(), framework.getPixelAt (x, y).getGreen(), 4) << x;
    }
    editor->setSize (1200, 898);
    EXPECT_EQ (editor->scaledBackground.getBounds(), juce::Rectangle<int> (1200, 615));
    // The width decides the scale, so the picture is 898 * 1200/1752 = 615.07 high, and half of
    // the remaining 282.93 lies above it.
    EXPECT_NEAR (editor->frame().offsetY, 141.4658f, 0.001f);
}

TEST (EditorLayout, EveryLayoutPutsBackTheFixedStates)
{
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    // Every state touched here differs from what a layout sets. The new size must also differ from
    // the opening one, since a component is not laid out again when its size stays the same.
    editor->gridBox.setSelectedId (4, juce::dontSendNotification);
    editor->snapButton.setToggleState (false, juce::dontSendNotification);
    editor->laneEditing.moveMode = true;
    editor->exportAudioPill.setVisible (true);
    editor->setSize (1300, 700);

    EXPECT_EQ (editor->gridBox.getText(), "NARROW (AUTO)");
    EXPECT_TRUE (editor->snapButton.getToggleState());
    EXPECT_FALSE (editor->laneEditing.moveMode);
    EXPECT_EQ (editor->editStepsButton.getButtonText(), "OPEN SEQUENCER");
    // The two pills share one place, so a layout must leave exactly one of them visible.
    EXPECT_EQ (editor->saveGroovePill.getBounds(), editor->exportAudioPill.getBounds());
    EXPECT_TRUE (editor->saveGroovePill.isVisible());
    EXPECT_FALSE (editor->exportAudioPill.isVisible());
    EXPECT_TRUE (editor->fadeInDial.isVisible());
    EXPECT_FALSE (editor->trimButton.isVisible());

    editor->setSize (1000, 513);
    EXPECT_FLOAT_EQ (editor->rows[0].nameLabel.getFont().getHeight(), 8.0f);
}

TEST (EditorLayout, HostileSizesNeitherCrashNorGrowTheCachesBeyondTheLargestWindow)
{
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    juce::Image canvas (juce::Image::ARGB, 64, 64, true);
    // setSize does not pass through the constrainer, so these sizes reach the layout as they are.
    // The ordinary size comes last to show that nothing from the extreme ones sticks.
    for (auto [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 16384, 16384 }, { 1536, 787 } })
    {
        editor->setSize (w, h);
        editor->tick();
        juce::Graphics g (canvas);
        // The canvas is only 64 pixels square, which keeps drawing cheap while the layout and its
        // caches still work at the full window size.
        editor->paintEntireComponent (g, true);
        EXPECT_LE (editor->scaledBackground.getWidth(), WindowScale::maxWidth) << w;
        EXPECT_LE (editor->scaledBackground.getHeight(), WindowScale::maxHeight) << w;
    }
    EXPECT_EQ (editor->scaledBackground.getBounds(), juce::Rectangle<int> (1535, 787));
}

//==============================================================================
TEST (EditorPainting, SideBarsEmptyLanesAndPlayHeads)
{
    EditorProcessor processor;
    // Lanes 5 and 0 fill rows 1 and 0, which leaves rows 2 to 8 empty for the text check below.
    processor.installPreparedSampleForTesting (5, silentLoop (1));   // row 1 in the default order
    processor.installPreparedSampleForTesting (0, silentLoop (1));   // row 0
    OpenEditor editor (processor);
    editor->setSize (2000, 898);
    editor->refreshSampleLabels();
    editor->selectedRow = 0;
    processor.playPosition[0] = 0.5f;
    processor.playPosition[5] = 1.0f;   // a position of exactly 1.0 sits at the right edge
    editor->tick();
    const auto image = snapshot (*editor);

    // At 2000 wide the design fills x 124 to 1875, so 60 and 1940 lie well inside the left and
    // right bars.
    EXPECT_EQ (image.getPixelAt (60, 400), juce::Colour (0xff0d0b08));
    EXPECT_EQ (image.getPixelAt (1940, 400), juce::Colour (0xff0d0b08));

    const auto offset = juce::Point<int> (124, 0);
    for (int row = 0; row < 9; ++row)
    {
        const auto lane = EditorLayout::laneRect (row).toNearestInt() + offset;
        const auto textBox = juce::Rectangle<int> (60, 10).withCentre (lane.getCentre());
        // Comparing two booleans checks both ways: an empty lane must show grey text at its
        // centre, and a loaded one must not.
        EXPECT_EQ (countPixels (image, textBox, greyText) > 10, row >= 2) << "row " << row;
    }

    const auto lane0 = EditorLayout::laneRect (0) + offset.toFloat();
    const auto head0 = image.getPixelAt ((int) (lane0.getX() + 0.5f * lane0.getWidth()), (int) lane0.getY() + 10);
    // The selected row's play head is pure yellow. Row 1 is not selected, so its head is judged as
    // near white by brightness and saturation instead.
    EXPECT_EQ (head0, juce::Colours::yellow);
    const auto lane1 = EditorLayout::laneRect (1) + offset.toFloat();
    const auto head1 = image.getPixelAt ((int) lane1.getRight(), (int) lane1.getY() + 10);
    EXPECT_GT (head1.getBrightness(), 0.75f);
    EXPECT_LT (head1.getSaturation(), 0.1f);
}

TEST (EditorPainting, GridLinesAndBarNumbers)
{
    EditorProcessor processor;
    processor.installPreparedSampleForTesting (5, silentLoop (1));   // row 1
    OpenEditor editor (processor);
    editor->setSize (1752, 898);
    editor->refreshSampleLabels();
    const auto withGrid = snapshot (*editor);
    // Without its buffer the lane counts as empty and loses its grid. Three pixels below the
    // lane's top the silent waveform and the centred text are out of the way, so the two pictures
    // differ there only at grid lines.
    processor.editLane (5, [] (LaneState& lane) { lane.playBuffer = nullptr; });
    editor->refreshSampleLabels();
    const auto withoutGrid = snapshot (*editor);

    const auto lane = EditorLayout::laneRect (1);
    const int y = (int) lane.getY() + 3;
    int lines = 0;
    // The scan starts and ends two pixels beyond the lane so that the lines on its edges are
    // counted. 65 lines make 64 divisions plus the one that closes the last.
    for (int x = (int) lane.getX() - 2; x <= (int) lane.getRight() + 2; ++x)
        lines += withGrid.getPixelAt (x, y) != withoutGrid.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (lines, 65);

    // A 32-bar loop on the selected row: a bar is 25.75 pixels at zoom 1, too narrow for numbers.
    processor.installPreparedSampleForTesting (0, silentLoop (32));
    editor->refreshSampleLabels();
    const auto numbersIn = [&] (float zoom) {
        editor->waveZoom = zoom;
        editor->zoomCentre = 0.25f;
        const auto image = snapshot (*editor);
        // Twelve pixel rows, starting one below the lane's top edge, are searched for bar numbers.
        const auto top = EditorLayout::laneRect (0).toNearestInt().withHeight (12).translated (0, 1);
        // Bar lines are one pixel wide: text shows as yellow pixels in runs of two or more.
        int runs = 0;
        for (int yy = top.getY(); yy < top.getBottom(); ++yy)
            for (int x = top.getX(); x < top.getRight() - 1; ++x)
                runs += yellowish (image.getPixelAt (x, yy)) && yellowish (image.getPixelAt (x + 1, yy)) ? 1 : 0;
        return runs;
    };
    EXPECT_EQ (numbersIn (1.0f), 0);
    // At zoom 2 a bar is 51.5 pixels wide, enough for its number.
    EXPECT_GT (numbersIn (2.0f), 10);
}

TEST (EditorPainting, NoBarNumberAtTheLoopsEnd)
{
    // A two-bar loop numbers its two bars; the line at the loop's end starts none, so nothing is
    // drawn right of the lane, where the row's FLIP button sits.
    LaneLook look;
    // The lane spans x 10 to 838, so its two bars start at 10 and 424. The boxes searched below
    // begin one pixel right of each bar line, and the last begins at 840, just past the lane.
    look.lane = { 10.0f, 10.0f, 828.0f, 52.0f };
    look.bars = 2;
    look.selected = true;
    LaneWaveform waveform;
    waveform.frames = 44100;
    juce::Image image (juce::Image::RGB, 900, 72, true);
    {
        juce::Graphics g (image);
        look.draw (g, waveform);
    }
    const auto numbers = [&image] (juce::Rectangle<int> area) {
        int runs = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight() - 1; ++x)
                runs += yellowish (image.getPixelAt (x, y)) && yellowish (image.getPixelAt (x + 1, y)) ? 1 : 0;
        return runs;
    };
    EXPECT_GT (numbers ({ 11, 11, 24, 12 }), 2) << "bar 1";
    EXPECT_GT (numbers ({ 425, 11, 24, 12 }), 2) << "bar 2";
    EXPECT_EQ (numbers ({ 840, 0, 60, 72 }), 0) << "right of the lane";
}

TEST (EditorPainting, ArtworkPreparedAheadOnAThreadIsWhatTheWindowWouldScaleItself)
{
    // Dropped before its thread is done, as when a host deletes an instance at once: the owner
    // waits for the thread, which leaves nothing running.
    for (int i = 0; i < 3; ++i)
        std::make_shared<PreparedArtwork>()->prepareInBackground();

    PreparedArtwork prepared;
    prepared.prepareInBackground();
    // The result is asked for straight after the thread was started, so get() must hand over
    // finished artwork whether or not the thread is done by then.
    const auto& ready = prepared.get();
    const auto opening = EditorLayout::Frame::forSize (VantrelAudioProcessorEditor::openingWidth,
                                                       VantrelAudioProcessorEditor::openingHeight);
    const auto art = EditorArtwork::decodeBuiltIn();
    // The same decoding and scaling done on this thread gives the reference. The sizes are
    // asserted first because pictures made for different sizes could not be compared.
    const auto direct = ScaledArtwork::make (art, opening);
    ASSERT_EQ (ready.opening.size, direct.size);
    EXPECT_TRUE (samePixels (ready.opening.background, direct.background));
    EXPECT_TRUE (samePixels (ready.opening.dimmed, direct.dimmed));
    EXPECT_TRUE (samePixels (ready.opening.logo, direct.logo));
    EXPECT_TRUE (samePixels (ready.opening.sprites[3], direct.sprites[3]));

    // Any later preparation in the process decodes and scales nothing again.
    auto later = std::make_shared<PreparedArtwork>();
    // Equal pixel data pointers mean one shared picture, which is stricter than equal pixels: a
    // second decoding would give the same colours at another address.
    EXPECT_EQ (later->get().art.background.getPixelData(), ready.art.background.getPixelData());
    EXPECT_EQ (later->get().opening.dimmed.getPixelData(), ready.opening.dimmed.getPixelData());

    // The window opens on the caches its processor's artwork holds, without scaling them again.
    EditorProcessor processor;
    OpenEditor editor (processor);
    const auto& held = PreparedArtwork::shared()->get();
    EXPECT_EQ (editor->scaledBackground.getPixelData(), held.opening.background.getPixelData());
    EXPECT_EQ (editor->dimmedBackground.getPixelData(), held.opening.dimmed.getPixelData());
}

TEST (EditorPainting, HostileLoopLengthsAndArtworkThatDoesNotDecode)
{
    EditorProcessor processor;
    // A loop over every bar would take far too long at INT_MAX. The five second limit is there to
    // catch that, not to measure speed.
    for (int bars : { 4096, INT_MAX })
    {
        processor.installPreparedSampleForTesting (0, silentLoop (bars));
        OpenEditor editor (processor);
        editor->refreshSampleLabels();
        // Zoom 8 still leaves 4096 bars under two pixels each, so the lines remain denser than can
        // be told apart.
        editor->waveZoom = 8.0f;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        snapshot (*editor);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
    }

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 8, 8, true), png);
    auto bytes = png.getMemoryBlock();
    // The undamaged bytes must decode first; otherwise the refusals below would prove nothing.
    EXPECT_TRUE (EditorArtwork::decode (bytes.getData(), bytes.getSize()).isValid());
    // Byte 20 is the first byte of the height in the PNG header, which that chunk's checksum
    // covers. XOR with a value other than zero is certain to change the byte.
    for (size_t damaged : { (size_t) 20, bytes.getSize() / 2 })
    {
        auto copy = bytes;
        copy[damaged] = (char) (copy[damaged] ^ 0x5a);
        EXPECT_FALSE (EditorArtwork::decode (copy.getData(), copy.getSize()).isValid()) << damaged;
    }
    // A PNG ends with a 12 byte IEND chunk, so cutting 5 bytes takes its checksum and the last
    // letter of its type. A file that stops early must be refused even with its pixel data
    // complete.
    EXPECT_FALSE (EditorArtwork::decode (bytes.getData(), bytes.getSize() - 5).isValid());
    const char garbage[] = "\x89PNG\r\n not really";
    // The first six bytes match the PNG signature and the seventh does not, so a check of the
    // opening letters alone would let this through.
    EXPECT_FALSE (EditorArtwork::decode (garbage, sizeof (garbage)).isValid());
    EXPECT_FALSE (EditorArtwork::decode (nullptr, 0).isValid());

    const auto art = EditorArtwork::decodeBuiltIn();
    EXPECT_EQ (art.background.getBounds(), juce::Rectangle<int> (1752, 898));
    EXPECT_EQ (art.logo.getBounds(), juce::Rectangle<int> (524, 288));
    for (size_t k = 0; k < EditorArtwork::sprites.size(); ++k)
        EXPECT_EQ (art.spriteImages[k].getBounds(),
                   juce::Rectangle<int> ((int) EditorArtwork::sprites[k].w, (int) EditorArtwork::sprites[k].h)) << k;
    // This slot exists but holds no picture, so code that walks the whole array must expect a null
    // image.
    EXPECT_FALSE (art.spriteImages[EditorArtwork::spriteCount].isValid());

    OpenEditor editor (processor);
    editor->backgroundImage = editor->scaledBackground = editor->logoImage = juce::Image();
    for (auto& image : editor->plateImages)
        image = juce::Image();
    // The bounce is started so that the tick and the paint also go through the drawing of the
    // plates while their pictures are null. Lane 0 still holds the INT_MAX loop.
    editor->generateBounce.kick (1.0f);
    editor->tick();
    const auto image = snapshot (*editor);
    // Point (5, 5) lies inside the artwork's area at the opening size, not in a side bar, so the
    // plain fill must stand in for the missing background.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff0d0b08));
}

//==============================================================================
TEST (EditorOverlays, NothingOverTheMessageCardAndPeakTexts)
{
    VantrelAudioProcessor processor;
    processor.meters.peakHold[0] = 2.0f;
    OpenEditor editor (processor);
    // The image starts fully transparent, so any pixel with alpha above 0 was put there by
    // paintOverChildren alone.
    juce::Image over (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (over);
        editor->paintOverChildren (g);
    }
    EXPECT_GT (countPixels (over, over.getBounds().withHeight (200), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    editor->showNotice (0, "TITLE", "message", {}, false);
    juce::Image covered (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (covered);
        editor->paintOverChildren (g);
    }
    // This painting lands on top of all children, the message card included, so it has to stop
    // entirely while the card is shown.
    EXPECT_EQ (countPixels (covered, covered.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    EXPECT_EQ (VantrelAudioProcessorEditor::peakText (1.0f), "0.0");
    EXPECT_EQ (VantrelAudioProcessorEditor::peakText (0.0f), "-inf");
    EXPECT_EQ (VantrelAudioProcessorEditor::peakText (std::nanf ("")), "-inf");
    // A level of 0.5 is 20 * log10(0.5) = -6.02 dB, shown with one decimal. Zero and NaN have no
    // usable logarithm and both give "-inf".
    EXPECT_EQ (VantrelAudioProcessorEditor::peakText (0.5f), "-6.0");
    EXPECT_EQ (VantrelAudioProcessorEditor::meterColour (0.95f), juce::Colour (0xffee4a22));
    EXPECT_EQ (VantrelAudioProcessorEditor::meterColour (0.5f), juce::Colour (0xffffc44a));
}

TEST (EditorOverlays, TheLogoCoversOpaquelyAllThePaintLeavesOutUnderIt)
{
    // The artwork is not drawn under the logo: the logo must cover that part fully at any swell,
    // and nothing is left out while a card hides the logo.
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    // The last size is taller than the design: at scale 1 it leaves 101 pixels above the artwork,
    // so the cover has to move down with the logo.
    for (auto [width, height] : { std::pair { 1000, 513 }, std::pair { 1536, 787 }, std::pair { 1752, 1100 } })
    {
        editor->setSize (width, height);
        snapshot (*editor);
        editor->spriteSeconds = 5.0;
        for (int swell : { 0, 1, editor->logoSwell (0.0f) })
        {
            // The swell is set directly, since the cover and the drawing must agree on the same
            // value. A cover worked out for a larger logo than the one drawn would leave a gap in
            // the artwork.
            editor->logoSwellShown = swell;
            const auto cover = editor->logoCover();
            const auto logo = editor->frame().enclosing (0, 0, 262, 144);
            // The cover must be more than nine tenths of the logo's area; an empty one would pass
            // the opacity check without saving any drawing.
            EXPECT_GT (10 * cover.getWidth() * cover.getHeight(), 9 * logo.getWidth() * logo.getHeight()) << width << " " << swell;
            juce::Image over (juce::Image::ARGB, width, height, true);
            {
                juce::Graphics g (over);
                editor->paintOverChildren (g);
            }
            EXPECT_EQ (countPixels (over, cover, [] (juce::Colour c) { return c.getAlpha() < 255; }), 0) << width << " " << swell;
        }
    }
    editor->showNotice (0, "TITLE", "message", {}, false);
    EXPECT_TRUE (editor->logoCover().isEmpty());
}

TEST (EditorOverlays, TheChildrenCoverOpaquelyTheArtworkLeftOutUnderThem)
{
    // The artwork is not drawn under the panels' cards nor the LOAD tiles: the children alone must
    // fill all of that, and it must be most of each of them.
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    // The callback is called by hand to open an effect's panel. All four panels have to be
    // showing, as the loop asserts, because a hidden one gives no cover.
    editor->fxStrip.onOpen (1);
    std::vector<juce::Component*> covering { &editor->eqPanel, &editor->transientPanel, &editor->pumpPanel, &editor->fxPanel };
    for (auto& row : editor->rows)
        covering.push_back (&row.loadButton);
    for (auto [width, height] : { std::pair { 1000, 513 }, std::pair { 1536, 787 }, std::pair { 5120, 2880 } })
    {
        editor->setSize (width, height);
        snapshot (*editor);
        const auto cover = editor->childCover();
        // Only the children are drawn here, without the window's artwork, so a see-through pixel
        // in the cover is one where the window would show a hole.
        juce::Image alone (juce::Image::ARGB, width, height, true);
        for (auto* child : covering)
        {
            ASSERT_TRUE (child->isVisible()) << child->getName();
            juce::Graphics g (alone);
            g.drawImageAt (child->createComponentSnapshot (child->getLocalBounds(), true, 1.0f), child->getX(), child->getY());
            auto within = cover;
            within.clipTo (child->getBounds());
            juce::int64 covered = 0;
            for (const auto& r : within)
                covered += r.getWidth() * r.getHeight();
            // More than half of each child must be in the cover. The sum is kept in 64 bits to
            // match the child's area at 5120 by 2880.
            EXPECT_GT (covered * 2, (juce::int64) child->getWidth() * child->getHeight()) << width << " " << child->getName();
        }
        for (const auto& r : cover)
            EXPECT_EQ (countPixels (alone, r, [] (juce::Colour c) { return c.getAlpha() < 255; }), 0) << width << " " << r.toString();
    }
    editor->rows[0].loadButton.setVisible (false);
    // A hidden tile must leave the cover at once, or the artwork would be missing where nothing is
    // drawn in its place.
    EXPECT_FALSE (editor->childCover().intersectsRectangle (editor->rows[0].loadButton.getBounds()));
}

TEST (EditorOverlays, TheNewVersionCardStaysOverEverythingButTheMessageCard)
{
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    // A checker that already holds a release stands in for a real lookup, so poll() can show the
    // card without any network.
    editor->updateBanner.useChecker (std::make_shared<QuillmothUpdate::Checker> (QuillmothUpdate::Release { "0.9.23", {} }));
    editor->updateBanner.poll();
    ASSERT_TRUE (editor->updateBanner.isVisible());
    editor->setSize (1000, 513);   // the layout brings a few controls forward
    EXPECT_EQ (editor->updateBanner.getBounds(), editor->getLocalBounds());
    // A child's index is its place in the stacking order, higher being nearer the front. The
    // comparison below allows equality because the card is itself among the children.
    const int card = editor->getIndexOfChildComponent (&editor->updateBanner);
    for (auto* child : editor->getChildren())   // only the message card and the corner resizer stay above
    {
        if (! child->isAlwaysOnTop())
        {
            EXPECT_LE (editor->getIndexOfChildComponent (child), card) << child->getName();
        }
    }

    juce::Image over (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (over);
        editor->paintOverChildren (g);
    }
    // As with the message card, whatever the window paints over its children would cover this
    // card, the logo included, so nothing may be painted.
    EXPECT_EQ (countPixels (over, over.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}
