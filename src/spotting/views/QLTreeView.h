#pragma once

#include "QLJuce.h"

#include "controller/loadedsound/playerAttributes.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>
#include <map>
#include <memory>

class QLCFArray;
class QLCFDictionary;
class QLDAWSpot;
class QLDBTreeItem;
class QLFileConversion;
class QLSpotFolder;
class QLSpotItem;
class QLTreeBase;

/** One transfer-and-spot run over spot-list nodes, as the view drives it (QLSpotTransfer). */
class QLSpotTransferJob
{
public:
    virtual ~QLSpotTransferJob() = default;
    /** Transfers (and spots) the node's items in tree order; false asks the caller to stop. */
    virtual bool transferNode (juce::ValueTree node, int index, std::shared_ptr<QLFileConversion> conversion) = 0;
    virtual int getErrorCount() const = 0;
    /** The sounds written so far. */
    virtual int getWrittenCount() const  { return 0; }
    virtual juce::File getLogFile() const = 0;
    /** Closes the window the run's sounds share, once the run has ended. */
    virtual void closeWindow() {}
};

/** The records of a results table, as the spot list adds them: the record id of a row and the
    record of an id. Both are empty when the table is not the results list. */
struct QLSpotResultsSource
{
    std::function<int (int row)> recordIdAt;
    std::function<boost::shared_ptr<QLCFDictionary> (int recordId)> recordFor;
};

/**
    What the spot-list view asks of the subsystems above it (the file linker and automatic lookup,
    the application controller, the conversion engine, the spot-list transfer, the log viewer).
    They fill it at start-up; tests put in their own. An unset entry answers nothing.
*/
struct QLSpotViewServices
{
    /** The file linker's file for a stored path (the path itself when it exists). */
    std::function<juce::File (const juce::String& storedPath)> resolveFile;
    /** The automatic lookup's file for a stored path (it may not exist). */
    std::function<juce::File (const juce::String& storedPath)> lookUpFile;
    /** Where the application controller opens a stored path now (a path or an "http" address),
        empty when nowhere. */
    std::function<juce::String (const juce::String& storedPath, int flag)> locateSource;
    std::function<unsigned int()> currentSourceType;
    std::function<int()> currentRecordId;
    std::function<boost::shared_ptr<QLCFDictionary>()> currentSoundRecord;
    std::function<juce::String()> monitorMatrix;
    std::function<float()> pitchRatio;
    /** The records behind a results table. */
    std::function<QLSpotResultsSource (juce::TableListBox& table)> resultsSource;
    /** Counts one transfer in progress while the token lives. */
    std::function<std::shared_ptr<void>()> transferToken;
    /** The options tree of a conversion engine. */
    std::function<juce::ValueTree (QLFileConversion& conversion)> conversionOptions;
    /** A run into the folder for that many nodes, spotting through the spotter unless only
        transferring. */
    std::function<std::unique_ptr<QLSpotTransferJob> (const juce::File& folder, int total, bool transferOnly,
                                                      QLDAWSpot* spotter)> makeSpotTransfer;
    /** Shows a transfer log (500 x 400, modal until closed). */
    std::function<void (const juce::File& log)> showTransferLog;
    /** Tells the user in a notice that takes no keys (the application controller's bubble). */
    std::function<void (const juce::String& text)> showNotice;

    static QLSpotViewServices& get();
};

/**
    The spot-list view: the spot manager's root tree as rows of folders and spot items with the
    user's columns, where the list is organised (selection, renames, new folders, moves and
    copies by drag and drop, super notes, folder transfer paths, transferred flags, deletion,
    drags out as files), exported and imported, and where a selection is transferred and spotted.
    Every change is made on the value trees, which the spot manager stores; what its tree
    listener cannot express is asked of it directly. Message thread only.
*/
class QLTreeView : public juce::TreeView,
                   public juce::DragAndDropContainer,
                   private juce::AsyncUpdater
{
public:
    QLTreeView();
    QLTreeView (std::shared_ptr<QLTreeBase> root, juce::ValueTree columns);
    ~QLTreeView() override;

    /** Shows the node's tree (null shows nothing). */
    void setSpotRoot (std::shared_ptr<QLTreeBase> root);
    std::shared_ptr<QLTreeBase> getSpotRoot() const  { return spotRoot; }
    /** The column tree: one child per column (id, visible, width, type). */
    void setColumns (juce::ValueTree columns);
    juce::ValueTree getColumns() const  { return columnTree; }
    void attachCommandManager (juce::ApplicationCommandManager* manager) noexcept  { commandManager = manager; }
    juce::ApplicationCommandManager* getCommandManager() const noexcept  { return commandManager; }
    QLDBTreeItem* getRootRow() const noexcept  { return rootRow.get(); }

    //==============================================================================
    // Refreshing.
    /** Rebuilds the rows below the root keeping openness, scroll position and selection. */
    void refresh();
    void rebuildItemKeepingOpenness (juce::TreeViewItem* row);
    /** Has the spot manager build the root tree again from its store, then refreshes. */
    void reloadFromSpotManager();
    virtual void refreshSelectedFolder();

    //==============================================================================
    // Finding.
    /** The first selected row's folder (an item's parent); with nothing selected, "Unsorted
        Files" when asked for, else the root. */
    virtual juce::ValueTree getTargetFolder (bool useUnsorted = false);
    /** The first top-level folder titled "Unsorted Files", made when there is none. */
    juce::ValueTree getOrCreateUnsortedFolder();
    /** The spot item that came from that id; an invalid tree for none. */
    virtual juce::ValueTree findItemByRecId (int recordId);
    /** The title of the current folder; empty when nothing is selected. */
    virtual juce::String getSelectedTitle();
    bool isFirstSelectedFolder() const;
    /** The first selected row's item over its tree; null when it is a folder or none. */
    std::shared_ptr<QLSpotItem> getFirstSelectedSpotItem() const;
    /** The trees of the selected rows, top to bottom. */
    juce::Array<juce::ValueTree> getSelectedTrees() const;
    /** The selected rows whose parent row is not selected, top to bottom. */
    juce::Array<QLDBTreeItem*> getTopSelectedRows() const;
    /** 0 untransferred or nothing, 1 transferred, 2 mixed, over the selected rows. */
    int getSelectionTransferredState();

    //==============================================================================
    // Commands.
    void addNewFolder();
    void removeSelected();
    void clearFolderTransferPaths();
    /** Sets the folder's own transfer path and stores it; a caller error for a non-folder. */
    void setFolderTransferPath (juce::ValueTree folder, const juce::String& path);
    void exportHtml();
    void exportText();
    void exportXml();
    void exportEncryptedXml();
    void importEncryptedXml();
    /** Imports a legacy "Folder" element into the folder, then refreshes; false without a folder. */
    bool importIntoFolder (const juce::XmlElement& element, juce::ValueTree folder);

    /** The folder an export writes: the first selected row's (an item's parent), else the root. */
    juce::ValueTree getExportFolder();

    //==============================================================================
    // Adding and spotting.
    /** Adds the records selected in the results table to the current folder. */
    virtual void addSpotItemsFromMetadata (juce::TableListBox& results);
    /** Transfers the selected nodes into the transfer folder and, unless only transferring,
        spots them into the DAW of the preferences. */
    void transferAndSpotSelection (bool transferOnly);

    //==============================================================================
    // Drag and drop.
    /** Drops what is dragged into the target folder tree at the index (-1: at the end). */
    void handleDrop (juce::ValueTree target, int index, bool copy, juce::Component* source,
                     const juce::DragAndDropTarget::SourceDetails& details);
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    /** A click on the background deselects every row when the view and its parents are enabled. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Computes the selection's state and tells the signals and the command manager. */
    void handleAsyncUpdate() override;
    void selectionDidChange()  { triggerAsyncUpdate(); }

    //==============================================================================
    std::function<void()> beforeTransfer;
    /** The records dragged from the results list. */
    std::function<boost::shared_ptr<QLCFArray>()> draggedRecordsProvider;
    /** The conversion engine a transfer-and-spot uses. */
    std::function<std::shared_ptr<QLFileConversion>()> transferOptionsProvider;
    /** Set by the main content: loads the player's sound afresh. */
    std::function<void()> loadSound;

    boost::signals2::signal<void (const playerAttributes&, QLSpotItem*)> spotItemDoubleClicked;
    boost::signals2::signal<void (boost::shared_ptr<QLCFDictionary>)> spotItemSelected;
    boost::signals2::signal<void (int)> transferredStateChanged;
    boost::signals2::signal<void (bool)> singleFolderSelected;
    boost::signals2::signal<void()> selectionChanged;

private:
    void exportWith (const juce::String& title, const juce::String& extension,
                     const std::function<juce::String (juce::ValueTree folder)>& build);

    std::shared_ptr<QLTreeBase> spotRoot;
    std::unique_ptr<QLDBTreeItem> rootRow;
    juce::ValueTree columnTree { "spottingcolumns" };
    juce::ApplicationCommandManager* commandManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLTreeView)
};

/** Sets "flag" of every selected item (and of every item below a selected folder) and stores
    it; a store error shows "Transfer Exception" and the next row is done. */
void setTransferredFlagForSelection (QLTreeView& view, bool flag);

/** Sets the item's "flag" and stores it for its track. */
void setTransferredFlagAction (bool value, QLTreeBase& item);

/** The open row that shows the tree, searched depth first from the row; null for none. */
QLDBTreeItem* findRowForTree (juce::TreeViewItem* row, const juce::ValueTree& tree);

/** Selects the row that shows the tree (a depth-first search of the open rows); false for none. */
bool selectItemForTree (QLTreeView& view, juce::TreeViewItem* row, const juce::ValueTree& tree);

/** Makes the record a spot item of the folder at the index (-1: at the end), or finds the item
    already there for the same sound and region (its flag is then cleared, "DuplicateTag" is
    posted and added is false). Registers the record as the item's asset and logs its use. An
    item the spot list's file could not take is not added: the user is told ("Write Error") and
    an invalid tree comes back, at which a caller adding several stops. */
juce::ValueTree addSpotItemFromMetadata (boost::shared_ptr<QLCFDictionary> record, juce::ValueTree folder, int index,
                                         bool& added);

/** Adds a folder (transfer path: the directory) for the directory and each visible directory
    below it into the target at the index; hidden directories and plain files are left out. */
void addFolderTreeForDirectory (const juce::File& directory, juce::ValueTree target, int index);

/** A menu of the tree's descendants, folders with children as sub-menus: ids from the shared
    counter in depth-first order (a folder's after its children's), each mapped to its "recid". */
juce::PopupMenu buildSpotTreeMenu (const juce::ValueTree& tree, int& counter, std::map<int, int>& idToRecId);
