/*
 * Manages the sample packs from the editor: which ones are in scope, stepping between them, and
 * adding or deleting them. Each action changes the processor first and then refreshes what is
 * shown from it, so the box and labels follow the processor's state. The picker, menu and folder
 * dialog answer later through callbacks, which hold a safe pointer and do nothing once the editor
 * is gone.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/editor/PackPicker.h"
#include "ui/editor/PackSelection.h"

void VantrelAudioProcessorEditor::updatePackScopeText()
{
    const auto text = PackSelection::scopeText (processor.getPackNames(), processor.getScopes());
    // The refresh calls this while packs index: an unchanged box is left alone, unrepainted.
    if (packScopeBox.getNumItems() == 1 && packScopeBox.getSelectedId() == 1 && packScopeBox.getText() == text)
        return;
    // The box serves as a text display holding one item with id 1. Its changes are silent, as they
    // report a scope and do not choose one.
    packScopeBox.clear (juce::dontSendNotification);
    packScopeBox.addItem (text, 1);
    packScopeBox.setSelectedId (1, juce::dontSendNotification);
}

void VantrelAudioProcessorEditor::updateLibraryStatus()
{
    // Indexing changes the library many times a second; the names, and so the order, rarely.
    if (auto names = processor.getPackNames(); names != packOrderNames)
    {
        packOrder = PackSelection::displayOrder (names);
        packOrderNames = std::move (names);
    }
    updatePackScopeText();
    packScopeBox.setTooltip (PackSelection::libraryTooltip (processor.getLibraryFileCount()));
}

void VantrelAudioProcessorEditor::selectPacks (const std::vector<int>& packs)
{
    // Copied element by element into the integer type the processor takes.
    processor.setScopes (std::vector<int32_t> (packs.begin(), packs.end()));
    updatePackScopeText();
    refreshSampleLabels();
}

void VantrelAudioProcessorEditor::stepPack (int direction)
{
    // Steps along the display order, the same list the picker is given, rather than by pack index.
    // With no target the scope and labels stay untouched.
    const auto target = PackSelection::steppedScope (packOrder, processor.getScopes(), direction);
    if (! target)
        return;
    processor.setScope (*target);
    updatePackScopeText();
    refreshSampleLabels();
}

void VantrelAudioProcessorEditor::openPackPicker()
{
    // A local copy, so that both iterators that build the set of ticked packs below come from the
    // same container.
    const auto scopes = processor.getScopes();
    juce::Component::SafePointer<juce::Component> safe (this);
    auto picker = std::make_unique<PackPicker> (
        processor.getPackNames(), packOrder, std::set<int> (scopes.begin(), scopes.end()),
        [safe] (const std::vector<int>& ticked) {
            if (auto* editor = editorFromComponent (safe))
                editor->selectPacks (ticked);
        },
        [safe] (int packIndex) {
            if (auto* editor = editorFromComponent (safe))
                editor->deletePack (packIndex);
        },
        menus);
    picker->setScale (pickerScale());
    callOuts.show (std::move (picker), packScopeBox);
}

void VantrelAudioProcessorEditor::showPackMenu()
{
    const int selected = processor.getScope();
    const auto names = processor.getPackNames();
    // Deleting needs one named pack in scope. With a negative or outdated index, or an empty name,
    // there is nothing to offer, so the picker opens instead.
    if (selected < 0 || selected >= names.size() || names[selected].isEmpty())
    {
        openPackPicker();
        return;
    }
    juce::PopupMenu menu;
    menu.addSectionHeader (names[selected]);
    menu.addItem (1, "DELETE");
    juce::Component::SafePointer<juce::Component> safe (this);
    menus.show (std::move (menu), &packScopeBox, [safe, selected] (int chosen) {
        // Dismissing the menu gives 0, so only an actual choice of DELETE passes.
        if (auto* editor = editorFromComponent (safe); editor != nullptr && chosen == 1)
            editor->deletePack (selected);
    });
}

void VantrelAudioProcessorEditor::deletePack (int packIndex)
{
    const auto names = processor.getPackNames();
    // The name is looked up before the removal, while the index still refers to this pack; an
    // index out of range gives an empty name.
    const auto name = packIndex >= 0 && packIndex < names.size() ? names[packIndex] : juce::String();
    processor.removePack (packIndex);
    updateLibraryStatus();
    refreshSampleLabels();
    // Written after updateLibraryStatus, and with the file count read again, so the number already
    // leaves out the removed pack.
    libraryStatusLabel.setText ("PACK REMOVED: " + name + "  (" + juce::String (processor.getLibraryFileCount()) + " IN LIBRARY)",
                                juce::dontSendNotification);
    // Read last, so the stored version includes the removal.
    lastLibraryVersion = processor.sampleLibrary.getLibraryVersion();
}

void VantrelAudioProcessorEditor::addPackFolders()
{
    FileDialogRequest request;
    request.title = "Add sample pack folders to VANTREL library";
    request.patterns = "*";
    // Folders only, and several at once; each one becomes a pack of its own in packFoldersChosen.
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                    | juce::FileBrowserComponent::canSelectMultipleItems;
    juce::Component::SafePointer<juce::Component> safe (this);
    fileDialogs.show (request, [safe] (const juce::Array<juce::File>& chosen) {
        if (auto* editor = editorFromComponent (safe))
            editor->packFoldersChosen (chosen);
    });
}

void VantrelAudioProcessorEditor::packFoldersChosen (const juce::Array<juce::File>& chosen)
{
    for (const auto& folder : chosen)
        if (folder.isDirectory())
            processor.addPack (folder, true);
    processor.saveGlobalLibrary();
    updateLibraryStatus();
    libraryStatusLabel.setText ("INDEXING... " + juce::String (processor.getLibraryFileCount()) + " IN LIBRARY",
                                juce::dontSendNotification);
    lastLibraryVersion = processor.sampleLibrary.getLibraryVersion();
}

void VantrelAudioProcessorEditor::setUpFileControls()
{
    // A plain pointer is stored, so packPickerLook has to live as long as call-outs may use it.
    callOuts.boxLook = &packPickerLook;
    packScopeBox.onClick = [this] (const juce::MouseEvent&) { openPackPicker(); };
    packScopeBox.onRightClick = [this] (const juce::MouseEvent&) { showPackMenu(); };
    // Fills the box, its tooltip and the display order once at the start, before any click can
    // open the picker.
    updateLibraryStatus();
}
