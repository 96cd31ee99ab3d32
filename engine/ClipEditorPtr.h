#pragma once

#include "engine/GenerationProtocol.h"
#include "engine/GrooveSettings.h"
#include "engine/LaneState.h"

#include <array>
#include <memory>

/** What the clip editor asks of the lanes' owner, on the message thread only. The owner's own
    methods stay plain: its workers call them while it is being destroyed. */
class ClipLaneOwner
{
public:
    /** Hands the lanes to the audio thread; called with the lane lock held. */
    virtual void publishLanes() = 0;

    /** A loop lane's render was made for another tuning, tempo or swing; called with the lock held. */
    virtual bool isLoopRenderStale (const LaneState& lane) const = 0;

    /** Asks the worker to re-render the loop lanes now; called after the lock is released. */
    virtual void askForReRender() = 0;

protected:
    ~ClipLaneOwner() = default;
};

/** The lanes a clip editor works on, their lock and what it needs around them, and nothing else
    of their owner. */
struct ClipEditLanes
{
    std::array<LaneState, laneCount>& lanes;   // guarded by lock
    juce::CriticalSection& lock;
    ClipLaneOwner& owner;
    GenerationProtocol& protocol;   // marks the loop renders for the worker with the lock held
    const GrooveSettings& groove;   // the step count a FLIP of a step pattern takes
};

/** The clip edits, FLIP and clip undo of the lanes. The generation layer defines, makes and frees
    it, so the processor holds it knowing only its name. */
class ClipEditor;

struct ClipEditorDeleter
{
    void operator() (ClipEditor* editor) const noexcept;
};

using ClipEditorPtr = std::unique_ptr<ClipEditor, ClipEditorDeleter>;

/** A clip editor of the given lanes; defined beside ClipEditor. */
ClipEditorPtr makeClipEditor (const ClipEditLanes& lanes);
