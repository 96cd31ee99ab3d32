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
    show = [this] (std::unique_ptr<juce::Component> newContent, juce::Component& anchor)
    {
        box.reset();
        content = std::move (newContent);
        box = std::make_unique<juce::CallOutBox> (*content, anchor.getScreenBounds(), nullptr);
        if (boxLook != nullptr)
            box->setLookAndFeel (boxLook);
        box->setVisible (true);
        // Modal only to hear clicks outside it; being owned here, dismissing it merely hides it.
        box->enterModalState (true, nullptr, false);
    };
}

CallOutPresenter::~CallOutPresenter()
{
    show = nullptr;
    if (box != nullptr)
        box->setLookAndFeel (nullptr);
    box.reset();
    content.reset();
}

juce::CallOutBox* CallOutPresenter::showing() const noexcept
{
    return box != nullptr && box->isVisible() ? box.get() : nullptr;
}
