#pragma once

#include "QLJuce.h"

/**
    The item factory of the main window's top toolbar. Almost every item is a button bound to one
    application command: pressing it makes the command manager run that command on whichever
    target owns it, and the button's toggled picture shows while the command reports itself
    ticked. Pictures come from the current customisation, raster ones as they are and vector ones
    rendered at 36 x 36 in the `colours` preference `toolbarIconColor`, read afresh for every item
    (so a new colour takes effect by filling the toolbar again from a fresh factory).

    Made as a short-lived local object by the top toolbar and by the content when the icon colour
    changes; the items belong to the toolbar once created and the factory keeps no state.
*/
class MainToolbarFactory : public juce::ToolbarItemFactory
{
public:
    /** Every item kind is offered whatever `allItems` says; the flag stays for the callers that
        pass it. Without a command manager the buttons are built but trigger nothing. */
    MainToolbarFactory (bool allItems, juce::ApplicationCommandManager* commandManager);

    /** Item ids, as toolbar layouts name them (6 and 13 have no item). */
    enum ItemIds
    {
        playItem = 1,
        revealItem = 2,
        autoplayItem = 3,
        linkedPlaybackItem = 4,
        continuousItem = 5,
        playHistoryItem = 7,
        checkmarksItem = 8,
        filterBrowserItem = 9,
        lyricsItem = 10,
        websiteItem = 11,
        scanItem = 12,
        spotToDawItem = 14,
        findAllItem = 15,
        randomItem = 16,
        spotAsRegionItem = 17,
        currentDatabaseItem = 18,
        advancedSearchItem = 19,
        resetSearchItem = 20,
        newReleasesItem = 21,
        multiTagItem = 22,
        infoItem = 23,
        logoItem = 24,
        rackItem = 25,
        workflowsItem = 26,
        sameFolderItem = 27,
        samplerItem = 28,
        mirrorItem = 29,
        combineItem = 30,
        spellCheckItem = 31,
        ucsItem = 32
    };

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    /** A new item the caller owns, or null for an id without one. */
    juce::ToolbarItemComponent* createItem (int itemId) override;

    /** The command an item triggers, 0 for none. */
    static int commandForItem (int itemId);

    /** The vector pictures' size in pixels. */
    static constexpr int vectorIconSize = 36;

    /**
        The toolbar's "Current Database" item: a button that fills the item and takes the
        clicks itself. It has no place in a vertical toolbar.
    */
    class DBListToolbarItem : public juce::ToolbarItemComponent
    {
    public:
        explicit DBListToolbarItem (int itemId);
        ~DBListToolbarItem() override;

        bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize,
                                  int& minSize, int& maxSize) override;
        void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
        void contentAreaChanged (const juce::Rectangle<int>& newArea) override;

        juce::TextButton& getButton() noexcept  { return *button; }

    private:
        std::unique_ptr<juce::TextButton> button;

        JUCE_DECLARE_NON_COPYABLE (DBListToolbarItem)
    };

private:
    juce::ApplicationCommandManager* commandManager;

    JUCE_DECLARE_NON_COPYABLE (MainToolbarFactory)
};
