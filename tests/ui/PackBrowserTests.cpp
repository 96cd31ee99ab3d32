// The pack browser: name order, stepping, the scope box's text, the picker's search and ticks,
// deleting a pack from the box or the picker, and ADD PACKS.
#include "FileControlsFixture.h"
#include "UiTestSupport.h"
#include "ui/editor/PackSelection.h"

namespace
{
using Order = std::vector<int>;
using Scopes = std::vector<int32_t>;

// Tests name a pack by its index, the position in which it was added. The browser shows packs in
// name order, so index and row differ, and the helpers translate between them.
class PackBrowser : public FileControlsFixture
{
protected:
    /** Adds empty pack folders with these names, in this order (pack index = position). */
    void addPacks (const juce::StringArray& names)
    {
        for (const auto& name : names)
        {
            const auto f = root.get().getChildFile (name);
            f.createDirectory();
            processor.addPackNow (f);
        }
        // as the library worker does when a job ends
        processor.sampleLibrary.simulateIndexingForTesting (processor.sampleLibrary.getPendingJobs());
        // The editor learns of library changes by polling in tick, not by a callback, so without
        // this call the scope box and the pack order would be out of date.
        editor->tick();                            // the refresh sees the library change
    }

    juce::String scopeText() const { return editor->packScopeBox.getText(); }

    /** Clicks the scope box in the window, as the mouse does. */
    void clickScopeBox (bool right)
    {
        PeerMouse mouse (*editor);
        const auto at = editor->packScopeBox.getBounds().getCentre().toFloat();
        if (right)
            mouse.rightPress (at);
        else
            mouse.press (at);
        mouse.release (at);
    }

    /** Clicks the picker's row for a pack, as the mouse does, with the right button when asked. */
    void clickRow (PackPicker& p, int packIndex, bool right = false)
    {
        // The row is looked up by pack index among the packs now shown, so the helper keeps
        // working while a search hides some of them. A failed assertion leaves only this helper,
        // not the calling test.
        const auto& shown = p.shownPacks();
        const auto found = std::find (shown.begin(), shown.end(), packIndex);
        ASSERT_NE (found, shown.end());
        // With true the rectangle is relative to the list component and takes scrolling into
        // account.
        const auto row = p.list.getRowPosition ((int) std::distance (shown.begin(), found), true);
        PeerMouse mouse (p);
        // The mouse acts on the picker, so the point is converted from the list's coordinates.
        const auto inPicker = p.getLocalPoint (&p.list, row.getCentre()).toFloat();
        if (right)
            mouse.rightPress (inPicker);
        else
            mouse.press (inPicker);
        mouse.release (inPicker);
    }

    ScratchFolder root { "packs" };
};
} // namespace

TEST (PackSelection, NaturalCaseInsensitiveOrderWithEqualNamesByIndex)
{
    // Numbers compare by value, so "Pack 2" (0) comes before "pack 10" (1). "Drums" (4) and
    // "drums" (5) count as equal and keep their index order, and the empty name (2) is left out.
    EXPECT_EQ (PackSelection::displayOrder ({ "Pack 2", "pack 10", "", "Pack 1", "Drums", "drums" }), (Order { 4, 5, 3, 0, 1 }));
    EXPECT_TRUE (PackSelection::displayOrder ({ "", "" }).empty());
}

TEST (PackSelection, SteppingMovesOnePackWithoutWrapping)
{
    // The indices start at 10 so that a result giving a position in the order instead of a pack
    // index would stand out.
    const Order order { 10, 11, 12, 13, 14, 15, 16 };
    // An empty optional means the step changes nothing, while -1 is a real result: the whole
    // library.
    struct Case { Scopes scopes; int direction; std::optional<int> expected; };
    const Case cases[] = {
        { {}, -1, std::nullopt },       // PREVIOUS on the whole library
        { {}, 1, 10 },                  // NEXT from the whole library: the first pack
        { { 12, 15 }, 1, 16 },          // after the last selected
        { { 12, 15 }, -1, 11 },         // before the first selected
        { { 10 }, -1, -1 },             // back to the whole library
        { { 16 }, 1, std::nullopt },    // no wrap at the end
        { { 99 }, 1, std::nullopt },    // a selection the order does not hold
    };
    for (const auto& c : cases)
        EXPECT_EQ (PackSelection::steppedScope (order, c.scopes, c.direction), c.expected);
    EXPECT_EQ (PackSelection::steppedScope ({}, {}, 1), std::nullopt);
}

TEST (PackSelection, ScopeTextAndSearch)
{
    const juce::StringArray names { "Drum Tools", "", "Bass", "KICKS & drums", juce::String::fromUTF8 ("\xf0\x9f\x94\xa5 Fire") };
    EXPECT_EQ (PackSelection::scopeText (names, {}), "ALL LIBRARY PACKS");
    EXPECT_EQ (PackSelection::scopeText (names, { 2 }), "Bass");
    // Index 40 is outside the names, so the selection counts as empty.
    EXPECT_EQ (PackSelection::scopeText (names, { 40 }), "ALL LIBRARY PACKS");
    EXPECT_EQ (PackSelection::scopeText (names, { 0, 3 }), "2 PACKS SELECTED");

    // Index 1 has an empty name and 77 has none at all; both must drop out even when the search is
    // blank.
    const Order order { 2, 0, 4, 3, 1, 77 };
    EXPECT_EQ (PackSelection::filtered (names, order, "   "), (Order { 2, 0, 4, 3 }));
    // The search is trimmed and ignores case, and its matches keep the given order: "Drum Tools"
    // (0), then "KICKS & drums" (3).
    EXPECT_EQ (PackSelection::filtered (names, order, " drum "), (Order { 0, 3 }));
    EXPECT_EQ (PackSelection::filtered (names, order, juce::String::fromUTF8 ("\xf0\x9f\x94\xa5")), (Order { 4 }));
    EXPECT_TRUE (PackSelection::filtered (names, order, juce::String::repeatedString ("x", 10000)).empty());
}

TEST_F (PackBrowser, NextAndPreviousStepThroughPacksInNameOrder)
{
    addPacks ({ "Pack 2", "pack 10", "Pack 1" });
    EXPECT_EQ (editor->packOrder, (Order { 2, 0, 1 }));
    EXPECT_EQ (scopeText(), "ALL LIBRARY PACKS");
    EXPECT_TRUE (editor->packScopeBox.getTooltip().startsWith ("0 samples indexed."));

    // There is nothing before the whole library, so PREVIOUS leaves the scope empty.
    editor->previousPackButton.onClick();
    EXPECT_TRUE (processor.getScopes().empty());
    juce::StringArray seen;
    for (int i = 0; i < 4; ++i)
    {
        editor->nextPackButton.onClick();
        seen.add (scopeText());
    }
    // The fourth press finds no pack after "pack 10" and stays there.
    EXPECT_EQ (seen, (juce::StringArray { "Pack 1", "Pack 2", "pack 10", "pack 10" }));
    // Three steps back go to "Pack 2", then "Pack 1", then the whole library, which getScope
    // reports as -1.
    editor->stepPack (-1);
    editor->stepPack (-1);
    editor->stepPack (-1);
    EXPECT_EQ (scopeText(), "ALL LIBRARY PACKS");
    EXPECT_EQ (processor.getScope(), -1);
}

TEST_F (PackBrowser, TheScopeBoxFollowsAChoiceMadeElsewhereWithinASecond)
{
    addPacks ({ "Pack 1", "Pack 2" });
    processor.setScopes ({ 1 });   // as a host state restore does, without a library change
    // Nothing tells the editor about the new scope, so it has to notice by itself within these
    // ticks.
    for (int t = 0; t < 30; ++t)
        editor->tick();
    EXPECT_EQ (scopeText(), "Pack 2");
}

TEST_F (PackBrowser, PickerTicksSearchesAndTicksWhatItShows)
{
    addPacks ({ "Drum Loops", "Bass", "Tops", "DRUMS 2" });
    clickScopeBox (false);
    auto* p = picker();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getWidth(), PackPicker::width);
    // By name: Bass (1), Drum Loops (0), DRUMS 2 (3), Tops (2). "Drum Loops" comes first of the
    // two because its space sorts before the S.
    EXPECT_EQ (p->shownPacks(), (Order { 1, 0, 3, 2 }));
    EXPECT_EQ (p->status.getText(), "Whole library (nothing ticked)");

    clickRow (*p, 1);
    clickRow (*p, 2);
    EXPECT_EQ (scopeText(), "2 PACKS SELECTED");
    EXPECT_EQ (p->status.getText(), "2 pack(s) ticked");
    // A second click on a row takes its tick away. With the last tick gone the scope is empty,
    // which means the whole library and not silence.
    clickRow (*p, 1);
    clickRow (*p, 2);
    EXPECT_EQ (scopeText(), "ALL LIBRARY PACKS");
    EXPECT_EQ (p->status.getText(), "Whole library (nothing ticked)");

    clickRow (*p, 2);
    p->search.setText ("drum", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);   // the field reports typing asynchronously
    EXPECT_EQ (p->shownPacks(), (Order { 0, 3 }));
    // The button adds the shown packs to the ticks already made: Tops (2) is hidden by the search
    // but stays, which gives 0, 2 and 3.
    p->tickShownButton.onClick();
    EXPECT_EQ (processor.getScopes(), (Scopes { 0, 2, 3 }));
    EXPECT_EQ (scopeText(), "3 PACKS SELECTED");

    p->allPacksButton.onClick();
    EXPECT_TRUE (processor.getScopes().empty());
    EXPECT_TRUE (p->tickedPacks().empty());
}

TEST_F (PackBrowser, DeletingFromTheScopeBoxOrThePickerRemovesThePackAndSaysSo)
{
    addPacks ({ "Drums", "Bass", "Keys" });
    root.addFiles ({ "Bass/bass one.wav" });

    // With no pack or several packs selected a right click opens the picker, not the menu.
    clickScopeBox (true);
    EXPECT_NE (picker(), nullptr);
    // An empty menuAnswer shows that no menu was opened.
    EXPECT_EQ (menuAnswer, nullptr);
    // The picker is dropped so that the next check can only find a newly opened one.
    callOut.reset();
    processor.setScopes ({ 0, 1 });
    editor->showPackMenu();
    EXPECT_NE (picker(), nullptr);
    EXPECT_EQ (menuAnswer, nullptr);
    callOut.reset();

    processor.setScope (0);
    editor->showPackMenu();
    EXPECT_EQ (menuItems, (juce::StringArray { "Drums", "DELETE" }));
    // Answer 1 is DELETE, the item under the pack's name; 0 stands for a dismissed menu.
    menuAnswer (1);
    EXPECT_EQ (scopeText(), "ALL LIBRARY PACKS");
    EXPECT_EQ (editor->libraryStatusLabel.getText(),
               "PACK REMOVED: Drums  (" + juce::String (processor.getLibraryFileCount()) + " IN LIBRARY)");
    // The remaining packs keep their indices: Bass is still 1 and Keys still 2. A deleted pack
    // leaves an empty name in its slot, so scopes held as indices stay valid.
    EXPECT_EQ (editor->packOrder, (Order { 1, 2 }));
    EXPECT_TRUE (processor.removedPaths().contains (root.get().getChildFile ("Drums").getFullPathName()));

    // From the picker: the row goes, the tick with it; a dismissed menu deletes nothing.
    editor->openPackPicker();
    auto* p = picker();
    ASSERT_NE (p, nullptr);
    // Keys is ticked first, so that the deletion has a tick to take away.
    clickRow (*p, 2);
    clickRow (*p, 2, true);
    EXPECT_EQ (menuItems, (juce::StringArray { "Keys", "DELETE" }));
    menuAnswer (0);
    EXPECT_EQ (p->shownPacks(), (Order { 1, 2 }));
    clickRow (*p, 2, true);
    menuAnswer (1);
    EXPECT_EQ (p->shownPacks(), (Order { 1 }));
    EXPECT_TRUE (p->tickedPacks().empty());
    EXPECT_EQ (processor.getPackNames()[2], "");
    EXPECT_TRUE (editor->libraryStatusLabel.getText().startsWith ("PACK REMOVED: Keys  ("));
}

TEST_F (PackBrowser, AddPacksTakesOnlyFoldersAndACancelStillRewritesTheLibraryFile)
{
    const auto libraryFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("Vantrel/library.xml");
    // With the old file gone, finding one after the cancel proves that it was written again.
    libraryFile.deleteFile();
    editor->addPacksButton.onClick();
    ASSERT_EQ (dialogRequests.size(), 1u);
    const auto& request = dialogRequests.back();
    EXPECT_EQ (request.title, "Add sample pack folders to VANTREL library");
    // The flags are a bit set, so each one is tested by itself and others may be present.
    EXPECT_NE (request.flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    EXPECT_NE (request.flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    // An empty answer is a cancelled dialog.
    answerDialog ({});
    EXPECT_TRUE (libraryFile.existsAsFile());
    EXPECT_EQ (editor->libraryStatusLabel.getText(), "INDEXING... 0 IN LIBRARY");

    const auto colon = root.get().getChildFile ("Drums: Vol 1");
    colon.createDirectory();
    const auto file = root.addFiles ({ "loose.wav" })[0];
    editor->addPackFolders();
    // The loose file and the folder that does not exist are both passed over; only the real folder
    // becomes a pack. Its colon must come through unchanged in the pack name and in the library
    // file.
    answerDialog ({ file, colon, root.get().getChildFile ("gone") });
    EXPECT_EQ (processor.getPackNames(), (juce::StringArray { "Drums: Vol 1" }));
    EXPECT_EQ (editor->packOrder, (Order { 0 }));
    EXPECT_TRUE (libraryFile.loadFileAsString().contains ("Drums: Vol 1"));
}

TEST_F (PackBrowser, APickerLeftOpenAfterTheWindowClosedChangesNothing)
{
    addPacks ({ "Drums", "Bass" });
    editor->openPackPicker();
    // Taking the call-out over from the fixture keeps the picker alive after its editor has
    // closed.
    auto left = std::move (callOut);
    auto* p = dynamic_cast<PackPicker*> (left.get());
    ASSERT_NE (p, nullptr);
    closeEditor();

    // Every action that would normally reach the editor is tried: ticking a row, ticking all
    // shown, and answering DELETE. The processor outlives the window, so a change that slipped
    // through would show in its scopes or names.
    clickRow (*p, 0);
    p->tickShownButton.onClick();
    clickRow (*p, 1, true);
    menuAnswer (1);
    EXPECT_TRUE (processor.getScopes().empty());
    EXPECT_EQ (processor.getPackNames(), (juce::StringArray { "Drums", "Bass" }));
}

TEST_F (PackBrowser, ThePickerGrowsWithTheWindowAboveItsDesignSizeOnly)
{
    addPacks ({ "Drums" });
    for (auto [w, h] : { std::pair { 1000, 513 }, { 1752, 898 }, { 2560, 1440 }, { 5120, 2880 } })
    {
        editor->setSize (w, h);
        // Opened anew for each size, so the picker is measured at the current window's scale.
        editor->openPackPicker();
        auto* p = picker();
        ASSERT_NE (p, nullptr);
        // The scale is held at 1 or more, so a window below the design size gets the picker at its
        // full design width instead of a smaller one.
        const float scale = juce::jmax (1.0f, editor->designScale());
        EXPECT_EQ (p->getWidth(), juce::roundToInt (PackPicker::width * scale));
        EXPECT_EQ (p->list.getRowHeight(), juce::roundToInt (PackPicker::rowHeight * scale));
        EXPECT_LE (p->tickShownButton.getRight(), p->getWidth());
        // More than eight rows must fit at every scale, which fails if the rows grow but the list
        // does not.
        EXPECT_GT (p->list.getHeight(), 8 * p->list.getRowHeight());
    }
}
