#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    Shows popup menus. The default opens the real menu asynchronously at its target; tests install
    a `show` that answers at once, because a real menu needs a display.
*/
struct MenuPresenter
{
    /** The chosen item id, 0 when the menu was dismissed. */
    using Answer = std::function<void (int chosenId)>;

    MenuPresenter();

    std::function<void (juce::PopupMenu menu, juce::Component* target, Answer answer)> show;
};

/** What a file dialog asks for. */
struct FileDialogRequest
{
    juce::String title;
    juce::File initial;
    juce::String patterns;   // e.g. "*.wav;*.aif"
    int flags = 0;           // juce::FileBrowserComponent flags
};

/**
    Shows file dialogs: the framework's own dialog, because a desktop helper splits multi-select
    results at ':' and a folder named "Drums: Vol 1" would come back as two wrong ones. Destroying
    the presenter closes an open dialog without answering, so a closed window saves or loads nothing.
    Tests install a `show` that answers at once.
*/
class FileDialogPresenter
{
public:
    /** The chosen files, empty when cancelled. */
    using Answer = std::function<void (const juce::Array<juce::File>& chosen)>;

    FileDialogPresenter();
    ~FileDialogPresenter();

    std::function<void (const FileDialogRequest& request, Answer answer)> show;

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (FileDialogPresenter)
};

/**
    Shows a component in a call-out box pointing at an anchor; the box owns the component and
    deletes it when dismissed. Destroying the presenter closes an open box, so nothing shown for a
    closed window stays on screen. Tests install a `show` that keeps the component instead.
*/
class CallOutPresenter
{
public:
    CallOutPresenter();
    ~CallOutPresenter();

    std::function<void (std::unique_ptr<juce::Component> content, juce::Component& anchor)> show;

    /** The box's look (its background and arrow); it must outlive the presenter. */
    juce::LookAndFeel* boxLook = nullptr;

private:
    juce::Component::SafePointer<juce::CallOutBox> box;

    JUCE_DECLARE_NON_COPYABLE (CallOutPresenter)
};
