#pragma once

#include "engine/LaneView.h"

#include <juce_core/juce_core.h>
#include <type_traits>

/** Where a lane field goes besides the lane record. */
enum LaneFieldUse : unsigned
{
    laneViewed = 1,    // copied into the audio thread's view
    laneContent = 2,   // kept and swapped by the content history
    laneSaved = 4      // an attribute of the saved TUNE element
};

/** When the reader takes a saved attribute of a TUNE element. */
enum class LaneLoad
{
    sound,    // with the tuning target and EQ, before the fades
    rest,     // with the fades, at every state version
    sinceVersion14,
    apart     // by the caller (sample path), with the slip, or together with another attribute
};

/** How the reader turns an attribute into the field. */
enum class LaneRead
{
    clamped,    // read with its fallback and clamped to low..high (a flag: any text the framework takes as true)
    nonZero,    // a flag that is on for any number but 0
    asDefault,  // saved for reference only: a load sets the fallback
    byHand      // read by the field's own reader
};

using LaneFieldReader = void (*) (LaneState& lane, int laneIndex, const juce::XmlElement& tune);

/** The saved form of one lane field. */
struct LaneAttribute
{
    const char* name = nullptr;
    LaneLoad load = LaneLoad::apart;
    LaneRead read = LaneRead::clamped;
    float fallback = 0.0f, low = 0.0f, high = 0.0f;
    LaneFieldReader reader = nullptr;   // for LaneRead::byHand
    bool asBits = false;                // steps: one 0 or 1 per step rather than numbers
};

/** One field of a lane: how to reach it in a lane record, a view or a content entry (they share
    the field's name), where it goes and how it is saved. */
template <unsigned Uses, typename Access>
struct LaneField
{
    static constexpr bool viewed = (Uses & laneViewed) != 0;
    static constexpr bool content = (Uses & laneContent) != 0;
    static constexpr bool saved = (Uses & laneSaved) != 0;
    Access access;
    LaneAttribute attribute;
};

template <unsigned Uses, typename Access>
LaneField<Uses, Access> laneField (Access access, LaneAttribute attribute = {})
{
    return { access, attribute };
}

/** A saved attribute that its own reader takes. */
inline LaneAttribute readByHand (const char* name, LaneLoad load, LaneFieldReader reader, bool asBits = false)
{
    LaneAttribute a;
    a.name = name;
    a.load = load;
    a.read = LaneRead::byHand;
    a.reader = reader;
    a.asBits = asBits;
    return a;
}

/** The readers of the attributes whose reading depends on more than their own text. */
namespace LaneFieldReaders
{
void trimEnd (LaneState&, int laneIndex, const juce::XmlElement&);
void category (LaneState&, int laneIndex, const juce::XmlElement&);
void subtype (LaneState&, int laneIndex, const juce::XmlElement&);
void volume (LaneState&, int laneIndex, const juce::XmlElement&);
void steps (LaneState&, int laneIndex, const juce::XmlElement&);
} // namespace LaneFieldReaders

/** Calls visit with every field of a lane that leaves the lane record: this table is the one
    list of them. Saved fields come in the order of their attributes in the saved element. */
template <typename Visit>
void forEachLaneField (Visit&& visit)
{
    using A = LaneAttribute;
    using L = LaneLoad;
    using R = LaneRead;
    constexpr unsigned V = laneViewed, C = laneContent, S = laneSaved;

    visit (laneField<C | S> ([] (auto& r) -> auto& { return r.samplePath; }, A { "samplePath", L::apart }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.semitones; }, A { "semitones", L::sound, R::asDefault, 0 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.tuneLocked; }, A { "locked", L::sound, R::asDefault, 1 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.targetRoot; }, A { "targetRoot", L::sound, R::clamped, -1, -1, 11 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.targetMinor; }, A { "targetMinor", L::sound }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.eqOn; }, A { "eqOn", L::sound }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.eqOutDb; }, A { "eqOut", L::sound, R::clamped, 0, -15, 15 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.eqAdaptiveQ; }, A { "eqAdaptiveQ", L::sound, R::nonZero }));
    visit (laneField<V | C | S> ([] (auto& r) -> auto& { return r.fadeIn; }, A { "fadeIn", L::rest, R::clamped, 0, 0, 1 }));
    visit (laneField<V | C | S> ([] (auto& r) -> auto& { return r.fadeOut; }, A { "fadeOut", L::rest, R::clamped, 0, 0, 1 }));
    visit (laneField<C | S> ([] (auto& r) -> auto& { return r.slip; }, A { "slip", L::apart }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.slipNoWrap; }, A { "slipNoWrap", L::apart }));
    visit (laneField<V | C | S> ([] (auto& r) -> auto& { return r.trimStart; }, A { "trimStart", L::rest, R::clamped, 0, 0, 1 }));
    visit (laneField<V | C | S> ([] (auto& r) -> auto& { return r.trimEnd; },
                                 readByHand ("trimEnd", L::rest, LaneFieldReaders::trimEnd)));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.searchLoop; }, A { "searchLoop", L::rest, R::clamped, 1 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.category; },
                         readByHand ("category", L::rest, LaneFieldReaders::category)));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.subtype; },
                         readByHand ("subtype", L::rest, LaneFieldReaders::subtype)));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.repeatEnabled; }, A { "repeatEnabled", L::rest, R::asDefault, 0 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.repeatCycleBeats; },
                             A { "repeatCycleBeats", L::rest, R::clamped, 4, 1, 32 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.sequencerEnabled; },
                             A { "sequencerEnabled", L::rest, R::asDefault, 0 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.patternLength; },
                             A { "patternLength", L::sinceVersion14, R::clamped, 16, 8, 32 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.volume; },
                             readByHand ("volume", L::sinceVersion14, LaneFieldReaders::volume)));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.pan; }, A { "pan", L::sinceVersion14, R::clamped, 0, -1, 1 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.density; }, A { "density", L::sinceVersion14, R::clamped, 0.5f, 0, 1 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.hold; }, A { "hold", L::sinceVersion14 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.mute; }, A { "mute", L::sinceVersion14 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.solo; }, A { "solo", L::sinceVersion14 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.playbackEnabled; }, A { "playbackEnabled", L::sinceVersion14, R::clamped, 1 }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.steps; },
                             readByHand ("steps", L::sinceVersion14, LaneFieldReaders::steps, true)));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.stepVel; }, A { "stepVel", L::apart }));
    visit (laneField<V | S> ([] (auto& r) -> auto& { return r.stepDelay; }, A { "stepDelay", L::apart }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.pump.on; }, A { "pumpOn", L::sinceVersion14 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.pump.depth; }, A { "pumpDepth", L::sinceVersion14, R::clamped, 0.5f, 0, 0.95f }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.pump.release; }, A { "pumpRelease", L::sinceVersion14, R::clamped, 0.5f, 0.1f, 1 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.pump.shape; }, A { "pumpShape", L::sinceVersion14, R::clamped, 0, 0, 7 }));
    visit (laneField<S> ([] (auto& r) -> auto& { return r.pump.source; }, A { "pumpSource", L::sinceVersion14, R::clamped, -1, -1, 9 }));

    visit (laneField<V> ([] (auto& r) -> auto& { return r.pump; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.eqBands; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.eqCounter; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.fxSlots; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.transientShaper; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.shaperCounter; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.restartCounter; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.switchCounter; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.triggerCounter; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.trimCounter; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.sampleCounter; }));
    visit (laneField<V> ([] (auto& r) -> auto& { return r.switchAtBoundary; }));
    visit (laneField<V | C> ([] (auto& r) -> auto& { return r.sampleRate; }));
    visit (laneField<V | C> ([] (auto& r) -> auto& { return r.isLoop; }));
    visit (laneField<V | C> ([] (auto& r) -> auto& { return r.loopBars; }));

    visit (laneField<C> ([] (auto& r) -> auto& { return r.playBuffer; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.sourceBuffer; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.prepared; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.flipSource; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.flipResult; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.clipboard; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.editUndo; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.editRedo; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.editOps; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.activeOps; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.clipCount; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.flipSrc; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.clipA; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.clipB; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.cuts; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.overviewMin; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.overviewMax; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.keyKnown; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.centsKnown; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.detectedMinor; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.detectedRoot; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.fileBpm; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.detectedCents; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.renderSemitones; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.renderBpm; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.renderSwing; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.name; }));
    // The role is saved only when it differs from the lane's own: the writer adds it apart.
    visit (laneField<C> ([] (auto& r) -> auto& { return r.preparedCategory; }));
    visit (laneField<C> ([] (auto& r) -> auto& { return r.preparedSubtype; }));
}
