/*
 * Builds the main toolbar's buttons from one table that ties each item id to a caption and a
 * command number. The id lists, the button creation and the command lookup all walk this table, so
 * an item added there reaches all of them. Clicking a button goes to the command manager, not back
 * to the factory.
 */
#include "widgets/components/MainToolbarFactory.h"

namespace
{
    struct ToolbarItemDescription
    {
        int itemId;
        const char* caption;
        int commandId;
    };

    // The row order is also the default order of the items on the toolbar. Each id may appear
    // once, because lookups stop at the first match.
    const ToolbarItemDescription toolbarItemDescriptions[] = {
        { MainToolbarFactory::playItem,     "Toggle Play", 8214 },
        { MainToolbarFactory::revealItem,   "Reveal",      8202 },
        { MainToolbarFactory::autoplayItem, "Autoplay",    8218 },
        { MainToolbarFactory::scanItem,     "Scan",        8208 },
        { MainToolbarFactory::findAllItem,  "Find All",    8195 },
        { MainToolbarFactory::randomItem,   "Randomize",   8219 },
    };

    /** A plain round icon: the items' own pictures come with the customisation's toolbar set. */
    std::unique_ptr<juce::Drawable> makeToolbarItemIcon (juce::Colour colour)
    {
        auto icon = std::make_unique<juce::DrawablePath>();
        juce::Path circle;
        circle.addEllipse (4.0f, 4.0f, 16.0f, 16.0f);
        icon->setPath (circle);
        icon->setFill (colour);
        return icon;
    }
}

MainToolbarFactory::MainToolbarFactory (bool all, juce::ApplicationCommandManager* manager)
    : allItems (all), commandManager (manager)
{
}

int MainToolbarFactory::commandForItem (int itemId)
{
    for (const auto& item : toolbarItemDescriptions)
        if (item.itemId == itemId)
            return item.commandId;

    return 0;
}

void MainToolbarFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    // Starting from the default set guarantees that each default item is also among the available
    // ones. With allItems set, the list is the six table ids followed by JUCE's three separator
    // and spacer ids.
    getDefaultItemSet (ids);

    if (allItems)
        ids.addArray ({ separatorBarId, spacerId, flexibleSpacerId });
}

void MainToolbarFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    for (const auto& item : toolbarItemDescriptions)
        ids.add (item.itemId);
}

juce::ToolbarItemComponent* MainToolbarFactory::createItem (int itemId)
{
    for (const auto& item : toolbarItemDescriptions)
    {
        if (item.itemId != itemId)
            continue;

        // The second picture, the white one, is shown while the button is toggled on. The caller
        // takes ownership of the returned button.
        auto* button = new juce::ToolbarButton (itemId, item.caption,
                                                makeToolbarItemIcon (juce::Colour (0xffd3d3d3)),
                                                makeToolbarItemIcon (juce::Colours::white));
        // The last argument lets JUCE build the tooltip from the command's description and
        // shortcut. Without a manager the button is still made but triggers nothing.
        if (commandManager != nullptr)
            button->setCommandToTrigger (commandManager, item.commandId, true);

        return button;
    }

    return nullptr;
}
