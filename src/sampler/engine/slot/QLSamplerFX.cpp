/*
 * Builds and runs a chain of sound, effect, plug-in, recorder and fader units, and reaches their
 * parameters by text id. One static layout, shared by every instance, gives each id a unit place
 * and an index; the constructor creates the units in those same places and turns each registration
 * into an entry holding the unit's pointer, so a lookup still works after the chain is reordered.
 * setParameter takes normalised values and converts them through the parameter table's row. A new
 * effect order is resolved in setEffectOrder, handed over through an atomic pointer and applied by
 * process before its next block. The plug-in editor and loading calls belong to the message
 * thread.
 */
#include "sampler/engine/slot/QLSamplerFX.h"

#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/effectbase/QLScopedDenormalFlush.h"
#include "sampler/fx/chain/QLMasterFader.h"
#include "sampler/fx/chain/QLSamplerEffectUnits.h"
#include "sampler/fx/chain/QLSamplerPluginEffect.h"
#include "sampler/fx/chain/QLSoundParams.h"

#include "rack/editors/QLWindowPacking.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// Pairs an id, or an id's ending, with the parameter number inside its unit.
struct IdIndex
{
    const char* id;
    // The number passed to the unit's setParameter and getParameter, not the place in the list.
    // The two differ where a list has gaps: "pitch_wet" is the fifth id of its unit but has index
    // 5, because index 4 is not registered.
    int index;
};

/** The sound parameters' ids by index (2 and 9 are not registered). */
const char* const qlSoundParameterIds[QLSoundParams::numSoundParameters] = {
    "layer_on", "layer_pausedelay", nullptr, "layer_start", "layer_attack", "layer_hold", "layer_decay",
    "layer_sustain", "layer_release", nullptr, "layer_octavepitch", "layer_semipitch", "layer_centspitch",
    "layer_pitchmod", "layer_octaveratio", "layer_startoffset", "layer_stopoffset", "layer_zoomstart",
    "layer_zoomstop", "layer_loopstart", "layer_loopstop", "layer_looptype", "layer_loopxfade", "layer_lownote",
    "layer_highnote", "layer_rootnote", "layer_gain", "layer_solo", "layer_midi", "layer_mute", "layer_reverse",
    "layer_fadeout", "layer_pitchlag", "layer_pitchbendup", "layer_pitchbenddown", "layer_currentnote",
    "layer_zoomsel", "layer_hassound", "ampenv_on", "pitchenv_on", "tsepitch_on", "timedenvone_on",
    "timedenvtwo_on", "envone_on", "envtwo_on", "lfoone_on", "lfotwo_on", "lfoone_retrigger", "lfotwo_retrigger",
    "layer_masterfx", "layer_rndstart", "layer_rnddir", "layer_rndmute", "layer_rndoctave", "layer_rndsemi",
    "layer_rndcents", "layer_rndgain", "layer_rndpan", "layer_output", "tseamp_on", "tsepan_on", "tselpf_on",
    "tsehpf_on", "tsedoppler_on", "tsetimelinea_on", "tsetimelineb_on", "tsedirection_on", "layer_reltrigger",
    "layer_rackctl_1", "layer_rackctl_2", "layer_rackctl_3", "layer_rackctl_4", "layer_rackctl_5", "layer_hqmode",
    "layer_voices", "layer_scrub", "layer_scrubfwd", "layer_scrubback", "layer_scsnd1", "layer_scsnd2",
    "layer_scsnd3", "layer_scsnd4", "layer_scrcv1", "layer_scrcv2", "layer_scrcv3", "layer_scrcv4",
    "layer_retrigger", "layer_joyx", "layer_joyy", "layer_timeon", "layer_tstretch", "layer_tshift",
    "layer_tsstrscale", "layer_spanon", "layer_spanx", "layer_spany", "layer_spantheta", "layer_spanradius"
};

/** Units 2 to 22 of the chain: the class, the chain's name for it (none for some) and its ids. */
struct EffectUnitSpec
{
    // Makes a new unit on the heap; the constructor hands the result straight to the chain.
    QLSamplerProcessor* (*create)();
    // Passed to the unit's setName, and null where that call is left out. Lookups do not use it:
    // getProcessorByName finds a unit by the prefix of its ids.
    const char* name;
    // The "_on" id must stand first, since the constructor switches the effect off through the
    // first element. The list does not own its elements; they live as long as the static table
    // that is initialised with them.
    std::initializer_list<IdIndex> ids;
};

// Gives each unit class a plain function of one common type, so that the table below can hold them
// side by side.
template <typename Unit>
QLSamplerProcessor* createUnit()  { return new Unit(); }

// The row order is the chain's starting order. Both the layout and the constructor walk this
// table, so a row added or moved here shifts the places in both alike.
const EffectUnitSpec qlEffectUnits[] = {
    { createUnit<QLStereoField>, "field",
      { { "field_on", 0 }, { "field_rotate", 1 }, { "field_width", 2 }, { "field_center", 3 }, { "field_leftright", 4 } } },
    { createUnit<QLStereoPanner>, "stpanner",
      { { "stpanner_on", 0 }, { "stpanner_volume", 1 }, { "stpanner_pan", 2 }, { "stpanner_panlaw", 3 } } },
    { createUnit<QLMonoizer>, "mono", { { "mono_on", 0 }, { "mono_pan", 1 }, { "mono_balance", 2 } } },
    { createUnit<QLEQ>, "eq",
      { { "eq_on", 0 }, { "eq_levelin", 1 }, { "eq_low", 2 }, { "eq_freqlow", 3 }, { "eq_mid", 4 }, { "eq_freqhigh", 5 },
        { "eq_high", 6 }, { "eq_output", 7 } } },
    { createUnit<QLHParametric>, "peq",
      { { "peq_on", 0 }, { "peq_hpgain", 1 }, { "peq_hpfreq", 2 }, { "peq_hpq", 3 }, { "peq_hpon", 4 },
        { "peq_lsgain", 5 }, { "peq_lsfreq", 6 }, { "peq_lsq", 7 }, { "peq_lson", 8 }, { "peq_pgain", 9 },
        { "peq_pfreq", 10 }, { "peq_pq", 11 }, { "peq_pon", 12 }, { "peq_hsgain", 13 }, { "peq_hsfreq", 14 },
        { "peq_hsq", 15 }, { "peq_hson", 16 }, { "peq_lpgain", 17 }, { "peq_lpfreq", 18 }, { "peq_lpq", 19 },
        { "peq_lpon", 20 } } },
    { createUnit<QLLowHighPass>, "lhp", { { "lhp_on", 0 }, { "lhp_freqlow", 1 }, { "lhp_freqhigh", 2 } } },
    { createUnit<QLSVF>, nullptr,
      { { "filterone_on", 0 }, { "filterone_style", 1 }, { "filterone_blend", 2 }, { "filterone_shelf", 3 },
        { "filterone_cutoff", 4 }, { "filterone_resonance", 5 }, { "filterone_gain", 6 }, { "filterone_drive", 7 } } },
    { createUnit<QLPitchShifter>, "pitch",
      { { "pitch_on", 0 }, { "pitch_pitch", 1 }, { "pitch_window", 2 }, { "pitch_overlap", 3 }, { "pitch_wet", 5 },
        { "pitch_dry", 6 } } },
    { createUnit<QLStereoRingMod>, "ringmod", { { "ringmod_on", 0 }, { "ringmod_depth", 1 }, { "ringmod_freq", 2 } } },
    { createUnit<QLAmplitude>, nullptr,
      { { "amplitude_on", 0 }, { "amplitude_rate", 1 }, { "amplitude_shape", 2 }, { "amplitude_depth", 3 },
        { "amplitude_smooth", 4 } } },
    { createUnit<QLFlanger>, "altflanger",
      { { "altflanger_on", 0 }, { "altflanger_delay", 1 }, { "altflanger_depth", 2 }, { "altflanger_fb", 3 },
        { "altflanger_speed", 4 }, { "altflanger_mix", 5 }, { "altflanger_offset", 6 }, { "altflanger_lfo", 7 } } },
    { createUnit<QLCFlanger>, "flanger",
      { { "flanger_on", 0 }, { "flanger_delay", 1 }, { "flanger_depth", 2 }, { "flanger_rate", 3 }, { "flanger_fb", 4 },
        { "flanger_stereo", 5 }, { "flanger_reset", 6 }, { "flanger_amount", 7 }, { "flanger_dryamount", 8 },
        { "flanger_levelin", 9 }, { "flanger_levelout", 10 }, { "flanger_lfo", 11 } } },
    { createUnit<QLVibrato>, "vibrato", { { "vibrato_on", 0 }, { "vibrato_freq", 1 }, { "vibrato_depth", 2 } } },
    { createUnit<QLPhaser>, "phaser",
      { { "phaser_on", 0 }, { "phaser_rate", 1 }, { "phaser_min", 2 }, { "phaser_max", 3 }, { "phaser_feedback", 4 },
        { "phaser_wet", 5 } } },
    { createUnit<QLCBassEnhancer>, "be",
      { { "be_on", 0 }, { "be_freq", 1 }, { "be_floor", 2 }, { "be_flooractive", 3 }, { "be_listen", 4 },
        { "be_blend", 5 }, { "be_drive", 6 }, { "be_amount", 7 }, { "be_out", 8 } } },
    { createUnit<QLSaturator>, "saturator", { { "saturator_on", 0 }, { "saturator_amount", 1 } } },
    { createUnit<QLCComp>, "stcomp",
      { { "stcomp_on", 0 }, { "stcomp_attack", 1 }, { "stcomp_release", 2 }, { "stcomp_threshold", 3 },
        { "stcomp_ratio", 4 }, { "stcomp_knee", 5 }, { "stcomp_makeup", 6 }, { "stcomp_detection", 7 },
        { "stcomp_link", 8 } } },
    { createUnit<QLPingPong>, "pp", { { "pp_on", 0 }, { "pp_freq", 1 }, { "pp_width", 2 } } },
    { createUnit<QLDegrade>, "crusher",
      { { "crusher_on", 0 }, { "crusher_bits", 1 }, { "crusher_morph", 3 }, { "crusher_mode", 4 }, { "crusher_dc", 5 },
        { "crusher_aa", 6 }, { "crusher_samples", 7 }, { "crusher_lfo", 8 }, { "crusher_lforate", 9 },
        { "crusher_lforange", 10 }, { "crusher_headroom", 17 }, { "crusher_quantize", 18 }, { "crusher_rate", 19 },
        { "crusher_filter", 20 }, { "crusher_output", 22 }, { "crusher_amount", 24 }, { "crusher_depth", 25 },
        { "crusher_postfilter", 27 } } },
    { createUnit<QLReverb>, "reverb",
      { { "reverb_on", 0 }, { "reverb_size", 1 }, { "reverb_damping", 2 }, { "reverb_wet", 3 }, { "reverb_dry", 4 },
        { "reverb_width", 5 }, { "reverb_freeze", 6 } } },
    { createUnit<QLLimiter>, "limiter",
      { { "limiter_on", 0 }, { "limiter_in", 1 }, { "limiter_out", 2 }, { "limiter_limit", 4 }, { "limiter_attack", 5 },
        { "limiter_release", 6 } } },
};

// Endings that are joined to each plug-in slot's name: "plugina" and "_macro1" make
// "plugina_macro1" with index 1.
const IdIndex qlPluginSlotIds[] = { { "_on", 0 }, { "_macro1", 1 }, { "_macro2", 2 }, { "_macro3", 3 },
                                    { "_macro4", 4 }, { "_visibility", 12 }, { "_smoothing", 15 } };
}

// The names serve as id prefixes, and as the "target" under which a slot's state is stored. A
// renamed slot would therefore no longer match states written under its old name.
const juce::StringArray& QLSamplerFX::getPluginEffectNames()
{
    // Built once, on the first call, and shared by all instances afterwards.
    static const juce::StringArray names { "plugina", "pluginb", "pluginc", "plugind" };
    return names;
}

// Walks the same tables in the same order as the constructor of QLSamplerFX. The two must stay in
// step, because a registration refers to its unit only by its place in the chain.
QLSamplerFX::Layout::Layout()
{
    // The units' places are those the constructor gives them: the sound parameters, the effects,
    // the plug-in slots, the recorder and the master fader.
    int unit = 0;
    // Registers one id in the four containers together, so that registrations, positions and ids
    // keep the same order.
    auto add = [this] (int place, const juce::String& id, int index)
    {
        // Held by reference because its address is kept in the registration; the row has to
        // outlive the layout. An unknown id comes back as a row with an empty id.
        const auto& row = findSamplerParameterInfo (id);
        jassert (! row.id.empty());   // every id of the chain has its row in the parameter table
        // An id without a row is registered all the same, with a null row; its values then pass to
        // and from the unit unconverted.
        registrations.push_back ({ place, index, row.id.empty() ? nullptr : &row, juce::Identifier (id) });
        // Positions count from 1, so that the 0 a lookup gives for an unknown id cannot be
        // mistaken for an entry: "layer_on" is stored as 1 and read from entries[0].
        positions.set (id, (int) registrations.size());
        // Lets an id be found again from its String hash code. If two ids had the same code, the
        // later one would replace the earlier.
        idsByHash[id.hashCode()] = id;
        ids.add (id);
    };

    // The sound parameters all belong to place 0. The loop counter is the parameter index, so the
    // null gaps are skipped without renumbering what follows.
    for (int i = 0; i < QLSoundParams::numSoundParameters; ++i)
        if (qlSoundParameterIds[i] != nullptr)
            add (unit, qlSoundParameterIds[i], i);
    for (const auto& spec : qlEffectUnits)
    {
        // Raised before the ids are added, so the first effect gets place 1 and the 21 effects
        // fill places 1 to 21.
        ++unit;
        for (const auto& p : spec.ids)
            add (unit, p.id, p.index);
    }
    for (const auto& slot : getPluginEffectNames())
    {
        ++unit;
        for (const auto& p : qlPluginSlotIds)
            add (unit, slot + p.id, p.index);
    }
    // The four plug-in slots have taken places 22 to 25, so the recorder is 26 and the master
    // fader 27, as in the constructor.
    add (++unit, "record_on", 0);
    ++unit;
    add (unit, "masterfade_on", 0);
    add (unit, "masterfade_vol", 1);
}

const QLSamplerFX::Layout& QLSamplerFX::getLayout()
{
    // A function-local static is initialised once even if several threads arrive together. The
    // constructor calls this, so the layout exists before any lookup on an instance.
    static const Layout layout;
    return layout;
}

const std::map<int32_t, juce::String>& QLSamplerFX::getIdsByHash() const noexcept  { return getLayout().idsByHash; }
int QLSamplerFX::getNumParameters() const noexcept  { return getLayout().ids.size(); }

QLSamplerFX::QLSamplerFX()
{
    // The units in the layout's places.
    auto* sound = new QLSoundParams();
    // The sound parameters must be added first: they are place 0 in the layout, and
    // applyPendingOrder inserts the listed units from position 1 on.
    chain.add (sound);
    sound->setName ("soundparams");
    soundParams = sound;
    for (const auto& spec : qlEffectUnits)
    {
        auto* unit = chain.add (spec.create());
        if (spec.name != nullptr)
            unit->setName (spec.name);
    }
    // One unit per slot name, in the order of the names, which is how the layout counts them.
    for (int i = 0; i < getPluginEffectNames().size(); ++i)
        chain.add (new QLSamplerPluginEffect());
    chain.add (new QLSamplerRecord());
    auto* fader = chain.add (new QLMasterFader());
    fader->setName ("masterfade");

    // Each unit starts at the table's defaults of its ids; the chain then switches the effects
    // off and the master fader on.
    const auto& layout = getLayout();
    // The entries are filled here and not changed again until destruction, so the pointers that
    // find and findIdentifier return stay valid for the object's life.
    entries.reserve (layout.registrations.size());
    for (const auto& r : layout.registrations)
    {
        // Indexing by place is right only here, while the chain still has its starting order. From
        // then on the entry's pointer is used, which a move within the chain does not affect.
        auto* unit = chain[r.unit];
        entries.push_back ({ unit, r.index, r.row, r.name });
        // The default goes straight to the unit because the table holds it in the parameter's own
        // range; this object's setParameter would treat it as normalised and convert it again.
        if (r.row != nullptr)
            unit->setParameter (r.index, r.row->defaultValue);
    }

    // Replaces the table's default with a plain 0. It is normalised first because setParameter
    // converts it back.
    setParameter ("layer_currentnote", samplerParameterToNormalised ("layer_currentnote", 0.0f));
    // Relies on the first id of each row being its "_on" parameter. The sound parameters, the
    // plug-in slots and the recorder keep the defaults set above.
    for (const auto& spec : qlEffectUnits)
        setParameter (spec.ids.begin()->id, 0.0f);
    setParameter ("masterfade_on", 1.0f);
}

QLSamplerFX::~QLSamplerFX()
{
    // Counts down so that the indices still to be visited stay valid as the chain shrinks.
    for (int i = chain.size(); --i >= 0;)
        chain.remove (i);
    // The entries point at units that have just left the chain, so they go with them.
    entries.clear();
    // `orders` frees every order, the pending one included.
    pendingOrder.store (nullptr);
}

// Turns the 1-based position into an entry, or returns null for an unregistered id. The entries
// were added in the order of the registrations, so position 5 is entries[4].
const QLSamplerFX::Entry* QLSamplerFX::find (const juce::String& id) const
{
    const int position = getLayout().positions[id];
    return position > 0 ? &entries[(size_t) position - 1] : nullptr;
}

bool QLSamplerFX::containsParameter (const juce::String& id) const
{
    return find (id) != nullptr;
}

// Takes a normalised value and gives the unit the value in the parameter's own range, or the value
// as it is if the id has no row. An unknown id changes nothing.
void QLSamplerFX::setParameter (const juce::String& id, float normalised)
{
    const auto* e = find (id);
    if (e == nullptr)
    {
        jassertfalse;   // a parameter id no unit of the chain holds
        return;
    }
    e->unit->setParameter (e->index, e->row != nullptr ? samplerParameterFromNormalised (*e->row, normalised) : normalised);
}

// The unit's value in its own range, without conversion. Unlike getParameterNormalised, an unknown
// id gives 0 without an assertion.
float QLSamplerFX::getParameterValue (const juce::String& id) const
{
    const auto* e = find (id);
    return e != nullptr ? e->unit->getParameter (e->index) : 0.0f;
}

float QLSamplerFX::getParameterNormalised (const juce::String& id) const
{
    const auto* e = find (id);
    if (e == nullptr)
    {
        jassertfalse;
        return 0.0f;
    }
    const float v = e->unit->getParameter (e->index);
    // The inverse of the conversion in setParameter, using the same row.
    return e->row != nullptr ? samplerParameterToNormalised (*e->row, v) : v;
}

// Lends out the Identifier made with the layout, so a caller need not build one from text, which
// would mean a search of JUCE's shared string pool. The object keeps ownership.
const juce::Identifier* QLSamplerFX::findIdentifier (const juce::String& id) const
{
    const auto* e = find (id);
    return e != nullptr ? &e->name : nullptr;
}

// The name is the prefix of the unit's ids, not the text given to setName: "filterone" is found
// through "filterone_on" although that unit is given no name, while "soundparams" finds nothing.
QLSamplerProcessor* QLSamplerFX::getProcessorByName (const juce::String& name) const
{
    const auto* e = find (name + "_on");
    return e != nullptr ? e->unit : nullptr;
}

// An unknown unit and an index outside 0 to getNumMeterOutputs() - 1 are treated alike: an
// assertion, then 0.
float QLSamplerFX::getMeterOutput (const juce::String& name, int index) const
{
    const auto* unit = getProcessorByName (name);
    if (unit == nullptr || ! juce::isPositiveAndBelow (index, unit->getNumMeterOutputs()))
    {
        jassertfalse;
        return 0.0f;
    }
    return unit->getMeterOutput (index);
}

void QLSamplerFX::createParamsTree (juce::ValueTree& tree) const
{
    // Points the caller's handle at a new tree; a tree it referred to before is left as it was.
    tree = juce::ValueTree ("params");
    // Writes every registered id in layout order, whatever the chain's present order, with
    // normalised values. The effect order itself is not part of this tree.
    for (const auto& id : getLayout().ids)
        tree.setProperty (id, (double) getParameterNormalised (id), nullptr);
}

QLSamplerPluginEffect* QLSamplerFX::getPluginEffect (const juce::String& name) const
{
    // The cast gives null both for an unknown name and for a unit of another kind, such as "eq",
    // so callers need only the one check.
    return dynamic_cast<QLSamplerPluginEffect*> (getProcessorByName (name));
}

void QLSamplerFX::createPluginParamsTree (juce::ValueTree& tree) const
{
    tree = juce::ValueTree ("pluginParams");
    for (const auto& slot : getPluginEffectNames())
    {
        if (auto* plugin = getPluginEffect (slot))
        {
            auto state = plugin->getState();
            // A slot without a valid state adds no child, so the tree may hold fewer children than
            // there are slots.
            if (! state.isValid())
                continue;
            // Ties the state to its slot; restorePluginParams matches by this property and not by
            // the child's place.
            state.setProperty ("target", slot, nullptr);
            tree.appendChild (state, nullptr);
        }
    }
}

void QLSamplerFX::restorePluginParams (const juce::ValueTree& tree)
{
    // An invalid tree leaves all slots as they are, as does a valid tree for any slot that no
    // child names.
    if (! tree.isValid())
        return;

    for (const auto& child : tree)
    {
        const auto target = child["target"].toString();
        jassert (target.isNotEmpty());
        if (auto* plugin = getPluginEffect (target))
            plugin->restoreState (child);
    }
}

// True while setEffectOrder has never been called and no slot has a plug-in loaded. Changed
// parameter values do not count, but a call with an empty order does.
bool QLSamplerFX::isAsNew() const
{
    if (nextSequence != 0)
        return false;
    for (const auto& slot : getPluginEffectNames())
        if (auto* plugin = getPluginEffect (slot); plugin != nullptr && plugin->isPluginLoaded())
            return false;
    return true;
}

//==============================================================================
void QLSamplerFX::setEffectOrder (const juce::ValueTree& order)
{
    // The ids are resolved and the memory allocated here, so the audio side only follows ready
    // pointers. The sequence starts at 1, which leaves 0 to mean that no order was ever set.
    // Neither the counter nor `orders` is locked, so calls to this method must not overlap.
    auto resolved = std::make_unique<PendingOrder>();
    resolved->sequence = ++nextSequence;
    for (const auto& child : order)
    {
        // An item may name any id of a unit, since only the unit is taken from the entry.
        const auto* e = find (child["name"].toString());
        if (e == nullptr)
        {
            jassertfalse;   // an order item that names no registered id is skipped
            continue;
        }
        resolved->units.push_back (e->unit);
    }

    // The raw pointer is taken before the move, which empties `resolved`. The order is stored in
    // `orders` before it is published, so it has an owner by the time the audio thread can see it;
    // growth of the vector moves the owners, not the orders.
    auto* published = resolved.get();
    orders.push_back (std::move (resolved));

    // An order the audio thread never took is freed at once; the others once it is done.
    if (auto* replaced = pendingOrder.exchange (published))
    {
        // Both sides take the pointer by exchange, so only one of them can receive a given order.
        // What comes back here was never seen by the audio thread and can be erased, whatever its
        // sequence.
        const auto found = std::find_if (orders.begin(), orders.end(), [replaced] (const auto& o) { return o.get() == replaced; });
        if (found != orders.end())
            orders.erase (found);
    }
    freeRetiredOrders();
}

// Frees the orders the audio thread has finished with. This runs only from setEffectOrder, so the
// last applied order stays in memory until the next call.
void QLSamplerFX::freeRetiredOrders()
{
    // An order that finishes after this read is simply kept until a later call.
    const auto applied = appliedSequence.load();
    const auto* waiting = pendingOrder.load();
    // With order 1 applied, order 2 taken but still in use and order 3 pending, applied is 1:
    // order 1 is freed, and 2 and 3 stay because their sequences are higher.
    orders.erase (std::remove_if (orders.begin(), orders.end(),
                                  [applied, waiting] (const auto& o) { return o.get() != waiting && o->sequence <= applied; }),
                  orders.end());
}

void QLSamplerFX::applyPendingOrder()
{
    // Taking the pointer out means that an order is applied once and that setEffectOrder can no
    // longer replace and erase it while it is in use.
    auto* order = pendingOrder.exchange (nullptr);
    if (order == nullptr)
        return;

    // From the last listed unit to the first, each moves to position 1: the listed units end up
    // behind the sound parameters in the listed order, the others keep their relative order.
    for (auto it = order->units.rbegin(); it != order->units.rend(); ++it)
    {
        // With the chain S A B C D and the order C, A: A is already at 1 and stays, then C moves
        // from 3 to 1, giving S C A B D. A unit listed twice ends up at its first listing, as that
        // one is handled last.
        const int position = chain.indexOf (*it);
        if (position > 1)
            chain.move (position, 1);
        else if (position == 0)
            chain.move (0, 1);
    }

    // Must come after the last use of the order: from this store on, the message thread may free
    // it.
    appliedSequence.store (order->sequence);
}

// Units that are switched off are prepared too, as the chain does not look at their "_on"
// parameters.
void QLSamplerFX::prepareToPlay (double sampleRate, int blockSize)
{
    for (auto* unit : chain)
        unit->prepareToPlay (sampleRate, blockSize);
}

void QLSamplerFX::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext)
{
    // Done before the first unit runs, so a whole block passes through one order. Orders set while
    // no block runs wait here, and only the newest of them is applied.
    applyPendingOrder();

    const QLScopedDenormalFlush flushDenormals;
    for (auto* unit : chain)
    {
        if (unit == nullptr)
        {
            jassertfalse;
            continue;
        }
        // The units work one after another on the same buffer, each receiving what the one before
        // it left. Every unit is called, on or off, so acting on its "_on" parameter is its own
        // task.
        unit->process (buffer, midi, playContext);
    }
}

void QLSamplerFX::reset()
{
    for (auto* unit : chain)
        unit->reset();
}

//==============================================================================
void QLSamplerFX::unloadPlugin (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* plugin = getPluginEffect (name);
    jassert (plugin != nullptr);   // not a plug-in slot
    if (plugin != nullptr)
        plugin->unloadPlugin();
}

juce::String QLSamplerFX::loadPlugin (const juce::String& name, const juce::String& pluginFile, const juce::String& uniqueId,
                                      juce::Component* editorParent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = getPluginEffect (name))
        return plugin->loadPlugin (pluginFile, uniqueId, editorParent);
    jassertfalse;   // not a plug-in slot
    // Returned only when the name is not a plug-in slot; otherwise the text comes from the unit's
    // own loadPlugin.
    return "no plugin";
}

// A name that is not a plug-in slot is ignored without an assertion, unlike in loadPlugin and
// unloadPlugin.
void QLSamplerFX::attachPluginEditor (const juce::String& name, juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = getPluginEffect (name))
        plugin->attachEditor (parent);
}

void QLSamplerFX::showPluginEditorIfVisible (const juce::String& name, juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = getPluginEffect (name))
        plugin->attachEditorIfVisible (parent);
}

// Covers only slots that have a plug-in loaded and are switched on, in the chain's present order.
void QLSamplerFX::attachActivePluginEditors (juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (auto* unit : chain)
        if (auto* plugin = dynamic_cast<QLSamplerPluginEffect*> (unit); plugin != nullptr && plugin->isPluginLoaded() && plugin->isOn())
            plugin->attachEditor (parent);
}

void QLSamplerFX::closePluginEditor (const juce::String& name, bool forgetVisibility)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = getPluginEffect (name))
        plugin->closeEditor (forgetVisibility);
}

void QLSamplerFX::movePluginEditorBy (const juce::String& name, juce::Point<int> offset)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = getPluginEffect (name))
        plugin->moveEditorBy (offset.x, offset.y);
}

std::pair<bool, juce::String> QLSamplerFX::learnPluginMacro (const juce::String& parameterId)
{
    // The slot is the part before the first underscore: "plugina_macro2" gives "plugina", while
    // the unit receives the whole id. An id of another unit ends in the false pair below.
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = getPluginEffect (parameterId.upToFirstOccurrenceOf ("_", false, false)))
        return plugin->learnMacro (parameterId);
    return { false, {} };
}

juce::String QLSamplerFX::getPluginMacroName (const juce::String& parameterId) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = getPluginEffect (parameterId.upToFirstOccurrenceOf ("_", false, false)))
        return plugin->getMacroName (parameterId);
    return {};
}

void QLSamplerFX::tilePluginEditors (juce::Component* near)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Array<QLSamplerPluginEffect*> open;
    for (auto* unit : chain)
        if (auto* plugin = dynamic_cast<QLSamplerPluginEffect*> (unit); plugin != nullptr && plugin->isEditorShowing())
            open.add (plugin);
    if (open.isEmpty() || near == nullptr)
        return;

    // Packed by stb_rect_pack inside the user area of the display that holds near's centre;
    // each rectangle is its window plus 22 pixels of title above it.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (near->getScreenBounds().getCentre());
    if (display == nullptr)
        return;
    const auto area = display->userArea;

    std::vector<QLPackedWindow> windows;
    for (int j = 0; j < open.size(); ++j)
    {
        const auto bounds = open[j]->getEditorBounds();
        // j is the index into `open` and travels as the window's id, so the result finds its
        // plug-in even though windows with empty bounds are left out.
        if (! bounds.isEmpty())
            windows.push_back ({ j, bounds.getWidth(), bounds.getHeight() + 22 });
    }
    if (windows.empty())
        return;

    // Positions come back relative to the area, so its origin is added below. An editor of 400 by
    // 300 is packed as 400 by 322; placed at 0, 0 in an area starting at 0, 25, it moves to 0, 47,
    // with its title in the 22 pixels above.
    packWindowRectangles (windows, area.getWidth(), area.getHeight());
    // A window that found no room is not marked as packed and stays where it is.
    for (const auto& w : windows)
        if (w.packed)
            open[w.id]->moveEditorTo (area.getX() + w.x, area.getY() + w.y + 22);
}
