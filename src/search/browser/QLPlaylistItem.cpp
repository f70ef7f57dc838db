#include "search/browser/QLPlaylistItem.h"

#include "search/browser/QLPlaylistItemComponent.h"

QLPlaylistItem::QLPlaylistItem (const juce::ValueTree& boundNode, juce::UndoManager* undo)
    : QLGenericTreeItem<QLPlaylistItem> (boundNode, undo)
{
    setLinesDrawnForSubItems (false);
}

std::unique_ptr<juce::Component> QLPlaylistItem::createItemComponent()
{
    if (! isPlaylist())
        return nullptr;
    return std::make_unique<QLPlaylistItemComponent> (*this, getNode());
}
