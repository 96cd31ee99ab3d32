/*
 * Writes one lane as a TUNE element and reads it back. Simple fields go through the table that
 * forEachLaneField() walks; the shaper, FX slots, EQ bands, edited audio and edit log are child
 * elements. Audio goes into the blob and is charged to the caller's text budget, and what does not
 * fit is named instead of saved. Loading runs in steps: readLaneSound() and readLaneRest() fill
 * the fields, readLaneSlip() needs the played buffer, and replayLoadedEditLog() needs the source
 * buffer and the ops already read.
 */
#include "engine/LaneStateXml.h"

#include "engine/BufferRotation.h"
#include "engine/LaneFields.h"
#include "engine/StateBlob.h"
#include "library/LaneAutoTranspose.h"
#include "library/SampleCategory.h"
#include "library/WaveOverview.h"

using namespace StateBlob;

namespace
{
constexpr float defaultCrossovers[3] = { 150.0f, 1200.0f, 5000.0f };
constexpr float legacyBandFreqs[eqBandsPerSet] = { 60, 150, 350, 800, 1800, 4000, 8000, 12000 };

juce::String joinInts (const std::array<uint8_t, maxSteps>& values)
{
    juce::StringArray tokens;
    for (auto v : values)
        tokens.add (juce::String ((int) v));
    return tokens.joinIntoString (",");
}

// One character per step, so 1, 0, 0, 1 becomes "1001"; the steps() reader looks them up by
// position.
juce::String joinBits (const std::array<uint8_t, maxSteps>& values)
{
    juce::String bits;
    for (auto v : values)
        bits << (v != 0 ? "1" : "0");
    return bits;
}

void setFlag (juce::XmlElement& e, const char* name, bool value) { e.setAttribute (name, value ? 1 : 0); }
void setFloat (juce::XmlElement& e, const char* name, float value) { e.setAttribute (name, (double) value); }

// bool counts as an integral type too, so it has to be tested before the integer branch. The last
// branch takes what is left, the step arrays, as bits or as a comma list.
template <typename T>
void writeAttribute (juce::XmlElement& e, const LaneAttribute& a, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        setFlag (e, a.name, value);
    else if constexpr (std::is_same_v<T, float>)
        setFloat (e, a.name, value);
    else if constexpr (std::is_integral_v<T>)
        e.setAttribute (a.name, (int) value);
    else if constexpr (std::is_same_v<T, juce::String>)
        e.setAttribute (a.name, value);
    else
        e.setAttribute (a.name, a.asBits ? joinBits (value) : joinInts (value));
}

// An asDefault attribute ignores what was saved and takes the table's fallback. With nonZero, any
// integer but 0 reads as true.
template <typename T>
T readAttribute (const juce::XmlElement& tune, const LaneAttribute& a)
{
    if (a.read == LaneRead::asDefault)
        return (T) a.fallback;
    if constexpr (std::is_same_v<T, bool>)
        return a.read == LaneRead::nonZero ? readInt (tune, a.name, (int) a.fallback) != 0 : readBool (tune, a.name, a.fallback != 0.0f);
    else if constexpr (std::is_same_v<T, float>)
        return readFloat (tune, a.name, a.fallback, a.low, a.high);
    else
        return (T) readIntClamped (tune, a.name, (int) a.fallback, (int) a.low, (int) a.high);
}

/** Reads the saved attributes the table gives to one step of the reader, in their saved order. */
void readLaneAttributes (LaneState& l, int laneIndex, const juce::XmlElement& tune, LaneLoad load)
{
    // Fields are visited in the table's order, and some readers lean on a field read before them:
    // trimEnd() on trimStart, subtype() on category. Moving a row can therefore change what loads.
    forEachLaneField ([&] (const auto& field) {
        using Field = std::decay_t<decltype (field)>;
        if constexpr (Field::saved)
        {
            using T = std::decay_t<decltype (field.access (l))>;
            const auto& a = field.attribute;
            if (a.load != load)
                return;
            if (a.read == LaneRead::byHand)
                a.reader (l, laneIndex, tune);
            else if constexpr (std::is_arithmetic_v<T>)
                field.access (l) = readAttribute<T> (tune, a);
            else
                jassertfalse;   // a text or list attribute needs its own reader
        }
    });
}

// The caller owns the returned element until addChildElement() takes it over. Each name's
// temporary String lives until the call ends, so its raw pointer stays valid.
juce::XmlElement* writeShaper (const TransientShaperSettings& t)
{
    auto* e = new juce::XmlElement ("TSHAPER");
    setFlag (*e, "on", t.on);
    for (int i = 0; i < 3; ++i)
        setFloat (*e, ("x" + juce::String (i)).toRawUTF8(), t.x[i]);
    for (int i = 0; i < 4; ++i)
    {
        setFloat (*e, ("a" + juce::String (i)).toRawUTF8(), t.a[i]);
        setFloat (*e, ("s" + juce::String (i)).toRawUTF8(), t.s[i]);
    }
    setFloat (*e, "sens", t.sens);
    setFloat (*e, "len", t.len);
    setFloat (*e, "mix", t.mix);
    setFloat (*e, "out", t.out);
    setFloat (*e, "shape", t.shape);
    setFlag (*e, "clip", t.clip);
    setFloat (*e, "ceil", t.ceil);
    return e;
}

juce::XmlElement* writeFx (int module, const FxSlot& slot)
{
    auto* e = new juce::XmlElement ("FX");
    e->setAttribute ("e", module);
    setFlag (*e, "on", slot.on);
    for (int k = 0; k < fxParamCount (module); ++k)
        setFloat (*e, ("p" + juce::String (k)).toRawUTF8(), slot.p[(size_t) k]);
    return e;
}

juce::XmlElement* writeBand (int set, int index, const EqBand& band)
{
    auto* e = new juce::XmlElement ("EQBAND");
    e->setAttribute ("set", set);
    e->setAttribute ("i", index);
    setFloat (*e, "freq", band.freq);
    setFloat (*e, "gain", band.gainDb);
    setFloat (*e, "q", band.q);
    e->setAttribute ("type", band.type);
    e->setAttribute ("slope", band.slope);
    setFlag (*e, "on", band.on);
    return e;
}

// Edited audio is worth saving when the played buffer is another object than the source, or when
// there are cuts; pointers are compared, not samples. The size limit is the one used on loading,
// and the product is taken in 64 bits because frames times channels could overflow an int.
bool hasEditedAudio (const LaneState& l)
{
    return l.playBuffer != nullptr && l.sourceBuffer != nullptr && (l.playBuffer != l.sourceBuffer || ! l.cuts.empty())
           && l.playBuffer->getNumChannels() >= 1 && l.playBuffer->getNumChannels() <= 2 && l.playBuffer->getNumSamples() >= 1
           && (juce::int64) l.playBuffer->getNumSamples() * l.playBuffer->getNumChannels() <= maxEditedSamples;
}

juce::XmlElement* writeEditedAudio (const LaneState& l, StateBlobWriter& blob)
{
    auto* e = new juce::XmlElement ("EDITED_AUDIO");
    e->setAttribute ("frames", l.playBuffer->getNumSamples());
    e->setAttribute ("channels", l.playBuffer->getNumChannels());
    blob.setAudioAttribute (*e, "data", l.playBuffer);
    // Each cut gets eight decimals and a closing semicolon: 0.25 and 0.5 give
    // "0.25000000;0.50000000;". The reader drops the empty token after the last one.
    juce::String cuts;
    for (float c : l.cuts)
        cuts << juce::String (c, 8) << ";";
    e->setAttribute ("cuts", cuts);
    return e;
}

// Saves every op, the undone ones too, with the number of active ones beside them. An op whose
// clip is too big or over budget is still written, without the clip.
juce::XmlElement* writeEditLog (const LaneState& l, int laneIndex, AudioTextBudget& budget, StateBlobWriter& blob)
{
    auto* log = new juce::XmlElement ("EDIT_LOG");
    log->setAttribute ("active", l.activeOps);
    log->setAttribute ("clipCount", l.clipCount);
    log->setAttribute ("clipA", l.clipA);
    log->setAttribute ("clipB", l.clipB);
    log->setAttribute ("flipSrc", l.flipSrc);
    for (size_t i = 0; i < l.editOps.size(); ++i)
    {
        const auto& op = l.editOps[i];
        auto* e = log->createNewChildElement ("OP");
        e->setAttribute ("t", op.type);
        e->setAttribute ("a", op.a);
        e->setAttribute ("b", op.b);
        e->setAttribute ("c", op.c);
        // Written as text: XmlElement takes int and double numbers, and neither holds every 64-bit
        // seed exactly.
        e->setAttribute ("seed", juce::String (op.seed));
        e->setAttribute ("src", op.src);
        // Replay takes an op's material from an earlier edit state when it can.
        const bool needsClip = op.src < 0 || op.src > (int) i;
        // For op 2, a src of 0 to 2 points at an earlier state and no clip is saved; -1 or 3 makes
        // the clip necessary.
        if (! needsClip || op.clip == nullptr || op.clip->getNumChannels() > 2 || op.clip->getNumChannels() < 1
            || (juce::int64) op.clip->getNumSamples() * op.clip->getNumChannels() > maxClipSamples)
            continue;
        const auto samples = (juce::int64) op.clip->getNumSamples() * op.clip->getNumChannels();
        if (! budget.take (samples, "lane " + juce::String (laneIndex) + " op " + juce::String ((int) i) + " clip"))
            continue;
        e->setAttribute ("clipFrames", op.clip->getNumSamples());
        e->setAttribute ("clipChannels", op.clip->getNumChannels());
        blob.setAudioAttribute (*e, "clip", op.clip);
    }
    return log;
}

TransientShaperSettings readShaper (const juce::XmlElement& e)
{
    TransientShaperSettings t;
    t.on = readBool (e, "on", false);
    for (int i = 0; i < 3; ++i)
        t.x[i] = (float) readDouble (e, ("x" + juce::String (i)).toRawUTF8(), defaultCrossovers[i]);
    for (int i = 0; i < 4; ++i)
    {
        t.a[i] = (float) readDouble (e, ("a" + juce::String (i)).toRawUTF8(), 0.0);
        t.s[i] = (float) readDouble (e, ("s" + juce::String (i)).toRawUTF8(), 0.0);
    }
    t.sens = (float) readDouble (e, "sens", 0.5);
    t.len = (float) readDouble (e, "len", 15.0);
    t.mix = (float) readDouble (e, "mix", 1.0);
    t.out = (float) readDouble (e, "out", 0.0);
    t.shape = (float) readDouble (e, "shape", 0.1);
    t.clip = readInt (e, "clip", 0) != 0;
    t.ceil = (float) readDouble (e, "ceil", -0.3);
    return t;
}

void readBand (EqBandSets& sets, const juce::XmlElement& e)
{
    const int index = readInt (e, "i", -1);
    // As unsigned, a negative index becomes a huge number, so one comparison rejects -1 (no index
    // saved) as well as an index past the end.
    if ((unsigned) index >= (unsigned) eqBandsPerSet)
        return;
    const int set = readIntClamped (e, "set", 0, 0, eqBandSetCount - 1);
    // Starts from what the set holds, which readLaneSound() filled with defaults before its first
    // band, so a missing q keeps this band's default.
    auto band = sets[(size_t) set][(size_t) index];
    double defaultFreq = band.freq;
    // The type attribute tells the two formats apart. An old band 3 saved without a frequency
    // becomes a bell at 800 Hz, switched on.
    if (e.hasAttribute ("type"))
    {
        band.type = readInt (e, "type", band.type);
        band.slope = readInt (e, "slope", 0);
    }
    else
    {
        // Bands saved before band types were shelves at the ends and bells between.
        band.type = index == 0 ? eqLowShelf : index == eqBandsPerSet - 1 ? eqHighShelf : eqBell;
        band.slope = 0;
        band.on = true;
        defaultFreq = legacyBandFreqs[index];
    }
    if (e.hasAttribute ("on"))
        band.on = readInt (e, "on", 1) != 0;
    band.freq = readFloat (e, "freq", (float) defaultFreq, 20.0f, 20000.0f);
    band.gainDb = readFloat (e, "gain", 0.0f, -60.0f, 24.0f);
    band.q = readFloat (e, "q", band.q, 0.2f, 10.0f);
    band.type = juce::jlimit (0, 5, (int) band.type);
    band.slope = juce::jlimit (0, 2, (int) band.slope);
    band.reserved = juce::jlimit (0, 4, (int) band.reserved);
    sets[(size_t) set][(size_t) index] = band;
}

/** Clip undo and gesture bases belong to the audio a lane had before: after a load they would
    bring back foreign audio. */
void forgetClipHistory (LaneState& l)
{
    l.editUndo.clear();
    l.editRedo.clear();
    l.slipBase.reset();
    l.slipInGesture = 0.0f;
    l.moveBase.reset();
}

// Replaces the lane's played audio and what was derived from the old one: overview, cuts, ops and
// clip history. If decoding fails the lane is left untouched, so the check comes before the first
// change.
void readEditedAudio (LaneState& l, int laneIndex, const juce::XmlElement& e, TakenAudio& audio)
{
    const auto buffer = decodeAudio (e.getStringAttribute ("data"), audio, readInt (e, "frames", 0), readInt (e, "channels", 0),
                                     maxEditedSamples, "lane " + juce::String (laneIndex) + " edited audio");
    if (buffer == nullptr)
        return;
    l.playBuffer = buffer;
    forgetClipHistory (l);
    l.editOps.clear();
    l.activeOps = 0;
    l.clipCount = -1;
    computeWaveOverview (*buffer, l.overviewMin, l.overviewMax);
    l.cuts.clear();
    for (const auto& token : juce::StringArray::fromTokens (e.getStringAttribute ("cuts"), ";", ""))
    {
        const double cut = token.getDoubleValue();
        if (token.trim().isNotEmpty() && std::isfinite (cut))
            l.cuts.push_back ((float) juce::jlimit (0.0, 1.0, cut));
    }
}

bool isMinusOneToFifteen (int code) noexcept { return code >= -1 && code < Category::count; }

// Gives a role only when it differs from the lane's own, so absent attributes stand for the usual
// case. On lane 2 with category -1 and subtype 0, a sample prepared as 2/0 saves nothing, while
// one prepared as 5/0 is saved.
std::optional<VantrelAudioProcessor::SampleRole> preparedRoleToSave (const LaneState& l, int laneIndex)
{
    const int ownCategory = l.category >= 0 ? l.category : laneIndex;
    if (l.samplePath.isEmpty() || l.preparedCategory < 0
        || (l.preparedCategory == ownCategory && l.preparedSubtype == l.subtype))
        return std::nullopt;
    return VantrelAudioProcessor::SampleRole { l.preparedCategory, l.preparedSubtype };
}
} // namespace

namespace LaneFieldReaders
{
// The low limit is the lane's trimStart, which therefore has to be loaded first; it keeps the end
// from landing before the start.
void trimEnd (LaneState& l, int, const juce::XmlElement& tune)
{
    l.trimEnd = readFloat (tune, "trimEnd", 1.0f, l.trimStart, 1.0f);
}

void category (LaneState& l, int laneIndex, const juce::XmlElement& tune)
{
    // Tables are indexed by the category: anything outside the codes means the lane's own.
    const int category = readInt (tune, "category", laneIndex);
    l.category = isMinusOneToFifteen (category) ? category : -1;
}

// Checked against l.category, so the category has to be loaded first. A subtype that belongs to
// another category, or lies outside the codes from Category::snare up, becomes 0.
void subtype (LaneState& l, int, const juce::XmlElement& tune)
{
    const int subtype = readInt (tune, "subtype", 0);
    l.subtype = subtype >= Category::snare && subtype < Category::count && parentCategory (subtype) == l.category ? subtype : 0;
}

void volume (LaneState& l, int laneIndex, const juce::XmlElement& tune)
{
    const float defaultVolume = defaultLaneVolume (laneIndex);
    l.volume = readFloat (tune, "volume", defaultVolume, 0.0f, 4.0f);
    l.volumeTouched = std::abs (l.volume - defaultVolume) > 0.001f;
}

// The three lists may be shorter than maxSteps or absent: a step past the end is off, with
// velocity 100 and no delay.
void steps (LaneState& l, int, const juce::XmlElement& tune)
{
    const auto steps = tune.getStringAttribute ("steps");
    const auto velocities = juce::StringArray::fromTokens (tune.getStringAttribute ("stepVel"), ",", "");
    const auto delays = juce::StringArray::fromTokens (tune.getStringAttribute ("stepDelay"), ",", "");
    const bool hasVelocities = tune.hasAttribute ("stepVel"), hasDelays = tune.hasAttribute ("stepDelay");
    for (int i = 0; i < maxSteps; ++i)
    {
        l.steps[(size_t) i] = i < steps.length() && steps[i] == '1' ? 1 : 0;
        l.stepVel[(size_t) i] = (uint8_t) (hasVelocities && i < velocities.size()
                                               ? parseInteger (velocities[i].getCharPointer(), 0, 1, 127) : 100);
        l.stepVel[(size_t) i] = (uint8_t) juce::jlimit (1, 127, (int) l.stepVel[(size_t) i]);
        l.stepDelay[(size_t) i] = (uint8_t) (hasDelays && i < delays.size()
                                                 ? juce::jlimit<juce::int64> (0, 60, parseInteger (delays[i].getCharPointer(), 0, 0, 60)) : 0);
    }
}
} // namespace LaneFieldReaders

// The counterpart of preparedRoleToSave(): no result means no other role was saved, or one with an
// unknown category. A subtype that does not fit drops to 0 while the category is kept.
std::optional<VantrelAudioProcessor::SampleRole> readPreparedRole (const juce::XmlElement& tune)
{
    const int category = readInt (tune, "preparedCategory", -1);
    if (category < 0 || category >= Category::count)
        return std::nullopt;
    const int subtype = readInt (tune, "preparedSubtype", 0);
    const bool subtypeFits = subtype == 0 || (subtype >= Category::snare && subtype < Category::count && parentCategory (subtype) == category);
    return VantrelAudioProcessor::SampleRole { category, subtypeFits ? subtype : 0 };
}

// Charges the length of the encoded text, not the sample count. A refusal leaves the budget as it
// was, so a smaller piece can still fit: with 1000 left, 1200 is refused and a later 400 leaves
// 600.
bool AudioTextBudget::take (juce::int64 samples, const juce::String& what)
{
    const auto length = encodedAudioLength (samples);
    if (length > remaining)
    {
        skipped.add (what);
        return false;
    }
    remaining -= length;
    return true;
}

// Edited audio asks the budget before the log's clips do, so when room is short the lane's played
// sound wins over the material of single ops. The STEREO slot comes from the caller, not from the
// lane.
std::unique_ptr<juce::XmlElement> writeLaneElement (const LaneState& l, int laneIndex, const FxSlot& stereo,
                                                    AudioTextBudget& budget, StateBlobWriter& blob)
{
    auto tune = std::make_unique<juce::XmlElement> ("TUNE");
    auto& t = *tune;
    t.setAttribute ("channel", laneIndex);
    forEachLaneField ([&] (const auto& field) {
        if constexpr (std::decay_t<decltype (field)>::saved)
            writeAttribute (t, field.attribute, field.access (l));
    });
    // A sample prepared for another role (a lane copied onto this one) is prepared that way again.
    if (const auto role = preparedRoleToSave (l, laneIndex))
    {
        t.setAttribute ("preparedCategory", role->category);
        t.setAttribute ("preparedSubtype", role->subtype);
    }

    t.addChildElement (writeShaper (l.transientShaper));
    for (int module = 0; module < fxModuleCount; ++module)
        t.addChildElement (writeFx (module, module == fxStereo ? stereo : l.fxSlots[(size_t) module]));
    for (int set = 0; set < eqBandSetCount; ++set)
        for (int band = 0; band < eqBandsPerSet; ++band)
            t.addChildElement (writeBand (set, band, l.eqBands[(size_t) set][(size_t) band]));

    // The && keeps the budget from being charged when there is no edited audio to save.
    const bool editedAudio = hasEditedAudio (l)
                             && budget.take ((juce::int64) l.playBuffer->getNumSamples() * l.playBuffer->getNumChannels(),
                                             "lane " + juce::String (laneIndex) + " edited audio");
    if (editedAudio)
        t.addChildElement (writeEditedAudio (l, blob));
    // A log longer than the reader takes is saved as the audio it made.
    if (l.editOps.size() > (size_t) maxLogOps)
        budget.folded.add ("lane " + juce::String (laneIndex) + " edit log of " + juce::String ((int) l.editOps.size())
                           + (editedAudio ? " ops saved as its edited audio" : " ops left out"));
    else if (! l.editOps.empty())
        t.addChildElement (writeEditLog (l, laneIndex, budget, blob));
    return tune;
}

// Shaper, EQ bands and FX slots each go back to defaults before their elements are read, so a
// missing element cannot leave the previous settings in the lane.
void readLaneSound (LaneState& l, int laneIndex, const juce::XmlElement& tune)
{
    readLaneAttributes (l, laneIndex, tune, LaneLoad::sound);

    l.transientShaper = {};
    if (const auto* shaper = tune.getChildByName ("TSHAPER"))
        l.transientShaper = sanitizeTransientShaperSettings (readShaper (*shaper));
    bumpCounter (l.shaperCounter);

    l.eqBands = defaultEqBandSets();
    for (const auto* band : tune.getChildWithTagNameIterator ("EQBAND"))
        readBand (l.eqBands, *band);
    bumpCounter (l.eqCounter);

    l.fxSlots = defaultFxSlots();
    for (const auto* fx : tune.getChildWithTagNameIterator ("FX"))
    {
        const int module = readInt (*fx, "e", -1);
        if (module < 0 || module >= fxModuleCount)
            continue;
        FxSlot slot;
        slot.on = readBool (*fx, "on", false);
        for (int k = 0; k < fxParamCount (module); ++k)
            slot.p[(size_t) k] = (float) readDouble (*fx, ("p" + juce::String (k)).toRawUTF8(),
                                                     fxParamSpec (module, k).defaultValue);
        // The values above are read without limits; sanitizeFxSlot() gets them before they enter
        // the lane. Of two elements for one module, the last one counts.
        l.fxSlots[(size_t) module] = sanitizeFxSlot (module, slot);
    }

    updateLaneAutoTranspose (l, laneIndex);
}

// For a state before version 14 the later fields, the edited audio and the edit log are not looked
// for, and the lane's values for them are left as they are.
void readLaneRest (LaneState& l, int laneIndex, const juce::XmlElement& tune, int stateVersion, TakenAudio& audio)
{
    readLaneAttributes (l, laneIndex, tune, LaneLoad::rest);
    if (stateVersion < 14)
        return;
    readLaneAttributes (l, laneIndex, tune, LaneLoad::sinceVersion14);

    if (const auto* edited = tune.getChildByName ("EDITED_AUDIO"))
        readEditedAudio (l, laneIndex, *edited, audio);
    // Has to follow the edited audio, because readEditedAudio() empties the op list that is filled
    // here.
    if (const auto* log = tune.getChildByName ("EDIT_LOG"))
    {
        forgetClipHistory (l);
        l.editOps = readEditLog (*log, audio, laneIndex);
        // Counted after reading, since ops may have been dropped. With 5 saved and 4 read, an
        // active count of 5 becomes 4; without the attribute they all count as active.
        const int count = (int) l.editOps.size();
        l.activeOps = readIntClamped (*log, "active", count, 0, count);
        l.clipCount = readInt (*log, "clipCount", -1);
        l.clipA = readDouble (*log, "clipA", 0.0);
        l.clipB = readDouble (*log, "clipB", 0.0);
        l.flipSrc = readInt (*log, "flipSrc", -1);
    }
}

std::vector<EditOp> readEditLog (const juce::XmlElement& log, TakenAudio& audio, int laneIndex)
{
    std::vector<EditOp> ops;
    for (const auto* e : log.getChildWithTagNameIterator ("OP"))
    {
        EditOp op;
        op.type = readInt (*e, "t", 0);
        if (op.type < 1)
            continue;
        op.a = readDouble (*e, "a", 0.0);
        op.b = readDouble (*e, "b", 0.0);
        op.c = readDouble (*e, "c", 0.0);
        op.seed = parseInteger (e->getStringAttribute ("seed", "0").getCharPointer(), 0,
                                std::numeric_limits<juce::int64>::min(), std::numeric_limits<juce::int64>::max());
        op.src = readInt (*e, "src", -1);
        // An op whose clip cannot be decoded is still added, with a null clip, so it keeps its
        // place and the ops after it keep their numbers.
        if (e->hasAttribute ("clip"))
            op.clip = decodeAudio (e->getStringAttribute ("clip"), audio, readInt (*e, "clipFrames", 0),
                                   readInt (*e, "clipChannels", 0), maxClipSamples,
                                   "lane " + juce::String (laneIndex) + " op " + juce::String ((int) ops.size()) + " clip");
        ops.push_back (std::move (op));
    }
    return ops;
}

void readLaneSlip (LaneState& l, const juce::XmlElement& tune)
{
    // Each slip gesture moves at most one length, and a saved log holds at most maxLogOps of them.
    const float slip = readFloat (tune, "slip", 0.0f, -(float) maxLogOps, (float) maxLogOps);
    // A slip this small counts as none. l.slip is set further down, once the buffer has been
    // shifted, so the two agree.
    if (std::abs (slip) <= 1.0e-6f || l.playBuffer == nullptr)
        return;
    l.slipNoWrap = readInt (tune, "slipNoWrap", 0) != 0;
    // Slip is a share of the buffer's length: 0.25 of 48000 samples is a shift of 12000.
    const auto shift = (int64_t) std::llround ((double) slip * l.playBuffer->getNumSamples());
    // Wrapping is asked for when the lane is a loop and slipNoWrap is off, which is why that flag
    // is read first.
    l.playBuffer = rotateBuffer (*l.playBuffer, shift, l.isLoop && ! l.slipNoWrap);
    l.slip = slip;
    computeWaveOverview (*l.playBuffer, l.overviewMin, l.overviewMax);
}

// Rebuilds the played buffer from the unedited source. It needs a loop, a source and at least one
// active op; otherwise the audio already loaded stays.
void replayLoadedEditLog (LaneState& l)
{
    if (! l.isLoop || l.sourceBuffer == nullptr || l.editOps.empty() || l.activeOps <= 0)
        return;
    // Kept so the lane still has audio if the replay ends without a played buffer.
    const auto previous = l.playBuffer;
    l.replayEditLog (l.sourceBuffer);
    if (l.playBuffer == nullptr)
        l.playBuffer = previous;
    if (l.playBuffer != nullptr)
        computeWaveOverview (*l.playBuffer, l.overviewMin, l.overviewMax);
}
