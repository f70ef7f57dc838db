/*
 * Shows the transfer history as a list between an "Edit" menu bar and a chooser for the transfer
 * path. Rows come from the model, and each change to them is followed by an update or repaint of
 * the list box. A finished transfer arrives as a notification that loads the new rows, while the
 * remove entries mark rows hidden in the database and then reload from it. The chooser and the
 * stored "xferPath" follow each other through two listeners.
 */
#include "transfer/views/QLTransferViewer.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/util/QLHelpers.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"

namespace
{
// Gives null when there are no metrics, no database or a closed one, so callers need one test. The
// shared pointer keeps the database object alive while a caller works with it.
boost::shared_ptr<QLSQLite> viewerStore()
{
    auto* metrics = QLMetrics::getInstance();
    auto database = metrics != nullptr ? metrics->getDatabase() : nullptr;
    return database != nullptr && database->isOpen() ? database : nullptr;
}

// These ids share a menu and a switch with revealTransferredFile, so each must differ from it, and
// none may be 0, which a popup menu returns when dismissed.
enum ViewerMenuItems { setAllUsed = 1, setAllUnused = 2, removeAll = 6, removeInvalid = 7, helpItem = 10 };
}

QLTransferViewer::QLTransferViewer (juce::ApplicationCommandManager* commands)
    : openRowCallback (model.openRowCallback), commandManager (commands)
{
    setName ("TransferViewer");
    // -1 means that no row is remembered. It must be set before the reload below, which selects
    // rows for an id above 0.
    snapshot.logId = -1;

    list = std::make_unique<juce::ListBox> ("transferLB", &model);
    model.setListBox (list.get());
    addAndMakeVisible (*list);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    addAndMakeVisible (*menuBar);

    list->setMultipleSelectionEnabled (true);
    list->setRowHeight (16);

    chooser = std::make_unique<juce::FilenameComponent> ("Xfer", juce::File(), false, true, false, juce::String(), juce::String(), juce::String());
    addAndMakeVisible (*chooser);
    chooser->addListener (this);

    // Binding comes before showXferPath, which reads this value to fill the chooser.
    xferPath.referTo (QLApplication::getInstance()->valuePrefs.getPropertyAsValue ("xferPath", nullptr));
    xferPath.addListener (this);
    showXferPath();
    chooser->setTooltip ("Current Transfer Path");
    chooser->setBrowseButtonText ("xferPath");

    QLNotificationCenter::getInstance()->addListener (this, "fileTransferComplete");

    // Negative sizes are proportions, so the list may grow to the full height while the bars stay
    // fixed: at a height of 400 it gets 400 - 18 - 25 = 357.
    layout.setItemLayout (0, 18, 18, 18);
    layout.setItemLayout (1, 30, -1.0, -1.0);
    layout.setItemLayout (2, 25, 25, 25);

    if (commandManager != nullptr)
        commandManager->registerAllCommandsForTarget (this);

    reload();
}

// Cuts the links to this object and its model before the members go, so that no notification or
// value change reaches a partly destroyed viewer.
QLTransferViewer::~QLTransferViewer()
{
    QLNotificationCenter::getInstance()->removeListener (this);
    xferPath.removeListener (this);
    chooser->removeListener (this);
    menuBar->setModel (nullptr);
    list->setModel (nullptr);
}

void QLTransferViewer::reload()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    showReloaded (false);
}

void QLTransferViewer::showReloaded (bool onlyNewRows)
{
    // Selection is held by row number, so it would point at other transfers once new rows move the
    // old ones down.
    list->deselectAllRows();
    // When the model can't load just the new rows, the whole history is read instead.
    if (! onlyNewRows || ! model.loadNewRows())
        model.loadHistory();
    list->updateContent();

    // Selects what arrived above the remembered row: if that row now stands at index 3, rows 0 to
    // 2 are selected.
    if (snapshot.logId > 0)
        list->selectRangeOfRows (0, model.indexOfLogId (snapshot.logId) - 1);
}

void QLTransferViewer::clearAndReload()
{
    model.clear();
    reload();
    // Forgotten after the reload, so later reloads select nothing until rememberNewestRow sets a
    // new mark.
    snapshot.logId = -1;
}

void QLTransferViewer::rememberNewestRow()
{
    snapshot = model.getFirstRow();
}

void QLTransferViewer::addTransfer (const juce::String& path)
{
    model.addPath (path);
    list->updateContent();
    list->repaint();
}

void QLTransferViewer::refreshCurrentPath()
{
    showXferPath();
}

void QLTransferViewer::setUsed (int row, bool used)
{
    // The model takes the flag first and the row second, the reverse of this method. Swapped
    // arguments would still compile, as bool and int convert to each other.
    model.setUsed (used, row);
    list->repaintRow (row);
}

void QLTransferViewer::setBackgroundColour (juce::Colour colour)
{
    list->setColour (juce::ListBox::backgroundColourId, colour);
    list->repaint();
}

void QLTransferViewer::setTextColour (juce::Colour colour)
{
    list->setColour (juce::ListBox::textColourId, colour);
    list->repaint();
}

void QLTransferViewer::setRowColour (juce::Colour colour)
{
    model.setHighlightColour (colour);
    list->repaint();
}

void QLTransferViewer::setColours (juce::Colour background, juce::Colour text, juce::Colour highlight)
{
    setBackgroundColour (background);
    setTextColour (text);
    setRowColour (highlight);
}

//==============================================================================
juce::StringArray QLTransferViewer::getMenuBarNames()
{
    return { "Edit" };
}

juce::PopupMenu QLTransferViewer::getMenuForIndex (int, const juce::String&)
{
    const bool hasRows = model.getNumRows() > 0;
    juce::PopupMenu menu;
    menu.addItem (setAllUsed, "Set All to Used", hasRows);
    menu.addItem (setAllUnused, "Set All to Unused", hasRows);
    menu.addSeparator();
    menu.addItem (removeAll, "Remove All", hasRows);
    menu.addSeparator();
    menu.addItem (removeInvalid, "Remove Invalid Transfers", hasRows);
    // As a command item its enablement comes from getCommandInfo; without a manager the same
    // selection test is made here.
    if (commandManager != nullptr)
        menu.addCommandItem (commandManager, revealTransferredFile);
    else
        menu.addItem (revealTransferredFile, "Reveal Transferred File", list->getNumSelectedRows() > 0);
    menu.addItem (helpItem, "Help");
    return menu;
}

void QLTransferViewer::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex != 0)
        return;

    switch (menuItemID)
    {
        case setAllUsed:
        case setAllUnused:
            for (int i = 0; i < model.getNumRows(); ++i)
                model.setUsed (menuItemID == setAllUsed, i);
            list->repaint();
            break;
        case removeAll:       hideAll(); break;
        case removeInvalid:   hideMissing(); break;
        case helpItem:        showHelp(); break;
        case revealTransferredFile:
            // A command manager invokes the command itself when the item is chosen, so performing
            // it here as well would reveal the file twice.
            if (commandManager == nullptr)
                perform (InvocationInfo (revealTransferredFile));
            break;
        default: break;
    }
}

void QLTransferViewer::hideAll()
{
    if (! QLAlertPresenter::askOkCancel ("Remove All Transfers",
                                         "This removes from the list all the transfers that you have performed. Do you want to continue?"))
        return;

    auto database = viewerStore();
    if (database == nullptr)
        return;
    try
    {
        // Without a where clause this marks every row of the table. The rows stay in the log, and
        // a failure leaves the shown list as it was.
        database->execute ("UPDATE `log_filetransfer` SET `hidden`=1");
    }
    catch (...)
    {
        jassertfalse;
        return;
    }
    clearAndReload();
}

void QLTransferViewer::hideMissing()
{
    if (! QLAlertPresenter::askOkCancel ("Remove Invalid Transfers",
                                         "This operation removes files that no longer exist at the original transfer path from the transfer list.  Are you sure you want to continue?"))
        return;

    auto database = viewerStore();
    if (database == nullptr)
        return;
    try
    {
        for (int i = 0; i < model.getNumRows(); ++i)
        {
            const auto row = model.getRow (i);
            // An empty destination doesn't count as missing, so such a row stays. A relative path,
            // a folder or a vanished file does count.
            const auto missing = row.destFile.isNotEmpty()
                              && ! (juce::File::isAbsolutePath (row.destFile) && juce::File (row.destFile).existsAsFile());
            if (missing && row.logId != 0)
                database->execute ("UPDATE `log_filetransfer` SET `hidden`=1 where `log_id` = " + juce::String (row.logId));
        }
    }
    catch (...)
    {
        jassertfalse;
        return;
    }
    clearAndReload();
}

void QLTransferViewer::showHelp()
{
    // Held by no smart pointer because the bubble deletes itself after use; showAt also makes it
    // visible.
    auto* bubble = new juce::BubbleMessageComponent (150);
    addChildComponent (bubble);
    juce::AttributedString text;
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append ("The transfer history keeps track of all the items that you have transferred/transcoded.\r"
                 "It is in descending order, with the most recent transfers on top.\r"
                 "You can select an item from this list and drag it into your target application.");
    // Stays until clicked, then deletes itself.
    bubble->showAt (menuBar.get(), text, 0, true, true);
}

//==============================================================================
juce::ApplicationCommandTarget* QLTransferViewer::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void QLTransferViewer::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (revealTransferredFile);
}

void QLTransferViewer::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& info)
{
    if (command != revealTransferredFile)
        return;
    info.setInfo ("Reveal Transferred File", "Reveals the selected file", "Transfer", 0);
    info.setActive (list->getNumSelectedRows() > 0);
}

bool QLTransferViewer::perform (const InvocationInfo& invocation)
{
    if (invocation.commandID != revealTransferredFile)
        return false;

    // With several rows selected, the one nearest the top is revealed; -1 means none.
    const auto row = list->getSelectedRow (0);
    const auto path = model.getPathAt (row);
    if (row >= 0 && path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        revealInExplorer (juce::File (path));
    // True even when there was nothing to reveal: the command was recognised and must not pass on
    // to the next target.
    return true;
}

//==============================================================================
void QLTransferViewer::handleNotification (const juce::String&, CFDictionaryRef)
{
    // Every finished transfer: only what it logged is read, whatever the length of the history.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    showReloaded (true);
}

void QLTransferViewer::showXferPath()
{
    const auto path = xferPath.toString();
    // Sending no notification keeps this update from coming back through filenameComponentChanged.
    // A path that isn't absolute empties the chooser.
    chooser->setCurrentFile (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File(), true, juce::dontSendNotification);
}

void QLTransferViewer::valueChanged (juce::Value&)
{
    showXferPath();
}

void QLTransferViewer::filenameComponentChanged (juce::FilenameComponent*)
{
    const auto chosen = chooser->getCurrentFile();
    // An empty choice never overwrites the stored path, and an unchanged one causes no write.
    if (chosen != juce::File() && chosen.getFullPathName() != xferPath.toString())
        xferPath = chosen.getFullPathName();
}

void QLTransferViewer::resized()
{
    // The order must match the item indices given to the layout in the constructor: 0 menu bar, 1
    // list, 2 chooser.
    juce::Component* items[] = { menuBar.get(), list.get(), chooser.get() };
    layout.layOutComponents (items, 3, 0, 0, getWidth(), getHeight(), true, true);
}
