/*
 * Turns four static tables into the lists, labels and menus that the modulation page shares. The
 * tables hold texts, codes and target ids; construction runs buildSources, buildLabels and
 * buildMenus in that order, because the menus take their item texts from the labels. A choice
 * travels from a menu item's id through menuIdToTarget to a target id, and from there to its label
 * or menu name. The instance pointer and the holder count are shared by the acquire and release
 * calls behind each Holder, and one spin lock guards both.
 */
#include "sampler/pages/modulation/ModulationTargetTable.h"

#include "platform/text/QLJSONReader.h"

namespace
{
// Guards the pointer and the count together, so that no caller can see a new count with an old
// pointer. It does not cover reads of the table itself.
juce::SpinLock modulationTableLock;
ModulationTargetTable* modulationTableInstance = nullptr;
int modulationTableHolders = 0;

// The sampler's own sources first, then the MIDI controllers; each controller's code is the
// number its text begins with.
const char* const modulationSourceTexts[] = {
    "LFO 1", "LFO 2", "Envelope 1", "Envelope 2", "-",
    "Random Start", "Random Octave", "Random Semi", "Random Cents", "Random Gain", "Random Pan", "Random Delay",
    "Random Attack", "Random Direction", "Playback Chance", "-",
    "Random Gen 1", "Random Gen 2", "Random Gen 3", "-",
    "Emitter 1", "Emitter 2", "Emitter 3", "-",
    "Joystick X", "Joystick Y", "-",
    "Note Release", "Timeline A", "Timeline B", "-MIDI CC#", "Channel Pressure",
    "1 Modulation Wheel", "2 Breath controller", "7 Volume", "8 Balance", "10 Pan position", "11 Expression",
    "12 Effect Control 1", "13 Effect Control 2",
    "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31",
    "34 Breath controller", "35", "36 Foot Pedal", "39 Volume", "40 Balance", "41", "42 Pan position", "43 Expression",
    "44 Effect Control 1", "45 Effect Control 2",
    "46", "47", "48", "49", "50", "51", "52", "53", "54", "55", "56", "57", "58", "59", "60", "61", "62", "63",
    "71 Resonance (aka Timbre)", "72 Sound Release Time", "73 Sound Attack Time", "74 Frequency Cutoff (aka Brightness )",
    "75 Sound Control 6", "76 Sound Control 7", "77 Sound Control 8", "78 Sound Control 9", "79 Sound Control 10",
    "91 Reverb Level", "92 Tremolo Level", "93 Chorus Level", "94 Celeste Level or Detune", "95 Phaser Level",
    "102", "103", "104", "105", "106", "107", "108", "109", "110", "111", "112", "113", "114", "115", "116", "117",
    "118", "119", "120", "121", "122", "123", "124", "125"
};

// Parallel to the start of the texts: entry i is the code of text i, and 0 marks a separator or
// header. These 32 entries end at "Channel Pressure"; text 32, "1 Modulation Wheel", is the first
// whose code is parsed. Adding a source of the sampler's own means adding its text and its code at
// the same index, and raising numSources.
const int modulationOwnSourceCodes[] = { 130, 133, 131, 132, 0, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 0,
                                         134, 135, 136, 0, 160, 161, 162, 0, 163, 164, 0, 139, 150, 151, 0, 155 };

// The groups of the targets menu, in menu order ("Current Sound" gains layer_retrigger when read).
const char* const modulationTargetLayout = R"JSON([
{"Current Sound": ["layer_startoffset", "layer_stopoffset"]},
{"Stereo Field": ["field_on", "field_rotate", "field_width", "field_center", "field_leftright"]},
{"Stereo Panner": ["stpanner_on", "stpanner_volume", "stpanner_pan"]},
{"Phaser": ["phaser_on", "phaser_rate", "phaser_min", "phaser_max", "phaser_feedback", "phaser_wet"]},
{"Bass Enhancer": ["be_on", "be_freq", "be_drive", "be_amount", "be_out"]},
{"Saturator": ["saturator_on", "saturator_amount"]},
{"Compressor": ["stcomp_on", "stcomp_attack", "stcomp_release", "stcomp_threshold", "stcomp_ratio", "stcomp_knee", "stcomp_makeup"]},
{"EQ": ["eq_on", "eq_levelin", "eq_low", "eq_freqlow", "eq_mid", "eq_freqhigh", "eq_high", "eq_output"]},
{"Low High Pass": ["lhp_on", "lhp_freqhigh", "lhp_freqlow"]},
{"Vibrato": ["vibrato_on", "vibrato_freq", "vibrato_depth"]},
{"Chopper": ["amplitude_on", "amplitude_rate", "amplitude_depth", "amplitude_shape"]},
{"Flanger": ["altflanger_on", "altflanger_delay", "altflanger_depth", "altflanger_speed", "altflanger_fb", "altflanger_mix"]},
{"Ring Modulator": ["ringmod_on", "ringmod_freq", "ringmod_depth"]},
{"Pitch Shift": ["pitch_on", "pitch_pitch", "pitch_dry", "pitch_wet"]},
{"Downgrader": ["crusher_on", "crusher_amount", "crusher_depth", "crusher_postfilter"]},
{"Shuffler": ["pp_on", "pp_freq", "pp_width"]},
{"Limiter": ["limiter_on", "limiter_in", "limiter_out", "limiter_limit", "limiter_attack", "limiter_release"]},
{"Reverb": ["reverb_on", "reverb_size", "reverb_damping", "reverb_wet", "reverb_dry"]},
{"PlugIn A": ["plugina_on", "plugina_macro1", "plugina_macro2", "plugina_macro3"]},
{"PlugIn B": ["pluginb_on", "pluginb_macro1", "pluginb_macro2", "pluginb_macro3"]},
{"PlugIn C": ["pluginc_on", "pluginc_macro1", "pluginc_macro2", "pluginc_macro3"]},
{"PlugIn D": ["plugind_on", "plugind_macro1", "plugind_macro2", "plugind_macro3"]},
{"-": ""},
{"Joystick": ["layer_joyx", "layer_joyy"]}
])JSON";

// Every target's short label: the layer's own targets, then the effects group by group.
const char* const modulationTargetLabels[][2] = {
    { "layer_retrigger", "Retrigger" }, { "layer_startoffset", "Start Point" }, { "layer_stopoffset", "End Point" },
    { "layer_joyx", "Joystick X" }, { "layer_joyy", "Joystick Y" }, { "layer_spantheta", "Surround Angle" },
    { "layer_spanradius", "Surround Radius" }, { "layer_spanx", "Surround X" }, { "layer_spany", "Surround Y" },
    { "layer_tstretch", "Compress / Stretch" }, { "layer_tshift", "TC Pitch Shift" }, { "layer_timeon", "TC Power" },
    { "field_on", "Stereo Field Power" }, { "field_rotate", "Rotate" }, { "field_width", "Width" },
    { "field_center", "Center" }, { "field_leftright", "Left/Right Balance" },
    { "stpanner_on", "Panner Power" }, { "stpanner_volume", "Volume" }, { "stpanner_pan", "Pan" },
    { "masterfade_vol", "Master Vol" },
    { "phaser_on", "Phaser Power" }, { "phaser_rate", "Rate" }, { "phaser_min", "Min Freq" }, { "phaser_max", "Max Freq" },
    { "phaser_feedback", "Feedback" }, { "phaser_wet", "Wet" },
    { "be_on", "BE Power" }, { "be_freq", "Frequency" }, { "be_drive", "Drive" }, { "be_amount", "Amount" }, { "be_out", "Out Level" },
    { "saturator_on", "Saturation Power" }, { "saturator_amount", "Amount" },
    { "stcomp_on", "Comp Power" }, { "stcomp_attack", "Attack" }, { "stcomp_release", "Release" },
    { "stcomp_threshold", "Threshold" }, { "stcomp_ratio", "Ratio" }, { "stcomp_knee", "Knee" }, { "stcomp_makeup", "Makeup" },
    { "amplitude_on", "Chopper Power" }, { "amplitude_rate", "Rate" }, { "amplitude_depth", "Depth" }, { "amplitude_shape", "Shape" },
    { "vibrato_on", "Vibrato Power" }, { "vibrato_freq", "Freq" }, { "vibrato_depth", "Depth" },
    { "ringmod_on", "RingMod Power" }, { "ringmod_freq", "Freq" }, { "ringmod_depth", "Depth" },
    { "crusher_on", "Downgrade Power" }, { "crusher_amount", "Amount" }, { "crusher_depth", "Depth" }, { "crusher_postfilter", "Filter" },
    { "eq_on", "EQ Power" }, { "eq_levelin", "Level In" }, { "eq_low", "Low Shelf Gain" }, { "eq_freqlow", "Low Shelf Freq" },
    { "eq_mid", "Mid Gain" }, { "eq_freqhigh", "High Shelf Freq" }, { "eq_high", "High Shelf Gain" }, { "eq_output", "Level Out" },
    { "lhp_on", "LHP Power" }, { "lhp_freqhigh", "High Pass Freq" }, { "lhp_freqlow", "Low Pass Freq" },
    { "pitch_on", "Shifter Power" }, { "pitch_pitch", "Amount" }, { "pitch_dry", "Dry" }, { "pitch_wet", "Wet" },
    { "reverb_on", "Verb Power" }, { "reverb_size", "Size" }, { "reverb_damping", "Damping" }, { "reverb_wet", "Wet" },
    { "reverb_dry", "Dry" },
    { "pp_on", "Shuffler Power" }, { "pp_freq", "Freq" }, { "pp_width", "Width" },
    { "altflanger_on", "Flanger Power" }, { "altflanger_delay", "Delay" }, { "altflanger_depth", "Depth" },
    { "altflanger_speed", "Rate" }, { "altflanger_fb", "Feedback" }, { "altflanger_mix", "Mix" },
    { "limiter_on", "Limter Power" }, { "limiter_in", "Level In" }, { "limiter_out", "Level Out" },
    { "limiter_limit", "Threshold" }, { "limiter_attack", "Attack" }, { "limiter_release", "Release" }
};
}

//==============================================================================
ModulationTargetTable::Holder::Holder() : table (ModulationTargetTable::acquire()) {}
// Copying takes a hold of its own and ignores the argument, so that each Holder destroyed gives
// back exactly one.
ModulationTargetTable::Holder::Holder (const Holder&) : table (ModulationTargetTable::acquire()) {}
ModulationTargetTable::Holder::~Holder()  { ModulationTargetTable::release(); }

ModulationTargetTable* ModulationTargetTable::acquire()
{
    // The table is built with the lock held, so a second caller waits and then gets the finished
    // one. SpinLock is not re-entrant: nothing that the constructor calls may make a Holder.
    const juce::SpinLock::ScopedLockType lock (modulationTableLock);
    if (modulationTableInstance == nullptr)
        modulationTableInstance = new ModulationTargetTable();
    ++modulationTableHolders;
    return modulationTableInstance;
}

void ModulationTargetTable::release()
{
    const juce::SpinLock::ScopedLockType lock (modulationTableLock);
    jassert (modulationTableHolders > 0);
    // The hold that brings the count from 1 to 0 deletes the table; pointers got from a Holder are
    // invalid from then on. The pointer is cleared so that the next acquire builds anew.
    if (--modulationTableHolders == 0)
    {
        delete modulationTableInstance;
        modulationTableInstance = nullptr;
    }
}

// Hands out the pointer without counting a hold, so it stays valid only as long as some Holder
// lives elsewhere.
ModulationTargetTable* ModulationTargetTable::getInstanceIfBuilt()
{
    const juce::SpinLock::ScopedLockType lock (modulationTableLock);
    return modulationTableInstance;
}

//==============================================================================
ModulationTargetTable::ModulationTargetTable()
{
    buildSources();
    buildLabels();
    buildMenus();
}

ModulationTargetTable::~ModulationTargetTable() = default;

void ModulationTargetTable::buildSources()
{
    for (auto* text : modulationSourceTexts)
        sourceNames.add (text);
    jassert (sourceNames.size() == numSources);

    juce::Array<juce::var> codes;
    // The first 32 codes come from the own-source list, the rest from the leading digits of the
    // text: index 2 ("Envelope 1") gives 131, while "74 Frequency Cutoff (aka Brightness )" gives
    // 74. A new controller text must therefore begin with its number, or its code becomes 0.
    for (int i = 0; i < sourceNames.size(); ++i)
        codes.add (i < (int) juce::numElementsInArray (modulationOwnSourceCodes) ? modulationOwnSourceCodes[i]
                                                                                  : sourceNames[i].getIntValue());
    sourceCodes = codes;
}

void ModulationTargetTable::buildLabels()
{
    for (auto& pair : modulationTargetLabels)
        shortLabels[pair[0]] = TRANS (pair[1]);

    // Slots a to g get labels made by rule, though the layout above lists only a to d. For 'a' the
    // ids are plugina_on, labelled "PluginA Power", and plugina_macro1 to plugina_macro3. The
    // ending "Power" matters: buildMenus picks the switches by it.
    for (char plugin = 'a'; plugin <= 'g'; ++plugin)
    {
        const juce::String prefix = juce::String ("plugin") + juce::String::charToString ((juce::juce_wchar) plugin);
        shortLabels[prefix + "_on"] = TRANS ("Plugin" + juce::String::charToString ((juce::juce_wchar) (plugin - 'a' + 'A')) + " Power");
        for (int n = 1; n <= 3; ++n)
            shortLabels[prefix + "_macro" + juce::String (n)] = TRANS ("Macro " + juce::String (n));
    }
}

void ModulationTargetTable::buildMenus()
{
    const auto layout = QLJSONReader::read (modulationTargetLayout);
    // The table then keeps its sources and labels but has empty menus and no menu names.
    if (! layout.isArray())
    {
        jassertfalse; // the built-in target layout does not read
        return;
    }

    // The empty id stands for a routing without a target; these entries keep its lookups from
    // counting as unknown.
    shortLabels[""] = "NONE";
    menuNames[""] = "NONE";
    // Counts on through all the groups and is raised before use: "Current Sound" takes 1 to 3,
    // field_on is 4. Separators take no number. Inserting a target shifts the ids after it, so
    // these ids suit a menu's answer, not storage.
    int itemId = 0;

    for (const auto& element : *layout.getArray())
    {
        auto* object = element.getDynamicObject();
        const auto& properties = object != nullptr ? object->getProperties() : juce::NamedValueSet();
        const juce::String groupName = properties.size() > 0 ? properties.getName (0).toString() : juce::String();
        jassert (groupName.isNotEmpty());
        if (groupName == "-")
        {
            targetsMenu.addSeparator();
            continue;
        }

        juce::StringArray targets;
        if (const auto* ids = properties.getValueAt (0).getArray())
            for (const auto& id : *ids)
                targets.add (id.toString());
        if (groupName == "Current Sound")
            targets.add ("layer_retrigger");

        juce::PopupMenu group, powerGroup;
        for (const auto& target : targets)
        {
            menuNames[target] = groupName;
            ++itemId;
            // buildLabels must have run, else each lookup here would take the unknown-label branch
            // and file an empty text.
            const auto label = getShortLabel (target);
            group.addItem (itemId, label);
            if (label.endsWith ("Power"))
                powerGroup.addItem (itemId, label);
            menuIdToTarget[itemId] = target;
        }
        // Groups without a switch, "Current Sound" and "Joystick", add no submenu here.
        if (powerGroup.getNumItems() > 0)
            powerTargetsMenu.addSubMenu (groupName, powerGroup);
        targetsMenu.addSubMenu (groupName, group);
    }

    targetsMenu.addSeparator();
    // The jump keeps the id ranges apart whatever the number of grouped targets:
    // QLModulationTreeViewComponent::destinationChosen takes ids below 1000 as grouped targets. As
    // the loop raises itemId first, the entries get 1001 to 1004.
    jassert (itemId <= 999);
    itemId = 1000;
    const char* const afterGroups[][3] = { { "layer_loopstart", "Loop Start", "LP START" },
                                           { "layer_loopstop", "Loop Stop", "LP STOP" },
                                           { "layer_pitchmod", "Pitch Mod", "Pitch" },
                                           { "masterfade_vol", "Master Volume", "Master Vol" } };
    for (auto& entry : afterGroups)
    {
        const juce::String menuName = TRANS (entry[1]);
        menuNames[entry[0]] = menuName;
        // Replaces the label that masterfade_vol got from the label list. The short text goes on
        // the picker, the longer one in the menu.
        shortLabels[entry[0]] = entry[2];
        ++itemId;
        targetsMenu.addItem (itemId, menuName);
        menuIdToTarget[itemId] = entry[0];
    }

    targetsMenu.addSeparator();
    jassert (itemId <= 1499);
    // Control n must have id 1500 + n, since destinationChosen compares the ids with the number in
    // layer_rackctl_n: control 3 is 1503.
    itemId = 1500;
    juce::PopupMenu rack;
    for (int n = 1; n <= 5; ++n)
    {
        const juce::String target = "layer_rackctl_" + juce::String (n);
        const juce::String menuName = TRANS ("Control " + juce::String (n));
        menuNames[target] = menuName;
        shortLabels[target] = "Rack " + juce::String (n);
        ++itemId;
        rack.addItem (itemId, menuName);
        menuIdToTarget[itemId] = target;
    }
    // sourceChanged finds this item by the exact text "DSP Rack", so the two strings must change
    // together, and this one is not translated.
    targetsMenu.addSubMenu ("DSP Rack", rack);
}

//==============================================================================
juce::String ModulationTargetTable::getShortLabel (const juce::String& targetId)
{
    const auto found = shortLabels.find (targetId);
    if (found != shortLabels.end())
        return found->second;
    // Filing the empty entry means that the assertion fires once per unknown id, not at each later
    // lookup. It is also why the method changes the map and cannot be const.
    jassertfalse; // a target without a label
    shortLabels[targetId] = {};
    return {};
}

// Not every id with a label has a menu name: layer_tstretch is labelled but stands in no menu, so
// it ends in the unknown branch below.
juce::String ModulationTargetTable::getMenuName (const juce::String& targetId)
{
    const auto found = menuNames.find (targetId);
    if (found != menuNames.end())
        return found->second;
    jassertfalse; // a target without a menu name
    menuNames[targetId] = {};
    return {};
}
