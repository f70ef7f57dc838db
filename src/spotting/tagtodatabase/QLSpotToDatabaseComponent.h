#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class QLFlexNode;
class QLHQDatabaseSelector;
class QLHelpButton;
class QLInterfaceButton;
class QLSpotToDatabaseTreeItem;
class ModalSpotTextEditor;

/**
    The content of the "Tag to Database" window: the fields to assign (text entries or sets of
    checkable choices), the target database and what to do with records it already holds, and
    ADD, which hands the write to the owner. The rows are kept in extraPrefs
    ("spotToDBSnapshot", with the rows the user showed before and did not delete, so a target
    that lacks a field hides its row only until a target that has it comes back), and can be
    exported as JSON text and imported again.

    The application controller owns it: it gives the undo manager, sets the three callbacks,
    the databases (setTargetDatabase), the chosen target's fields (setFacetFieldNames,
    setFieldList) and the selection count. Message thread only; the controller's write job reads
    collectEntries while the panel waits behind its progress window.
*/
class QLSpotToDatabaseComponent : public juce::Component,
                                  public juce::DragAndDropContainer,
                                  private juce::Button::Listener,
                                  private juce::ValueTree::Listener,
                                  private juce::Value::Listener,
                                  private juce::TextEditor::Listener,
                                  private juce::AsyncUpdater
{
public:
    explicit QLSpotToDatabaseComponent (juce::UndoManager* undoManager);
    ~QLSpotToDatabaseComponent() override;

    using NameList = std::shared_ptr<juce::StringArray>;

    /** Writes the checked values into the target; answers how many records it wrote, -1 when
        nothing could be written (the target did not open, or the job failed). */
    std::function<int()> tagAction;
    std::function<void (const juce::String& databaseName)> targetDatabaseChanged;
    std::function<NameList (const juce::String& fieldName)> valuesForFieldProvider;

    /** Shows "Selected: n". */
    void setSelectedCount (int count);
    int getSelectedCount() const noexcept  { return selectedCount; }
    /** The databases offered as targets: the remembered one stays chosen when offered, else the
        first (then remembered); the choice is reported to targetDatabaseChanged. */
    void setTargetDatabase (NameList names);
    /** The target's tag fields (kept sorted): what "New Field to Assign" offers. */
    void setFacetFieldNames (NameList names);
    /** The target's columns: rows the target cannot hold are hidden, template rows it can hold
        come back. */
    void setFieldList (NameList names);

    /** The (field, value) pairs of the checked nodes, keys ignoring case; null when none. */
    std::shared_ptr<juce::StringPairArray> collectEntries() const;

    juce::ValueTree getRows() const noexcept          { return rows; }
    juce::ValueTree getTemplateRows() const noexcept  { return templateRows; }
    NameList getFacetFieldNames() const               { return facetFieldNames; }
    QLHQDatabaseSelector& getDatabaseSelector() noexcept  { return *databaseSelector; }
    juce::TreeView& getTreeView() noexcept            { return treeView; }
    juce::ComboBox& getBehaviourBox() noexcept        { return behaviourBox; }
    juce::TextButton& getAddButton() noexcept         { return addButton; }
    juce::String getSelectedLabelText() const         { return selectLabel.getText(); }

    //==============================================================================
    enum OptionsItem { clearSelections = 1, exportToText = 2, importList = 3, firstRecent = 10, firstNewField = 100 };

    juce::PopupMenu buildOptionsMenu() const;
    void handleOptionsResult (int result);
    /** Writes the rows as JSON text (through a temporary sibling, so a failed write keeps the old
        file: "Write Error" then) and puts the file first among the recents. */
    bool exportList (const juce::File& file);
    /** Replaces the rows by the list in the file ("Load Error" for text that is not JSON; a
        missing file does nothing). */
    bool loadList (const juce::File& file);
    /** The recent lists' paths, newest first. */
    juce::StringArray getRecentFiles() const;

    /** A database picked in the selector (by the user: remembered in "spotToDBdb"). */
    void databaseSelected (const juce::String& name, bool chosenByUser);
    /** ADD: runs the tag action and shows what it wrote. */
    void runTagAction();
    /** The text of the last notice shown after ADD ("Tagged:n"); empty when none was shown. */
    juce::String getLastNotice() const  { return lastNotice; }

    //==============================================================================
    // In-place renaming of a row.
    void startRename (QLSpotToDatabaseTreeItem* item);
    bool isRenaming() const noexcept  { return renameEditor != nullptr; }
    juce::TextEditor* getRenameEditor() const noexcept;
    /** Ends the rename, keeping the editor's text as the name when it is not empty and differs. */
    void commitRename();
    /** The loaded tree item that shows the node; null for none. */
    QLSpotToDatabaseTreeItem* findItem (const juce::ValueTree& node) const;
    /** Opens every field row. */
    void openTopLevelItems();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void loadRows();
    void reconcileRows();
    void saveSnapshot();
    void putFirstInRecents (const juce::File& file);
    void showOptionsMenu();
    juce::Rectangle<int> fieldsBoxBounds() const;
    void buildLayout();
    void placeRenameEditor();

    void buttonClicked (juce::Button* button) override;
    void valueChanged (juce::Value& value) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void handleAsyncUpdate() override;
    bool focusIsElsewhere() const;

    juce::ValueTree rows { "choices" }, templateRows { "choices" };
    juce::UndoManager* undoManager;
    juce::TreeView treeView;
    std::unique_ptr<QLSpotToDatabaseTreeItem> rootItem;
    std::unique_ptr<QLHQDatabaseSelector> databaseSelector;
    juce::Label dbLabel, behaviourLabel, fieldsLabel, selectLabel;
    juce::ComboBox behaviourBox;
    juce::Value behaviourValue;
    std::unique_ptr<QLInterfaceButton> optionsButton;
    juce::TextButton addButton;
    std::unique_ptr<QLHelpButton> helpButton;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    std::unique_ptr<ModalSpotTextEditor> renameEditor;
    juce::ValueTree renamedNode;
    int selectedCount = 0;
    NameList facetFieldNames, fieldList, databaseNames;
    juce::String lastNotice;

    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layout;
    QLFlexNode* fieldsNode = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLSpotToDatabaseComponent)
};
