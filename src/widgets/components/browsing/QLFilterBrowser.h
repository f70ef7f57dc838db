#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <memory>
#include <vector>

class QLSQLite;

/** One entry of a filter-browser column: a field value and the browse<i> id of that value. */
struct BrowserItem
{
    juce::String value;
    int id = 0;
};

using BrowserItems = std::vector<BrowserItem>;

/**
    One column of the filter browser: a group headed by the field's display name around a list
    of the field's values under "ALL". It knows nothing of the browse database; it reports
    selection changes, clicks, drags, the header menu and the end of a drag to the browser
    through the five callbacks the browser binds. Owned by the QLFilterBrowser as a child.
*/
class QLFilterContainer : public juce::GroupComponent,
                          public juce::ListBoxModel
{
public:
    QLFilterContainer (const juce::String& field, int index);
    ~QLFilterContainer() override;

    boost::function<void (int)> onSelectionChanged;
    boost::function<void (int)> onSearch;
    boost::function<void (QLFilterContainer*, int, int)> onDragged;
    boost::function<void (QLFilterContainer*, int, int)> onHeaderMenu;
    boost::function<void (bool, bool)> onLayout;

    /** Stores the field and heads the column with its display name. */
    void setField (const juce::String& field);
    const juce::String& getField() const noexcept  { return field; }
    int getIndex() const noexcept                  { return index; }

    /** Replaces the values the list shows (message thread only). */
    void setItems (std::shared_ptr<BrowserItems> items);
    int getNumItems() const noexcept  { return items != nullptr ? (int) items->size() : 0; }
    /** The browse id of list row `row` (row 1 is the first item; row 0 is "ALL"); 0 for none. */
    int getItemID (int row) const;
    juce::String getItemValue (int row) const;

    juce::ListBox* getListBox() noexcept  { return listBox.get(); }

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    std::unique_ptr<juce::ListBox> listBox;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;
    std::shared_ptr<BrowserItems> items;
    int index = 0;
    juce::String field;

    JUCE_DECLARE_NON_COPYABLE (QLFilterContainer)
};

/**
    The column browser above the results: one column of distinct values per chosen field, over
    the small browse database that the application controller builds from the current results
    (tables columns, browse, browse<i> and hash<i>). Choices in a column narrow the columns to
    its right; a click sends the ids of the matching records through `recordsSelected`; columns
    are dragged into a new order or given another field from their header menu, which
    `columnsChanged` reports (the controller stores the fields and hands over a new database).
    The browser only reads the database. Owned by the main content, which sets its colours and
    feeds it through setDatabase(). Message thread only.
*/
class QLFilterBrowser : public juce::Component
{
public:
    QLFilterBrowser();
    ~QLFilterBrowser() override;

    /** The matching record ids of a click, in the browse table's value order. */
    boost::signals2::signal<void (std::shared_ptr<std::vector<juce::uint32>>)> recordsSelected;
    /** The columns' fields, left to right, after a drag or a field change. */
    boost::signals2::signal<void (std::shared_ptr<juce::StringArray>)> columnsChanged;

    /** Rebuilds every column from the browse database (an empty pointer leaves none) and keeps
        the fields the header menus offer. */
    void setDatabase (boost::shared_ptr<QLSQLite> database, const juce::StringArray& availableFields);
    boost::shared_ptr<QLSQLite> getDatabase() const  { return database; }

    /** Forgets the columns and deletes their components; the database stays. */
    void clear();

    /** Refills column `column` + 1 from the choices in columns 0 to `column`; -1 fills column 0. */
    void updateColumns (int column);
    /** Sends the ids of the records that the choices in columns 0 to `column` match. */
    void searchColumn (int column);

    /** The statement that fills column `column` + 1 (column 0 for -1). */
    juce::String fillStatement (int column) const;
    /** The id query of the choices in columns `column` down to 0. */
    juce::String selectionClause (int column) const;

    int getNumColumns() const noexcept  { return columns.size(); }
    QLFilterContainer* getColumn (int position) const  { return columns[position]; }
    juce::StringArray getColumnFields() const;

    /** The header menu of a column: every available field that no other column shows and no
        ignore list names, item id = its position + 1, the column's own field ticked. */
    juce::PopupMenu buildFieldMenu (QLFilterContainer* container) const;
    /** Puts the field of menu item `itemId` into the column and reports the new columns. */
    void applyFieldMenuChoice (QLFilterContainer* container, int itemId);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void selectionChanged (int column);
    void columnDragged (QLFilterContainer* container, int x, int y);
    void layoutColumns (bool animate, bool notify);
    void showFieldMenu (QLFilterContainer* container, int screenX, int screenY);
    juce::Rectangle<int> slotFor (int position) const;
    QLFilterContainer* columnWithIndex (int index) const;

    juce::StringArray availableFields;
    boost::shared_ptr<QLSQLite> database;
    juce::Array<QLFilterContainer*> columns;
    bool orderChanged = false;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLFilterBrowser)
    JUCE_DECLARE_NON_COPYABLE (QLFilterBrowser)
};
