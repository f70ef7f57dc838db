#pragma once

#include "QLJuce.h"

#include "foundation/notifications/QLNotificationListener.h"
#include "transfer/views/QLTransferViewerModel.h"

#include <functional>

/**
    The "Transfer History" tab: the "Edit" menu bar, the list "transferLB" of the files the
    conversion engine wrote (QLTransferViewerModel over log_filetransfer, brought up to date
    on every "fileTransferComplete" by reading what the transfer logged) and the chooser "Xfer" of the transfer folder, bound both ways to
    valuePrefs "xferPath". It offers command 8294 "Reveal Transferred File". Rows dragged out are
    turned into files by the main content, which marks them used. Message thread only; owned by
    the browser tabs of the main window.
*/
class QLTransferViewer : public juce::Component,
                         public QLNotificationListener,
                         public juce::MenuBarModel,
                         public juce::FilenameComponentListener,
                         public juce::Value::Listener,
                         public juce::ApplicationCommandTarget
{
    // First: openRowCallback refers into it, and members are made in the order they are declared.
    QLTransferViewerModel model;

public:
    enum { revealTransferredFile = 8294 };

    /** commands, when given, gets the viewer's command registered. */
    explicit QLTransferViewer (juce::ApplicationCommandManager* commands = nullptr);
    ~QLTransferViewer() override;

    void reload();
    void clearAndReload();
    /** Remembers the newest row, so that the reload after a transfer selects what is new. */
    void rememberNewestRow();
    const TransferHistoryRow& getNewestRowSnapshot() const noexcept  { return snapshot; }

    /** Puts an in-memory row for a path at the top until the next reload. */
    void addTransfer (const juce::String& path);

    /** The transfer folder is shown through the bound "xferPath" value; kept for the content. */
    void refreshCurrentPath();
    juce::String getCurrentPath() const  { return xferPath.toString(); }
    int getNumTransfers() noexcept  { return model.getNumRows(); }

    juce::String getPathAt (int row) const  { return model.getPathAt (row); }
    void setUsed (int row, bool used);

    juce::ListBox& getListBox() noexcept  { return *list; }
    QLTransferViewerModel& getModel() noexcept  { return model; }
    juce::FilenameComponent& getChooser() noexcept  { return *chooser; }
    juce::MenuBarComponent& getMenuBar() noexcept  { return *menuBar; }

    void setBackgroundColour (juce::Colour);
    void setTextColour (juce::Colour);
    void setRowColour (juce::Colour);
    void setColours (juce::Colour background, juce::Colour text, juce::Colour highlight);

    /** Set by the main content to the controller's loader: called with the sound of a row the
        user double-clicks. */
    std::function<void (const playerAttributes&)>& openRowCallback;

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    void handleNotification (const juce::String& name, CFDictionaryRef dictionary) override;
    void resized() override;

private:
    /** Deselects, reloads (only the rows logged since the last read when asked and possible)
        and selects what is newer than the snapshot. */
    void showReloaded (bool onlyNewRows);
    void filenameComponentChanged (juce::FilenameComponent*) override;
    void valueChanged (juce::Value&) override;
    void showXferPath();
    void hideAll();
    void hideMissing();
    void showHelp();

    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::unique_ptr<juce::FilenameComponent> chooser;
    juce::StretchableLayoutManager layout;
    juce::Value xferPath;
    juce::ApplicationCommandManager* commandManager = nullptr;
    TransferHistoryRow snapshot;

    JUCE_DECLARE_NON_COPYABLE (QLTransferViewer)
};
