#pragma once

#include "QLJuce.h"

#include "controller/services/playerAttributes.h"
#include "spotting/services/QLTreeView.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <functional>
#include <memory>
#include <vector>

class QLCFArray;
class QLCFDictionary;
class QLFileConversion;
class QLMixedStateButton;
class QLTreeBase;

/**
    The "Spotting" tab: the spot-list tree view over the spot manager's root, the "Transferred
    State" button over the selection, and the backups menu. Its owner (the main content)
    installs the three providers; the panel binds them, the button and the command state of
    8360 to the tree view when it is built. Owned by the browser tabs of the main window.
*/
class QLSpottingContent : public juce::Component,
                          public juce::ApplicationCommandTarget
{
public:
    QLSpottingContent (std::shared_ptr<QLTreeBase> root, const juce::ValueTree& colours,
                       const juce::ValueTree& hqprefs);
    ~QLSpottingContent() override;

    QLTreeView& getTreeView() noexcept  { return tree; }
    std::shared_ptr<QLTreeBase> getRoot() const  { return root; }
    QLMixedStateButton& getTransferredButton() noexcept  { return *transferredButton; }

    /** Restores the open and selected items from a saved state (the tree view's XML text); a
        text that does not parse leaves the tree as it is and answers false. */
    bool restoreState (const juce::String& xmlText);
    juce::String saveState() const;

    // The providers the owner installs; an empty one answers nothing.
    /** The metadata provider: the library record of a spot item's tree. */
    std::function<boost::shared_ptr<QLCFDictionary> (juce::ValueTree item)> recordLookup;
    /** The converter provider: a conversion set up from the transfer preferences. */
    std::function<std::shared_ptr<QLFileConversion>()> conversionFactory;
    /** The sounds provider: the selected results' records, as a spot list takes them. */
    std::function<boost::shared_ptr<QLCFArray>()> selectedRecords;
    /** Where a stored source path is read now (empty when nowhere). */
    std::function<juce::String (const juce::String& storedPath)> sourcePathLookup;

    /** The spot database was changed: the library is read again (the flag is not used). */
    boost::signals2::signal<void (bool)> reloadRequested;
    boost::signals2::signal<void()> stopRequested;
    /** The sound of the item the user chose, to be loaded and played. */
    boost::signals2::signal<void (const playerAttributes&)> itemChosen;

    /** The backups read when the panel was built, newest first. */
    const juce::Array<juce::File>& getBackups() const noexcept  { return backups; }
    /** Menu command 100 + i: restores backup i when that file exists, with the metadata
        provider; false otherwise. */
    bool restoreBackupCommand (int menuId);
    /** Where the "Loading from Backup" message is shown (tests read it); empty when none is. */
    juce::String getStatusMessage() const  { return statusMessage; }

    /** The ticked state of 8360 "Toggle Swapping Folder into Browser". */
    bool isSwapFolderTicked() const noexcept  { return swapTicked; }
    /** The command manager told when the command states change (null: none). */
    void setCommandManager (juce::ApplicationCommandManager* manager) noexcept
    {
        commandManager = manager;
        tree.attachCommandManager (manager);
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void resized() override;

private:
    void bindTreeView();

    std::shared_ptr<QLTreeBase> root;
    juce::ValueTree colours, hqprefs;
    QLTreeView tree;
    std::unique_ptr<QLMixedStateButton> transferredButton;
    juce::Array<juce::File> backups;
    juce::String statusMessage;
    bool swapTicked = false;
    juce::ApplicationCommandManager* commandManager = nullptr;
    boost::signals2::scoped_connection buttonConnection;
    std::vector<boost::signals2::scoped_connection> viewConnections;

    JUCE_DECLARE_NON_COPYABLE (QLSpottingContent)
};
