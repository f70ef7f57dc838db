#pragma once

#include "QLJuce.h"

#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "controller/loadedsound/playerAttributes.h"
#include "spotting/views/QLTreeView.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <functional>
#include <memory>
#include <vector>

class QLCFArray;
class QLCFDictionary;
class QLFileConversion;
class QLFlexNode;
class QLHelpButton;
class QLInterfaceButton;
class QLMixedStateButton;
class QLSpottingHolder;
class QLTreeBase;

/**
    The "Spotting" tab: the spot-list view under its column header, the Edit and Load/Save menus,
    the "Transferred State" box over the selection and the toggle that swaps the selected folder
    into the browser. It is the target of the spotting commands, keeps the column layout in
    hqprefs "spottingcolumns" and applies the spotting colours and the table font size.

    The main content owns it (as a tab), sets its callbacks, connects to its signals, forwards
    command 8360 to it and, through the controller, ends a swap with refresh(). Message thread
    only.
*/
class QLSpottingContent : public juce::Component,
                          public juce::ApplicationCommandTarget,
                          public juce::MenuBarModel,
                          private juce::TableHeaderComponent::Listener,
                          private QLValueTreePropertyChangeListener,
                          private juce::ComponentListener
{
public:
    QLSpottingContent (std::shared_ptr<QLTreeBase> root, const juce::ValueTree& colours, const juce::ValueTree& hqprefs);
    ~QLSpottingContent() override;

    enum CommandIds
    {
        spotIntoDaw = 8206, newFolder = 8242, transferSelection = 8247, deleteSelection = 8248,
        setTransferredFlag = 8249, clearTransferredFlag = 8250, renameSelection = 8251,
        exportQuillonXml = 8262, importQuillonXml = 8263, exportText = 8305, swapFolder = 8360, editSuperNote = 8361
    };
    enum EditMenuItem { buildFolderStructureItem = 1, respectTransferFlagItem = 2, overrideTransferPathItem = 3,
                        clearTransferPathItem = 4 };
    static constexpr int firstBackupItem = 100;

    QLTreeView& getTreeView() noexcept  { return tree; }
    std::shared_ptr<QLTreeBase> getRoot() const  { return root; }
    QLMixedStateButton& getTransferredButton() noexcept  { return *transferredButton; }
    juce::TableHeaderComponent& getHeader() noexcept  { return header; }
    juce::MenuBarComponent& getMenuBar() noexcept  { return *menuBar; }
    juce::Component& getHolder() noexcept;
    QLInterfaceButton& getSwapToggle() noexcept  { return *swapToggle; }
    juce::ValueTree getColumns() const  { return columns; }

    /** Ends a swap without telling anyone: the view and the menus are enabled again. */
    void refresh();
    /** Rebuilds the view's rows. */
    void refreshTree();

    /** Restores the open and selected items from a saved state (the tree view's XML text); a
        text that does not parse leaves the tree as it is and answers false. */
    bool restoreState (const juce::String& xmlText);
    juce::String saveState() const;

    // The callbacks the owner sets; an unset one answers nothing.
    /** The records being dragged from the library browser. */
    std::function<boost::shared_ptr<QLCFArray>()> draggedRecordsProvider;
    /** The conversion a transfer-and-spot uses. */
    std::function<std::shared_ptr<QLFileConversion>()> transferOptionsProvider;
    /** The library record of a spot item, for a backup's items as they are restored. */
    std::function<boost::shared_ptr<QLCFDictionary> (juce::ValueTree item)> recordLookup;
    /** Where a stored source path is read now (empty when nowhere). */
    std::function<juce::String (const juce::String& storedPath)> sourcePathLookup;

    /** The swap toggle: true when the folder goes into the browser, false when it comes back. */
    boost::signals2::signal<void (bool)> swapFolderToggled;
    boost::signals2::signal<void()> beforeTransfer;
    /** The sound of the item the user chose, to be loaded and played. */
    boost::signals2::signal<void (const playerAttributes&)> itemChosen;

    /** The backups read when the panel was built, sorted. */
    const juce::Array<juce::File>& getBackups() const noexcept  { return backups; }
    /** Load/Save item 100 + i: restores backup i when that file still exists; false otherwise. */
    bool restoreBackupCommand (int menuId);
    /** The "Loading from Backup" notice while a restore runs; empty otherwise. */
    juce::String getStatusMessage() const  { return statusMessage; }
    /** Whether the "Loading from Backup" bubble shows over the panel. */
    bool isBackupBubbleShowing() const  { return backupBubble != nullptr && backupBubble->isVisible(); }

    /** Whether a folder is swapped into the browser (the view and menus are disabled). */
    bool isSwapFolderTicked() const;
    /** What the swap shows in the browser: the one selected folder; the whole spot list (its
        root) when not exactly one folder is selected. */
    juce::ValueTree getFolderToSwap();
    /** The command manager told when command states change; the global one unless set. */
    void setCommandManager (juce::ApplicationCommandManager* manager);

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The width of the header's visible, named columns. */
    int getVisibleColumnsWidth() const;
    /** Puts the header over the rows: as wide as the visible columns, scrolled with the view. */
    void alignHeader();

    void tableColumnsChanged (juce::TableHeaderComponent* header) override;
    void tableColumnsResized (juce::TableHeaderComponent* header) override;
    void tableSortOrderChanged (juce::TableHeaderComponent*) override {}

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct StoredUpdate : public juce::AsyncUpdater
    {
        std::function<void()> callback;
        void handleAsyncUpdate() override  { if (callback != nullptr) callback(); }
    };

    void addDefaultColumns();
    void buildHeaderColumns();
    void buildLayout();
    void bindTreeView();
    void toggleSwap();
    void confirmAndDeleteSelection();
    void overrideFolderTransferPath();
    void applyColour (const juce::Identifier& property);
    void applyFontSize();
    void commandStatesChanged();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    std::shared_ptr<QLTreeBase> root;
    juce::ValueTree colours, hqprefs, v5Prefs, valuePrefs, columns;
    QLTreeView tree;
    juce::TableHeaderComponent header;
    std::unique_ptr<QLSpottingHolder> holder;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::unique_ptr<QLHelpButton> helpButton;
    std::unique_ptr<QLMixedStateButton> transferredButton;
    std::unique_ptr<QLInterfaceButton> swapToggle;
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layout;
    StoredUpdate headerUpdate;
    juce::Component* viewedComponent = nullptr;
    juce::Array<juce::File> backups;
    juce::String statusMessage;
    std::unique_ptr<juce::BubbleMessageComponent> backupBubble;
    bool swapAvailable = false;
    juce::ApplicationCommandManager* commandManager = nullptr;
    boost::signals2::scoped_connection buttonConnection;
    std::vector<boost::signals2::scoped_connection> viewConnections;

    JUCE_DECLARE_NON_COPYABLE (QLSpottingContent)
};
