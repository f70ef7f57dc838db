/*
 * Flattens a juce::PopupMenu into plain entries, so tests can compare its contents without showing
 * it, and supplies the modifier keys for made-up mouse events.
 */
#pragma once

#include "../../SamplerWidgetTestSupport.h"

namespace qlsamplertest
{
/** One item of a popup menu as a test reads it. */
struct MenuEntry
{
    int id = 0;
    juce::String text;
    bool ticked = false, separator = false, header = false;
};

/* Top level only: the iterator does not enter submenus. Separators and headers are kept as
   entries, so they count towards the size. */
inline std::vector<MenuEntry> menuEntries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isTicked, item.isSeparator, item.isSectionHeader });
    }
    return entries;
}

/* The first ticked item's id, or 0, which JUCE reserves for "no item". */
inline int tickedId (const juce::PopupMenu& menu)
{
    for (const auto& e : menuEntries (menu))
        if (e.ticked)
            return e.id;
    return 0;
}

inline juce::ModifierKeys rightButton()  { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
inline juce::ModifierKeys leftButton()   { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
}
