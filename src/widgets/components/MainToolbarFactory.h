#pragma once

#include "QLJuce.h"

/** The item factory of the main window's toolbar: command buttons that trigger the global
    command manager's commands. Made by the top toolbar, which keeps the items and drops the
    factory. With `allItems` every item kind is offered; otherwise only the default set. */
class MainToolbarFactory : public juce::ToolbarItemFactory
{
public:
    MainToolbarFactory (bool allItems, juce::ApplicationCommandManager* commandManager);

    /** Item ids, as stored toolbar layouts name them. */
    enum ItemIds
    {
        playItem = 1,
        revealItem = 2,
        autoplayItem = 3,
        scanItem = 12,
        findAllItem = 15,
        randomItem = 16
    };

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;

    /** The command an item triggers, 0 for none. */
    static int commandForItem (int itemId);

private:
    bool allItems;
    juce::ApplicationCommandManager* commandManager;

    JUCE_DECLARE_NON_COPYABLE (MainToolbarFactory)
};
