#include "spotting/services/QLSpottingContent.h"

#include "spotting/services/QLSpotManager.h"
#include "spotting/services/QLTreeBase.h"
#include "widgets/buttons/QLMixedStateButton.h"

namespace
{
    constexpr juce::CommandID swapFolderCommand = 8360;
    constexpr int firstBackupCommand = 100;
}

QLSpottingContent::QLSpottingContent (std::shared_ptr<QLTreeBase> spotRoot, const juce::ValueTree& colourTree,
                                      const juce::ValueTree& prefs)
    : root (std::move (spotRoot)), colours (colourTree), hqprefs (prefs),
      transferredButton (std::make_unique<QLMixedStateButton> ("Transferred State"))
{
    tree.setSpotRoot (root);
    addAndMakeVisible (tree);

    transferredButton->setButtonText (TRANS ("Transferred State"));
    transferredButton->setEnabled (false);
    addAndMakeVisible (*transferredButton);

    if (auto* manager = QLSpotManager::getInstanceWithoutCreating(); manager != nullptr && manager->getSpottingFolder() != juce::File())
        backups = QLSpotManager::listBackups (manager->getSpottingFolder());

    bindTreeView();
}

QLSpottingContent::~QLSpottingContent()
{
    viewConnections.clear();
    tree.setSpotRoot (nullptr);
}

void QLSpottingContent::bindTreeView()
{
    tree.draggedRecordsProvider = [this]() -> boost::shared_ptr<QLCFArray>
    {
        return selectedRecords != nullptr ? selectedRecords() : nullptr;
    };
    tree.transferOptionsProvider = [this]() -> std::shared_ptr<QLFileConversion>
    {
        return conversionFactory != nullptr ? conversionFactory() : nullptr;
    };
    tree.beforeTransfer = [this] { stopRequested(); };

    // Showing the selection's state must never change the flags: no click notification.
    viewConnections.emplace_back (tree.transferredStateChanged.connect ([this] (int state)
    {
        transferredButton->setState (state, false);
    }));
    viewConnections.emplace_back (tree.selectionChanged.connect ([this]
    {
        if (tree.getNumSelectedItems() == 0)
        {
            transferredButton->setState (0, false);
            transferredButton->setEnabled (false);
        }
        else
        {
            transferredButton->setEnabled (true);
        }
    }));
    viewConnections.emplace_back (tree.spotItemDoubleClicked.connect ([this] (const playerAttributes& sound, QLSpotItem*)
    {
        itemChosen (sound);
    }));
    buttonConnection = transferredButton->clicked.connect ([this] (bool on)
    {
        setTransferredFlagForSelection (tree, on);
    });
    tree.folderSwapped = [this] (bool swapped)
    {
        swapTicked = swapped;
        if (commandManager != nullptr)
            commandManager->commandStatusChanged();
    };
}

bool QLSpottingContent::restoreBackupCommand (int menuId)
{
    const int index = menuId - firstBackupCommand;
    auto* manager = QLSpotManager::getInstanceWithoutCreating();

    if (manager == nullptr || ! juce::isPositiveAndBelow (index, backups.size()) || ! backups[index].existsAsFile())
        return false;

    statusMessage = TRANS ("Loading from Backup");
    manager->restoreBackup (backups[index], [this] (juce::ValueTree item) -> boost::shared_ptr<QLCFDictionary>
    {
        return recordLookup != nullptr ? recordLookup (item) : nullptr;
    });
    statusMessage.clear();
    tree.setSpotRoot (root);
    return true;
}

void QLSpottingContent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (swapFolderCommand);
}

void QLSpottingContent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == swapFolderCommand)
    {
        result.setInfo (TRANS ("Toggle Swapping Folder into Browser"), TRANS ("Swaps a folder into the browser."), "Spotting", 0);
        result.setTicked (swapTicked);
        // The view swaps its folders itself; the command only shows the state it reports.
        result.setActive (false);
    }
}

bool QLSpottingContent::perform (const InvocationInfo& info)
{
    return info.commandID == swapFolderCommand;
}

bool QLSpottingContent::restoreState (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);

    if (xml == nullptr)
        return false;

    tree.restoreOpennessState (*xml, true);
    return true;
}

juce::String QLSpottingContent::saveState() const
{
    const auto xml = tree.getOpennessState (true);
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}

void QLSpottingContent::resized()
{
    auto area = getLocalBounds();
    transferredButton->setBounds (area.removeFromBottom (24).reduced (4, 2).withWidth (160));
    tree.setBounds (area);
}
