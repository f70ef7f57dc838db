#pragma once

#include "QLJuce.h"

class AppDelegate;
class QLDatabaseController;

/**
    The model of the main results table: one row per record of the current database's result
    list. It reports selection and playback to the application controller (its delegate), keeps
    the undo history of record edits made from the list, and knows the field of the column last
    chosen. The controller makes one over the content's results table when the content is
    attached, connects setDatabase to its database-selected signal and owns the model.

    The main-window issue completes the drawing and editing; message thread only.
*/
class QLListboxModel : public juce::TableListBoxModel
{
public:
    QLListboxModel (juce::TableListBox* table, AppDelegate* delegate);
    ~QLListboxModel() override;

    /** Follows the current database (null when none): the rows are its result list. */
    void setDatabase (QLDatabaseController* database, int databaseType);
    QLDatabaseController* getDatabase() const noexcept  { return database; }

    /** Re-reads the rows and repaints the table. */
    void refresh();

    /** Drops queued artwork loads and the pending row work. */
    void cancelPendingWork();

    juce::UndoManager& getUndoManager() noexcept  { return undoManager; }

    juce::String getCurrentField() const  { return currentField; }
    void setCurrentField (const juce::String& field)  { currentField = field; }

    AppDelegate* getDelegate() const noexcept  { return delegate; }
    juce::TableListBox* getTable() const noexcept  { return table; }

    /** The row whose work is still to be done, -1 for none. */
    int pendingRow = -1;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    juce::TableListBox* table;
    AppDelegate* delegate;
    QLDatabaseController* database = nullptr;
    int databaseType = 4;
    juce::UndoManager undoManager;
    juce::String currentField;

    JUCE_DECLARE_NON_COPYABLE (QLListboxModel)
};
