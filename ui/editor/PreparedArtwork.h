#pragma once

#include "engine/EditorWarmUp.h"
#include "ui/editor/EditorArtwork.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/SpriteOutline.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

/** The artwork scaled for one window size: the background, its dimmed copy, the logo and the
    sprites with their outlines. */
struct ScaledArtwork
{
    juce::Rectangle<int> size;   // the scaled background's size; empty when nothing was scaled
    juce::Image background, dimmed, logo;
    std::array<juce::Image, EditorArtwork::spriteSlots> sprites;
    std::array<SpriteOutline, EditorArtwork::spriteSlots> spriteOutlines;   // of the scaled sprites

    /** The background's size for a window frame, held at the largest window's size: a host that
        ignores the size limits must not make us resample hundreds of megabytes. */
    static juce::Rectangle<int> sizeFor (const EditorLayout::Frame& f);

    /** The artwork scaled for a window frame; empty when the background did not decode. */
    static ScaledArtwork make (const EditorArtwork& art, const EditorLayout::Frame& f);
};

/** The window's artwork decoded, and scaled for the opening size, for all the instances alive in
    the process; the images themselves are made once while the plug-in stays loaded. An instance a
    host makes starts the work on a thread of its own, so it is done before the host first opens
    the window; whoever asks first waits for that thread, or does the work itself when none was
    started. */
class PreparedArtwork
{
public:
    /** The one the instances alive now share; a new one when there is none. */
    static std::shared_ptr<PreparedArtwork> shared();

    /** Stops the thread at its next step and waits for it. */
    ~PreparedArtwork();

    /** Starts the work on a thread of its own, unless it started before. */
    void prepareInBackground();

    struct Result
    {
        EditorArtwork art;
        ScaledArtwork opening;   // for the window's opening size
    };

    /** The decoded and scaled artwork, made on this thread when it is not made yet. */
    const Result& get();

    PreparedArtwork() = default;
    PreparedArtwork (const PreparedArtwork&) = delete;
    PreparedArtwork& operator= (const PreparedArtwork&) = delete;

private:
    /** Called with `lock` held; false when stopped before the end. */
    bool prepare();

    std::mutex lock;
    bool done = false;
    Result result;
    std::atomic<bool> stopping { false };
    std::once_flag starting;
    std::thread worker;
};
