#include "ui/controls/Presenters.h"

MenuPresenter::MenuPresenter()
{
    show = [] (juce::PopupMenu menu, juce::Component* target, Answer answer)
    {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent (target);
        menu.showMenuAsync (options, [answer = std::move (answer)] (int chosen) {
            if (answer)
                answer (chosen);
        });
    };
}

FileDialogPresenter::FileDialogPresenter()
{
    show = [this] (const FileDialogRequest& request, Answer answer)
    {
        // One dialog at a time: a new request replaces (and silently closes) the previous one.
        chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns, false);
        chooser->launchAsync (request.flags, [answer = std::move (answer)] (const juce::FileChooser& fc) {
            if (answer)
                answer (fc.getResults());
        });
    };
}

FileDialogPresenter::~FileDialogPresenter()
{
    show = nullptr;
    chooser.reset();
}

CallOutPresenter::CallOutPresenter()
{
    show = [this] (std::unique_ptr<juce::Component> content, juce::Component& anchor)
    {
        delete box.getComponent();
        auto& shown = juce::CallOutBox::launchAsynchronously (std::move (content), anchor.getScreenBounds(), nullptr);
        if (boxLook != nullptr)
            shown.setLookAndFeel (boxLook);
        box = &shown;
    };
}

CallOutPresenter::~CallOutPresenter()
{
    show = nullptr;
    // A modal item whose component is deleted is dropped by the modal manager, not deleted again.
    delete box.getComponent();
}
