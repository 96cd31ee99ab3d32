/*
 * Keeps the plug-in window in step with the processor, one timer tick at a time. timerCallback
 * compares processor state with what the window last showed, updates the controls without sending
 * notifications, and gathers changed rectangles in tickRepaints, which go to repaint near its end.
 * Rows are window positions and rowChannel maps them to channels, so a changed row order is
 * handled before the steps that look channels up. The remembered keys, ring states and play heads
 * are what the next tick compares with, so they have to change together with the repaint they
 * cause.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/FaderLaw.h"

#include <atomic>
#include <cmath>

namespace
{
// Reads and resets in one atomic step: with a separate load and store, a peak written between the
// two would be lost. The value is consumed, so a second reader gets 0 until a new peak arrives.
float takeAndClear (std::atomic<float>& value) noexcept
{
    return EditorMeters::sanitiseLevel (value.exchange (0.0f));
}

// Leaves the value in place, unlike takeAndClear, so several readers can use the same meter in one
// tick.
float readLevel (const std::atomic<float>& value) noexcept
{
    return EditorMeters::sanitiseLevel (value.load (std::memory_order_relaxed));
}

/** A play position, or -1 (no play head) for a broken one. */
float readPlayPosition (const std::atomic<float>& value) noexcept
{
    const float p = value.load (std::memory_order_relaxed);
    return std::isfinite (p) ? p : -1.0f;
}
} // namespace

namespace
{
// Shared by the editor windows of the process, so with two open it grows by two for one tick of
// both, while refreshTicks counts a single window.
std::atomic<long> refreshTicksInProcess { 0 };
} // namespace

/** The refresh ticks of every window of the plug-in in this process, for a host that measures how
    well the window keeps its rate (the project's headless host looks it up by name). */
extern "C" __attribute__ ((visibility ("default"))) long quillmothEditorRefreshTicks();
extern "C" long quillmothEditorRefreshTicks()
{
    return refreshTicksInProcess.load (std::memory_order_relaxed);
}

// Rebuilds what depends on which channel sits in which row. The new order is fetched first,
// because the loop and refreshSampleLabels look channels up in rowChannel. selectedRow is a
// position and stays where it is, so selecting it again may bring up another channel.
void VantrelAudioProcessorEditor::refreshAllRows()
{
    rowChannel = processor.getRowOrder();
    rowOrderVersion = processor.rowOrderVersion.load();
    for (size_t r = 0; r < rows.size(); ++r)
    {
        rows[r].showPlayback (processor.isLanePlaybackEnabled (rowChannel[r]));
        rowSelected[r] = false;
        // Replaced without a check, because the old copy may belong to another channel.
        // refreshSampleLabels keeps an old copy when its own read comes back empty, which would
        // leave the wrong picture in this row.
        rowWaveforms[r] = processor.getLaneWaveform (rowChannel[r]);
    }
    // Trim steps belong to a row's channel, which may have just changed.
    for (auto& history : laneEditing.trimHistory)
        history.clear();
    refreshSampleLabels();
    refreshKeyControls();
    selectChannel (juce::jlimit (0, 8, selectedRow));
    repaint();
}

// Reads names, categories and waveform copies again for the rows. A read that found the lane busy
// sets waveformsPending, and timerCallback then calls this again on the next tick until the copies
// arrive.
void VantrelAudioProcessorEditor::refreshSampleLabels()
{
    waveformsPending = false;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const int ch = rowChannel[r];
        const auto name = processor.getLaneSampleName (ch);
        rows[r].sampleLabel.setText (name.isEmpty() ? juce::String ("NO SAMPLE LOADED") : name, juce::dontSendNotification);
        if (const auto category = ChannelRow::categoryName (processor.getLaneDisplayCategory (ch)); category.isNotEmpty())
            rows[r].nameLabel.setText (category, juce::dontSendNotification);
        // A copy with neither frames nor a name means the lane lock was busy: it never wipes a
        // loaded one. A named lane without frames really is empty.
        auto w = processor.getLaneWaveform (ch);
        // The lane has a name but the copy has neither name nor frames, so the copy failed rather
        // than the lane being empty. One such row is enough to ask for another try.
        waveformsPending = waveformsPending || (name.isNotEmpty() && w.frames <= 0 && w.name.isEmpty());
        // With 48000 frames held and a blank copy coming in, all three tests fail and the old
        // picture stays. With no frames held, even a blank copy is stored, as there is nothing to
        // lose.
        if (w.frames > 0 || w.name.isNotEmpty() || rowWaveforms[r].frames <= 0)
            rowWaveforms[r] = std::move (w);
    }
    // The selected lane's own copy follows the same rule: a blank one does not replace it.
    if (const auto& w = rowWaveforms[(size_t) juce::jlimit (0, 8, selectedRow)]; w.frames > 0 || w.name.isNotEmpty())
        selectedWaveform = w;
    repaint();
}

void VantrelAudioProcessorEditor::timerCallback()
{
    refreshTicksInProcess.fetch_add (1, std::memory_order_relaxed);
    ++refreshTicks;
    // Asked once and stored, so the animation step and the animated controls' repaint areas agree
    // within the tick.
    showingAtTick = showingProvider();

    // 1. Row order, unless the user is dragging a row.
    if (processor.rowOrderVersion.load() != rowOrderVersion && draggedRow < 0)
        refreshAllRows();

    // 2. A size the layout has not seen yet.
    if (getWidth() != layoutWidth || getHeight() != layoutHeight)
    {
        // Catches a size change that reached the window without a layout pass; the comparison is
        // with the size recorded for the last layout.
        resized();
        repaint();
    }

    refreshCaptions();
    for (auto* dial : { &fadeInDial, &fadeOutDial })
        if (VantrelFadeKnobLook::pulses (*dial))
            dial->repaint();

    // Rereads the lanes at intervals while a loaded groove settles. A countdown from 24 refreshes
    // at 16, 8 and 0; after that the first test fails and the counter is not decremented below
    // zero.
    if (grooveLoadCountdown > 0 && --grooveLoadCountdown % 8 == 0)
    {
        refreshSampleLabels();
        refreshKeyControls();
        const auto w = processor.getLaneWaveform (getChannel());
        // A copy without frames carries no usable fades, so the dials keep their values until a
        // later pass.
        if (w.frames > 0)
        {
            // No notification, so showing the lane's fades is not taken for a user edit and
            // written back.
            fadeInDial.setValue (w.fadeIn, juce::dontSendNotification);
            fadeOutDial.setValue (w.fadeOut, juce::dontSendNotification);
        }
    }

    refreshRowControls();

    // While the dial is held the user's hand decides; setting it from the processor would pull it
    // away mid-drag.
    if (! masterDial.isMouseButtonDown())
    {
        const float p = FaderLaw::gainToPosition (processor.grooveSettings.masterGain());
        // The gain goes through the fader law and back, so tiny differences are expected. A gap of
        // 0.003 leaves the dial alone, while 0.005 moves it.
        if (std::abs (masterDial.getValue() - p) > 0.004)
            masterDial.setValue (p, juce::dontSendNotification);
    }

    refreshPanels();

    // Compared as a count rather than a flag, so several passes finishing between two ticks cause
    // one refresh and none goes unnoticed.
    const int completed = processor.generationProtocol.completedPasses();
    if (completed != lastGenerationsCompleted)
    {
        lastGenerationsCompleted = completed;
        refreshSampleLabels();
        refreshKeyControls();
    }
    else if (waveformsPending)
        refreshSampleLabels();

    refreshGenerationHistory();

    glowPhase += 0.13f;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const int ch = rowChannel[r];
        // A row without a valid lane is fed silence, so its activity is still updated and does not
        // hold an old level.
        rowActivity.update ((int) r, isValidLane (ch) ? readLevel (processor.meters.laneLevel[(size_t) ch]) : 0.0f);
    }

    const bool playing = processor.hostPlaying.load();
    const bool showing = showingAtTick;
    // Skipped while the window is not showing. The lane peaks are then not taken either, since
    // advanceAnimation is what clears them.
    if (showing)
        advanceAnimation (playing);

    std::array<float, 2> rms {}, peaks {};
    for (size_t k = 0; k < 2; ++k)
    {
        rms[k] = readLevel (processor.meters.outputRms[k]);
        // The peak is cleared by this read, so the bars get the highest value left since the last
        // tick; the RMS above is just sampled.
        peaks[k] = takeAndClear (processor.meters.outputPeak[k]);
    }
    master.update (rms, peaks);

    const auto f = frame();
    // The meters only when what they show changes.
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        if (auto key = peakReadoutKey (r); key != peakReadoutShown[(size_t) r])
        {
            peakReadoutShown[(size_t) r] = std::move (key);
            tickRepaints.add (f.truncated (292.0f, 178.0f + EditorLayout::rowPitch * (float) r, 64.0f, 22.0f));
        }
    if (const auto segments = masterRingSegments(); segments != masterRingShown)
    {
        // The area is worked out from both the old and the new segments, so masterRingShown must
        // be overwritten after this call, or the segments going dark would not be repainted.
        tickRepaints.add (masterRingRepaintArea (masterRingShown, segments));
        masterRingShown = segments;
    }
    if (auto key = masterBarsKey(); key != masterBarsShown)
    {
        masterBarsShown = std::move (key);
        tickRepaints.add (f.truncated (masterBarsArea.getX(), masterBarsArea.getY(), masterBarsArea.getWidth(), masterBarsArea.getHeight()));
    }
    // The selected lane's copy first: its play head is drawn from it.
    if (const auto w = processor.getLaneWaveform (getChannel()); w.frames > 0)
    {
        selectedWaveform = w;
        rowWaveforms[(size_t) juce::jlimit (0, 8, selectedRow)] = w;
    }
    lastRowRepaint.clear();
    for (int r = 0; r < EditorLayout::rowCount; ++r)
    {
        const int ch = rowChannel[(size_t) r];
        // The selected row takes its play head from the waveform copy it is drawn from, the others
        // from the processor's live positions. A broken number or an invalid lane gives -1,
        // meaning no play head.
        const float head = r == selectedRow ? (std::isfinite (selectedWaveform.playPosition) ? (float) selectedWaveform.playPosition : -1.0f)
                                            : isValidLane (ch) ? readPlayPosition (processor.playPosition[(size_t) ch]) : -1.0f;
        // rowRepaintArea compares the new head with rowHeadPosition, so the stored position is
        // updated after the call; the other way round the line would leave a trail.
        lastRowRepaint.add (rowRepaintArea (r, head));
        rowHeadPosition[(size_t) r] = head;
    }
    tickRepaints.add (lastRowRepaint);
    // The animated controls move at their own 24 frames a second (four ticks in five), drawn in
    // the same few rectangles as the rest of the tick.
    if (refreshTicks % 5 != 0)
        for (const auto* animation : controlAnimations)
            tickRepaints.add (animation->frameArea (*this, showing));
    // Areas added to tickRepaints after this loop wait for the next tick.
    for (const auto& area : tickRepaints.take())
        repaint (area);

    const juce::String hostText = playing ? "HOST PLAYING" : "HOST STOPPED";
    if (hostStatusLabel.getText() != hostText)
        hostStatusLabel.setText (hostText, juce::dontSendNotification);

    refreshInfoBox();
}

// Collects pointers to the controls' animations, so the controls must stay at their addresses as
// long as the list is used. The list is not cleared first: a second call would enter the same
// animations twice.
void VantrelAudioProcessorEditor::setUpControlAnimation()
{
    for (auto* pill : { &exportAudioPill, &exportMidiPill, &dragToExportPill, &saveGroovePill, &loadGroovePill })
        controlAnimations.push_back (&pill->animation);
    controlAnimations.push_back (&addPacksButton.animation);
    for (auto& row : rows)
    {
        controlAnimations.push_back (&row.loadButton.animation);
        controlAnimations.push_back (&row.dragButton.animation);
    }
    for (auto* animation : controlAnimations)
        animation->followFrames();
}

void VantrelAudioProcessorEditor::refreshCaptions()
{
    updateSyncCaption();

    // A host state restore changes the chosen packs without touching the library: the scope box
    // looks again once a second (it is left alone when its text has not changed).
    if (++scopeCheckTicks >= 30)
    {
        scopeCheckTicks = 0;
        updatePackScopeText();
    }

    const int version = processor.sampleLibrary.getLibraryVersion();
    const int pending = processor.sampleLibrary.getPendingJobs();
    // The label is rewritten when the library version changes or indexing starts or ends. Pending
    // jobs going from 3 to 2 do not trigger it by themselves.
    if (version != lastLibraryVersion || (pending > 0) != lastIndexing)
    {
        lastLibraryVersion = version;
        lastIndexing = pending > 0;
        updateLibraryStatus();
        const juce::String indexing = pending > 0 ? "INDEXING " + juce::String (pending) + " PACKS... " : juce::String();
        libraryStatusLabel.setText (indexing + juce::String (processor.getLibraryFileCount()) + " IN LIBRARY",
                                    juce::dontSendNotification);
    }
}

void VantrelAudioProcessorEditor::refreshGenerationHistory()
{
    // The argument picks the direction: false asks for undo, true for redo.
    const bool canUndo = processor.hasGenerationHistory (false);
    const bool canRedo = processor.hasGenerationHistory (true);
    for (auto [button, enabled] : { std::pair { &generateUndoButton, canUndo }, std::pair { &generateRedoButton, canRedo } })
    {
        if (button->isEnabled() != enabled)
        {
            button->setEnabled (enabled);
            button->setAlpha (enabled ? 1.0f : 0.38f);
        }
    }
}

// Feeds the channel figures with this tick's meters and collects what moved in tickRepaints. It
// consumes the lane peaks, so it may run once per tick.
void VantrelAudioProcessorEditor::advanceAnimation (bool playing)
{
    const double now = clockMs();
    const double dt = EditorMeters::tickSeconds (now, lastTickMs);
    lastTickMs = now;

    std::array<ChannelFigureInput, 9> inputs {};
    for (size_t r = 0; r < inputs.size(); ++r)
    {
        const int ch = rowChannel[r];
        auto& in = inputs[r];
        if (isValidLane (ch))
        {
            const auto c = (size_t) ch;
            in.peak = takeAndClear (processor.meters.lanePeak[c]);
            in.rms = readLevel (processor.meters.laneRms[c]);
            in.low = readLevel (processor.meters.laneLow[c]);
            in.mid = readLevel (processor.meters.laneMid[c]);
            in.high = readLevel (processor.meters.laneHigh[c]);
        }
        // Either measure is enough: an RMS of 0.002 with a peak of 0.05 is a short hit and counts
        // as active. Rows without a valid lane keep the zeros from the initialiser and stay
        // inactive.
        in.active = in.rms > 0.004f || in.peak > 0.012f;
        in.muted = processor.isLaneMuted (ch) || ! processor.isLanePlaybackEnabled (ch);
        in.playing = playing;
    }
    const float beat = processor.beatPhase.load();
    channelAnimation.advance ((float) dt, inputs, std::isfinite (beat) ? (double) beat : -1.0);

    const bool wasMoving = generateBounce.isMoving();
    // The pose is taken before advancing, because the place the figure leaves has to be repainted
    // as well as the one it reaches.
    const auto shownPose = bouncePose();
    generateBounce.advance ((float) dt);
    tickRepaints.add (bounceRepaintArea (wasMoving, shownPose));
    tickRepaints.add (advanceSprites());

    for (size_t r = 0; r < rowFigureMoving.size(); ++r)
        rowFigureMoving[r] = channelAnimation.figures[r].moving;

    if (++animLogTicks >= animLogInterval)
    {
        animLogTicks = 0;
        writeAnimationLog (playing, inputs);
    }
}

// Takes the inputs gathered for the animation instead of reading the meters again, because the
// lane peaks were cleared by that read and would log as 0.
void VantrelAudioProcessorEditor::writeAnimationLog (bool playing, const std::array<ChannelFigureInput, 9>& inputs)
{
    const float beat = processor.beatPhase.load();
    juce::String line = "ANIM playing=" + juce::String (playing ? 1 : 0) + " beat="
                        + juce::String (std::isfinite (beat) ? beat : -1.0f, 2);
    for (size_t r = 0; r < inputs.size(); ++r)
        line << " | " << (int) r << ":st" << channelAnimation.figures[r].state << " pk" << juce::String (inputs[r].peak, 2)
             << " rms" << juce::String (inputs[r].rms, 3) << " a" << (rowFigureMoving[r] ? 1 : 0)
             << " mute" << (inputs[r].muted ? 1 : 0);
    processor.writeLog (line);
}

// Works out what a row needs repainted and at the same time records the ring and selected lane as
// shown. The result must therefore be repainted: a call whose area is thrown away makes the next
// one report no change.
juce::RectangleList<int> VantrelAudioProcessorEditor::rowRepaintArea (int row, float headPosition)
{
    if (row < 0 || row >= EditorLayout::rowCount)
        return {};
    const auto r = (size_t) row;
    juce::RectangleList<int> area;
    if (const auto ring = EditorMeters::RingGlow::forPulse (rowActivity.pulse[r], row, glowPhase); ring.differsVisiblyFrom (ringShown[r]))
    {
        ringShown[r] = ring;
        area = glowRingArea (row);
    }
    const auto f = frame();
    if (row == selectedRow)
    {
        // The selected lane follows the fade dials, its message, zoom and selection: all of it
        // is repainted when its still picture changes, and all of it while zoomed, where the play
        // head is not at its unzoomed place.
        auto look = laneLook (row, f.scale);
        const bool changed = shownSelectedLane.row != row || look != shownSelectedLane.look
                             || ! LaneImageCache::sameStillPicture (selectedWaveform, shownSelectedLane.waveform);
        // The look is tested here before it is moved into shownSelectedLane below.
        if (changed || look.v < 1.0f)
        {
            area.add (f.designRect (360.0f, 147.0f + EditorLayout::rowPitch * (float) row, 828.0f, 52.0f));
            shownSelectedLane = { row, std::move (look), selectedWaveform };
            // The strip spans the whole lane, so the old and new play head lines need no
            // rectangles of their own.
            return area;
        }
    }
    // Both places are needed, one to erase the line and one to draw it. A head that moved less
    // than a pixel usually gives equal rectangles and adds nothing; a head that vanished still
    // adds its old place.
    if (const auto was = playHeadArea (row, rowHeadPosition[r]), now = playHeadArea (row, headPosition); was != now)
    {
        area.add (was);
        area.add (now);
    }
    return area;
}

juce::Rectangle<int> VantrelAudioProcessorEditor::playHeadArea (int row, float position) const noexcept
{
    // Written as a negated comparison so that a NaN is turned away along with the negative
    // positions.
    if (! (position >= 0.0f) || row < 0 || row >= EditorLayout::rowCount)
        return {};
    // A one-pixel line at a whole design-pixel x, which the window's offset may spread over two
    // columns.
    const auto f = frame();
    const auto lane = EditorLayout::laneRect (row) * f.scale;
    // Example at scale 1 with an offset of 10.5, a lane starting at 400 and 800 wide: position 0.5
    // gives 800, so x is 810.5. The rectangle starts at 809 and covers columns 809 to 812, which
    // holds both columns the line touches.
    const float x = f.offsetX + (float) (int) (lane.getX() + juce::jmin (position, 1.0f) * lane.getWidth());
    const float top = f.offsetY + lane.getY();
    return { (int) std::floor (x) - 1, (int) std::floor (top) - 1, 4, (int) std::ceil (lane.getHeight()) + 3 };
}

void VantrelAudioProcessorEditor::refreshInfoBox()
{
    const int ch = getChannel();
    const auto info = processor.getLaneInfo (ch);
    const double bpm = processor.hostBpm.load();
    // Joins the values the box depends on into one string, so a single comparison tells whether to
    // repaint. Numbers are rounded: trims of 0.5001 and 0.5004 both read 0.500 and cause no
    // repaint. A new value shown in the box has to be added here too.
    const juce::String key = juce::StringArray {
        juce::String (selectedRow), selectedWaveform.name, juce::String (selectedWaveform.frames),
        juce::String (selectedWaveform.trimStart, 3), juce::String (selectedWaveform.trimEnd, 3),
        juce::String (info.loopBars), juce::String (info.fileBpm, 2), juce::String (info.lengthSeconds, 2),
        juce::String (info.isLoop ? 1 : 0), juce::String (bpm, 2), processor.getLaneKeyText (ch) }.joinIntoString ("|");
    if (key == infoBoxKey)
        return;
    infoBoxKey = key;
    const auto f = frame();
    // The margin covers rounding at fractional scales. At scale 1.5 without offset the box runs
    // from 408 to 1392 and the repaint from 406 to 1396.
    repaint ((int) (f.offsetX + 272 * f.scale) - 2, (int) (f.offsetY + 10 * f.scale) - 2,
             (int) (656 * f.scale) + 6, (int) (40 * f.scale) + 6);
}
