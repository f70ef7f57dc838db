#pragma once

#include "QLJuce.h"

#include <map>

/**
    What the modulation page offers: the 124 modulation sources a routing can read (texts and
    source codes: 1 .. 125 MIDI controllers, 155 channel pressure, 130 .. 164 the sampler's own
    sources, 0 a separator or section header), and the targets a routing can drive, in named
    groups, with a short label and a menu name each and two ready popup menus (every target, and
    the effects' power switches only). Menu item ids: grouped targets from 1 (below 1000), the
    targets after the groups from 1001, the rack controls from 1501.

    One instance for the process, shared by its holders: the first Holder builds it, the last
    one to go destroys it (under one spin lock). Read-only after construction, except that a
    label or menu-name lookup of an unknown id files an empty entry for it. Message thread use.
*/
class ModulationTargetTable
{
public:
    /** A counted hold on the shared table. */
    class Holder
    {
    public:
        Holder();
        ~Holder();
        Holder (const Holder&);
        Holder& operator= (const Holder&) = delete;

        ModulationTargetTable* operator->() const noexcept  { return table; }
        ModulationTargetTable& operator*() const noexcept   { return *table; }
        ModulationTargetTable* get() const noexcept         { return table; }

    private:
        ModulationTargetTable* table;
    };

    /** The instance while some holder exists, else null (it is never built here). */
    static ModulationTargetTable* getInstanceIfBuilt();

    /** The short label of a target id ("" is "NONE"); an id without one is logged and gives "". */
    juce::String getShortLabel (const juce::String& targetId);
    /** The menu group of a target id, or the item text of the targets listed after the groups;
        an id without one is logged and gives "". */
    juce::String getMenuName (const juce::String& targetId);

    juce::var sourceCodes;
    juce::StringArray sourceNames;
    juce::PopupMenu targetsMenu;
    juce::PopupMenu powerTargetsMenu;
    std::map<int, juce::String> menuIdToTarget;
    std::map<juce::String, juce::String> shortLabels;
    std::map<juce::String, juce::String> menuNames;

    static constexpr int numSources = 124;

private:
    ModulationTargetTable();
    ~ModulationTargetTable();

    static ModulationTargetTable* acquire();
    static void release();

    void buildSources();
    void buildLabels();
    void buildMenus();

    JUCE_DECLARE_NON_COPYABLE (ModulationTargetTable)
};
