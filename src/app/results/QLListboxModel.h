#pragma once

#include "QLJuce.h"

#include "app/results/QLRecordIdCache.h"
#include "app/preferences/QLApplication.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class AppDelegate;
class ArtworkThread;
class DatabaseProvider;
class LuaWorkQueue;
class TextEditComponent;
class UCSTypeAheadEditor;
class QLBatchHelper;
class QLCFDictionary;
class QLDatabaseController;
class QLSpectrogramCache;
class QLWaveformCache;

/**
    The model of the main results table: one row per record id of the current database's result
    list, in the list's own order (the model never sorts). It fetches the display fields of the
    rows as they are painted (one query a row; on a shared MySQL server with "lazyLoadMySQL" on,
    one batched query once painting has paused for 50 ms) and keeps the 5000 most recently used
    rows and paths; draws the played, marked and selected states; places the mark buttons and the
    waveform, spectrogram and field cells; defers the selection callback while a navigation key
    is held; and stores the column layout of each database under displayPrefs/browserFieldPrefs.
    It owns the picture caches the cells read (waveform, spectrogram, artwork).

    The application controller makes one over the content's results table when the content is
    attached, connects setDatabase to its database-selected signal, acts as its delegate and owns
    it. Message thread only; the artwork and the picture caches work on threads of their own.
*/
class QLListboxModel : public juce::TableListBoxModel,
                       public juce::Button::Listener,
                       public juce::TableHeaderComponent::Listener,
                       public juce::KeyListener,
                       public juce::Value::Listener,
                       public juce::ValueTree::Listener,
                       public juce::AsyncUpdater
{
public:
    using Record = boost::shared_ptr<QLCFDictionary>;

    static constexpr int waveformColumn = 251, spectrogramColumn = 252, artworkColumn = 253,
                         spectralSearchColumn = 254, markColumn = 255;
    static constexpr int cacheCapacity = 5000;
    static constexpr int maxPendingRows = 500;
    static constexpr int gridColourId = 0x1000501;

    QLListboxModel (juce::TableListBox* table, AppDelegate* delegate);
    ~QLListboxModel() override;

    /** Follows the current database (null when none): the rows are its result list. */
    void setDatabase (QLDatabaseController* database, int databaseType);
    QLDatabaseController* getDatabase() const noexcept  { return database; }

    /** Switches the rows to another provider (null for none); the database type stays. */
    void setDataProvider (DatabaseProvider* provider);
    DatabaseProvider* getProvider() const noexcept  { return provider; }
    bool isLazy() const noexcept                    { return lazy; }

    /** Re-reads the rows and repaints the table. */
    void refresh();

    /** Forgets cached rows, paths, colours and pictures and every pending row. */
    void cancelPendingWork();

    juce::UndoManager& getUndoManager() noexcept  { return undoManager; }

    /** The field of the column last clicked (empty before any click). */
    juce::String getCurrentField() const  { return currentField; }
    void setCurrentField (const juce::String& field)  { currentField = field; }

    AppDelegate* getDelegate() const noexcept  { return delegate; }
    juce::TableListBox* getTable() const noexcept  { return table; }

    /** The row whose work is still to be done, -1 for none. */
    int pendingRow = -1;

    //==============================================================================================
    /** Stores the row height for the current database and gives it to the table. */
    void setRowHeight (int height);
    void setForceRefresh (bool shouldForce)  { forceRefresh = shouldForce; }

    juce::String getClickedFieldName() const;
    juce::String getClickedFieldDisplayName() const;
    int getClickedRow() const noexcept     { return clickedRow; }
    int getClickedColumn() const noexcept  { return clickedColumn; }

    juce::Font getFont() const  { return font; }

    // The results font, which the main content sets from v5Prefs "tableFont" and
    // "tableFontSize"; the size and the bold flag are process-wide (message thread).
    void setFont (const juce::Font& newFont)  { font = newFont; }
    static float& resultsFontSize() noexcept  { static float size = 12.0f; return size; }
    static bool& resultsFontBold() noexcept   { static bool bold = false; return bold; }
    juce::Colour getTextColour (int row, int recordId, bool selected);
    juce::Colour getGridColour() const;

    /** The row's display fields for painting: null for an id of 0 or less, and always null in
        lazy mode (the row fills in when its batch has arrived). */
    Record fetchRecord (int recordId);
    juce::String getFieldNameForColumn (int columnId) const;
    /** The file path of a record, from the path cache or else the provider (then cached). */
    juce::String pathForRecord (int recordId);

    void clearImageCaches();
    void rebuildColumnMap (juce::TableHeaderComponent& header);
    /** Writes the header's visible columns as the current database's stored layout. */
    void saveColumnLayout();

    QLRecordIdCache<Record>& getRecordCache() noexcept        { return recordCache; }
    QLRecordIdCache<juce::String>& getPathCache() noexcept    { return pathCache; }
    QLWaveformCache* getWaveformCache() const noexcept         { return waveformCache.get(); }
    QLSpectrogramCache* getSpectrogramCache() const noexcept   { return spectrogramCache.get(); }
    ArtworkThread* getArtworkThread() const noexcept           { return artworkThread.get(); }
    const juce::StringArray& getDisplayFields() const noexcept { return displayFields; }
    int getNumPendingIds() const noexcept                      { return pendingIds.countNumberOfSetBits(); }

    /** The record id of the mark just toggled, -1 otherwise; field cells listen to it. */
    juce::Value& getMarkedValue() noexcept  { return markedValue; }
    juce::Value& getRowHeightValue() noexcept  { return rowHeightValue; }

    /** Whether even rows take the customisation's alternate background; process-wide, set by
        the main content, off until set. */
    static void setAlternatingRowColours (bool shouldAlternate) noexcept;
    static bool getAlternatingRowColours() noexcept;

    /** What tells a held navigation key (JUCE's key state by default); tests give their own. */
    std::function<bool (int keyCode)> isKeyDown;

    //==============================================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    juce::String getCellTooltip (int row, int columnId) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    void listWasScrolled() override {}
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    void tableColumnsChanged (juce::TableHeaderComponent*) override;
    void tableColumnsResized (juce::TableHeaderComponent*) override;
    void tableSortOrderChanged (juce::TableHeaderComponent*) override {}

    bool keyPressed (const juce::KeyPress&, juce::Component*) override  { return false; }
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

    void valueChanged (juce::Value&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;

    //==============================================================================================
    // Editing and the context menu (QLListboxModelEditing.cpp). The edits change the selected
    // rows on a private Lua work queue while a modal "Changing Metadata" window is up, and are
    // recorded in the undo manager; rows whose record id is 0 or less are skipped.

    /** Runs an assignment script (one that defines processMetadata) over the selected rows; an
        empty script is refused. */
    void executeAssignmentScript (const juce::String& script);
    /** Sets one field of the selected rows; an empty value clears it. A known "CatID" sets the
        fields its category implies. */
    void setField (const juce::String& field, const juce::String& value);
    /** Sets the fields of the tree's children ("name", "value") on the selected rows. */
    void applyFieldValues (const juce::ValueTree& fieldValues);
    /** Opens the floating editor over the last clicked cell, for every selected row. */
    void editClickedField();
    /** "FieldName", "FieldContents" and "RecID" of the last clicked cell (a copy). */
    juce::ValueTree getSingleEditTree();

    /** The right-click menu of the last clicked cell, built for the current user's rights. */
    juce::PopupMenu buildContextMenu();
    /** What a choice of that menu does (commands are the command manager's). */
    void contextMenuResult (int result);
    /** How the menu is shown: asynchronously at the mouse, by default; tests replace it. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showContextMenu;

    /** A Lua chunk whose processMetadata returns true and a table setting each pair's field
        to its value; with nullForEmpty an empty value becomes ql.null (the field is cleared).
        Names and values are written as escaped Lua string literals. */
    static juce::String buildAssignmentScript (const juce::StringPairArray& pairs, bool nullForEmpty);
    /** A Lua string literal that reads back as exactly the text, whatever it holds. */
    static juce::String luaStringLiteral (const juce::String& text);
    /** The floating editor's screen rectangle for a cell already in screen coordinates (y moved
        below it, at least 500 wide around its centre, fitted to the user area, at least 100). */
    static juce::Rectangle<int> floatingEditorBounds (juce::Rectangle<int> cellOnScreen, juce::Rectangle<int> userArea);
    static constexpr const char* mixedValuesText = "MIXED VALUES";

    UCSTypeAheadEditor* getUCSEditor() const noexcept;
    TextEditComponent* getTextEditor() const noexcept;

private:
    struct EditingParts;
    struct EditingPartsDeleter { void operator() (EditingParts*) const; };
    EditingParts& editingParts();
    void handleCellClick (const juce::MouseEvent&);
    /** The record's text of the field for a facet filter (its display fields, else the field). */
    juce::String recordValueForFacet (int recordId, const juce::String& field);
    std::vector<int> selectedRecordIds() const;
    /** The shared run: the modal window, the private queue, the 20 ms message-loop steps. */
    void runOverSelection (const juce::String& logLine, const std::function<void (LuaWorkQueue&, const std::vector<int>&)>& queueWork);
    std::unique_ptr<EditingParts, EditingPartsDeleter> editing;

private:
    void loadDisplayFieldsIfEmpty();
    void applyColour (const juce::String& property);
    juce::Colour overrideColour (const juce::String& name) const;
    bool isMarked (int recordId) const;
    void paintArtwork (juce::Graphics&, int row, int width, int height);
    void drawPlaceholder (juce::Graphics&, int height);
    void onBatchTimer();

    juce::TableListBox* table;
    AppDelegate* delegate;
    QLDatabaseController* database = nullptr;
    int databaseType = 4;
    DatabaseProvider* provider = nullptr;
    bool lazy = false;
    QLApplication::Ptr application;

    std::map<int, juce::String> columnMap;
    juce::BigInteger pendingIds;
    std::atomic<int> fetchAllowed { 0 };
    int clickedColumn = -1, clickedRow = -1;
    juce::Font font { 14.0f };
    juce::StringArray displayFields;
    std::unique_ptr<ArtworkThread> artworkThread;
    juce::Image placeholder;
    Record currentRecord;

    QLRecordIdCache<Record> recordCache { cacheCapacity };
    QLRecordIdCache<juce::String> pathCache { cacheCapacity };

    juce::UndoManager undoManager;
    std::map<juce::String, juce::Colour> colourOverrides;
    std::unique_ptr<QLBatchHelper> batchHelper;
    juce::Value markedValue { juce::var (-1) }, rowHeightValue;
    bool forceRefresh = false;
    juce::String currentField;

    int colourCacheRow = -1;
    juce::Colour cachedColour;
    int lastSelectedRow = -1;
    bool selectionDeferred = false;

    juce::ValueTree coloursTree;
    std::unique_ptr<QLSpectrogramCache> spectrogramCache;
    std::unique_ptr<QLWaveformCache> waveformCache;
    boost::signals2::scoped_connection spectroConnection, waveformConnection;

    JUCE_DECLARE_NON_COPYABLE (QLListboxModel)
};
