/*
 * Feeds a table from a database: the row count and cell text are read from it on each call, with
 * no copy kept here, and selection changes go on to the delegate. The model attaches itself to the
 * table when made.
 */
#include "app/QLListboxModel.h"

#include "controller/services/AppDelegate.h"
#include "database/controller/QLDatabaseController.h"

QLListboxModel::QLListboxModel (juce::TableListBox* tableToShow, AppDelegate* delegateToUse)
    : table (tableToShow), delegate (delegateToUse)
{
    if (table != nullptr)
        table->setModel (this);
}

QLListboxModel::~QLListboxModel()
{
    // Another model may have taken the table over since; that one must stay attached.
    if (table != nullptr && table->getModel() == this)
        table->setModel (nullptr);
}

// The pending row and undo history belong to the previous database, so both go before the table
// reads the new one; a null database empties the table.
void QLListboxModel::setDatabase (QLDatabaseController* newDatabase, int newType)
{
    database = newDatabase;
    databaseType = newType;
    cancelPendingWork();
    undoManager.clearUndoHistory();
    refresh();
}

void QLListboxModel::refresh()
{
    if (table == nullptr)
        return;

    table->updateContent();
    table->repaint();
}

void QLListboxModel::cancelPendingWork()
{
    pendingRow = -1;
}

int QLListboxModel::getNumRows()
{
    return database != nullptr ? database->recordCount() : 0;
}

void QLListboxModel::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    if (selected && table != nullptr)
        g.fillAll (table->findColour (juce::TextEditor::highlightColourId));
}

void QLListboxModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    if (database == nullptr || table == nullptr)
        return;

    // The column's header name doubles as the database field name, so renaming a header changes
    // which field is read.
    const auto field = table->getHeader().getColumnName (columnId);
    const auto recID = database->recIDAtIndex (row);

    if (field.isEmpty() || recID <= 0)
        return;

    g.setColour (table->findColour (juce::ListBox::textColourId));
    g.drawText (database->getFieldForRecID (recID, field), 2, 0, width - 4, height,
                juce::Justification::centredLeft, true);
}

void QLListboxModel::selectedRowsChanged (int lastRowSelected)
{
    if (delegate != nullptr)
        delegate->selectionChanged (lastRowSelected);
}
