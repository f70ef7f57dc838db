#include "search/browser/QLPlaylistItemComponent.h"

#include "search/browser/QLPlaylistComponent.h"
#include "search/browser/QLPlaylistItem.h"

QLPlaylistItemComponent::QLPlaylistItemComponent (QLPlaylistItem& owner, const juce::ValueTree& playlist)
    : item (owner), node (playlist)
{
}

bool QLPlaylistItemComponent::isPlaylistDrag (const juce::var& description)
{
    if (description.isString())
        return description.toString() == "ListboxDrag";
    if (const auto* array = description.getArray())
        return ! array->isEmpty() && array->getFirst().isString() && array->getFirst().toString() == "KVDRAG";
    return false;
}

juce::PopupMenu QLPlaylistItemComponent::createMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (node.getProperty ("name").toString());
    menu.addItem (deletePlaylistItem, "DELETE PLAYLIST");
    menu.addItem (renamePlaylistItem, "RENAME PLAYLIST");
    return menu;
}

void QLPlaylistItemComponent::paint (juce::Graphics& g)
{
    g.setFont (15.0f);
    if (dragOver)
    {
        g.setColour (juce::Colour (0xff486775));
        g.fillRect (getLocalBounds().reduced (3, 0));
    }
    g.setColour (juce::Colours::white);
    g.drawText (node.getProperty ("name").toString(), 8, 0, getWidth() - 16, getHeight(),
                juce::Justification::centredLeft, true);
}

void QLPlaylistItemComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        juce::Component::SafePointer<QLPlaylistItemComponent> safe (this);
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
        {
            if (safe != nullptr)
                QLPlaylistComponent::handlePlaylistMenu (*safe, result);
        });
        return;
    }

    // The tree view would select the row from its own mouse-down; the row takes that click.
    item.setSelected (true, ! event.mods.isCommandDown() && ! event.mods.isShiftDown());
    if (auto* panel = findParentComponentOfClass<QLPlaylistComponent>())
        if (panel->playlistSelected != nullptr)
            panel->playlistSelected (node);
}

bool QLPlaylistItemComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return isPlaylistDrag (details.description);
}

void QLPlaylistItemComponent::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void QLPlaylistItemComponent::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void QLPlaylistItemComponent::itemDropped (const SourceDetails&)
{
    dragOver = false;
    repaint();
    if (auto* panel = findParentComponentOfClass<QLPlaylistComponent>())
        if (panel->playlistDropped != nullptr)
            panel->playlistDropped (node);
}
