/*
 * Offers the databases in two ways that meet in entryChosen: a popup menu opened by a mouse press,
 * and selectDatabase, which picks by number. Both turn the choice into the item's text and pass
 * that to the chooser. The name on display does not change with the choice; it stays until setText
 * is called.
 */
#include "widgets/components/QLHQDatabaseSelector.h"

namespace
{
    /** The texts of the menu's plain items, in menu order (sub-menus are walked in place). */
    void collectDatabaseEntries (const juce::PopupMenu& menu, juce::StringArray& entries)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Sub-menu headers are not counted, only their contents. A menu with A, a sub-menu
            // holding B and C, and then D gives A, B, C, D, so entry 3 is C.
            if (item.subMenu != nullptr)
                collectDatabaseEntries (*item.subMenu, entries);
            else if (item.itemID != 0 && ! item.isSeparator)
                entries.add (item.text);
        }
    }
}

void QLHQDatabaseSelector::setMenu (const juce::PopupMenu& newMenu)
{
    menu = newMenu;
}

void QLHQDatabaseSelector::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void QLHQDatabaseSelector::selectDatabase (int entry)
{
    juce::StringArray entries;
    collectDatabaseEntries (menu, entries);

    // Entries are numbered from 1 and the array from 0. With five entries, 5 picks the last and 6
    // is ignored.
    if (entry >= 1 && entry <= juce::jmin (9, entries.size()))
        entryChosen (entries[entry - 1]);
}

void QLHQDatabaseSelector::entryChosen (const juce::String& entryText)
{
    if (chooser != nullptr)
        chooser (entryText);
}

void QLHQDatabaseSelector::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId).withAlpha (isEnabled() ? 1.0f : 0.5f));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (text, getLocalBounds().reduced (4, 0), juce::Justification::centredLeft, 1);
}

void QLHQDatabaseSelector::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled() || menu.getNumItems() == 0)
        return;

    // The menu is asynchronous, so this component may be deleted while it is open; the safe
    // pointer then turns null.
    juce::Component::SafePointer<QLHQDatabaseSelector> safeThis (this);
    // The callback keeps its own copy, so the result is matched against the menu that was shown
    // even if setMenu replaces it meanwhile.
    auto shown = menu;
    shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                         [safeThis, shown] (int result)
                         {
                             // A result of 0 means the menu was dismissed without a choice.
                             if (safeThis == nullptr || result == 0)
                                 return;

                             // The second argument makes the iterator descend into sub-menus, so
                             // their items are found as well.
                             for (juce::PopupMenu::MenuItemIterator it (shown, true); it.next();)
                                 if (it.getItem().itemID == result)
                                     return safeThis->entryChosen (it.getItem().text);
                         });
}
