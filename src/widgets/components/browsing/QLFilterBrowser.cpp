/*
 * Builds a row of linked value lists over a browse database and turns the choices in them into
 * record ids. setDatabase creates the columns, binds their callbacks and fills column 0; selecting
 * "ALL" there calls selectionChanged, which fills the next column, and so on to the last. A click
 * runs searchColumn, which sends the ids out. Each column has a fixed index, which names its
 * tables, and a position in the columns array, which a drag changes; the two must not be mixed up.
 */
#include "widgets/components/browsing/QLFilterBrowser.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"

namespace
{
// A logged assertion: the mistake is recorded with its place and the browser goes on.
void filterBrowserAssertion (bool condition, const char* what, int line)
{
    if (! condition)
        juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLFilterBrowser.cpp:")
                                  + juce::String (line) + ": " + what);
}

juce::String filterBrowserDisplayName (const juce::String& field)
{
    auto app = QLApplication::getInstance();
    return app != nullptr ? app->localise (field) : field;
}

// Runs a statement and hands every row to the sink; false when it does not prepare or reports
// an error (the database layer logs it), so the caller leaves its columns as they were.
template <typename RowSink>
bool filterBrowserQuery (QLSQLite& database, const juce::String& sql, RowSink&& sink)
{
    // Rows go to the sink as they are read, so a failure halfway leaves the earlier ones there.
    // updateColumns and searchColumn therefore collect into locals and drop them on false.
    auto statement = database.prepare (sql);
    if (statement == nullptr)
        return false;

    try
    {
        if (statement->execute().isNotEmpty())
            return false;

        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            sink (row);
    }
    catch (...)
    {
        return false;
    }

    return true;
}

// The record ids of the concatenated id text: pieces up to the next comma, reading stops at the
// first empty piece (the end of the text gives one), only ids above 0 are kept.
std::shared_ptr<std::vector<juce::uint32>> filterBrowserParseIds (const juce::String& text)
{
    // "12,0,7" gives 12 and 7, "5,,9" gives only 5, and "12ab,4" gives 12 and 4, since digits
    // after the first other character are ignored.
    auto ids = std::make_shared<std::vector<juce::uint32>>();
    auto p = text.getCharPointer();

    for (;;)
    {
        if (p.isEmpty() || *p == ',')
            break;   // an empty piece ends the list

        juce::int64 value = 0;
        bool negative = false;
        bool digits = true;

        // Leading blanks and a sign, as the text-to-int conversion takes them.
        while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        if (! p.isEmpty() && (*p == '-' || *p == '+'))
            negative = (p.getAndAdvance() == '-');

        while (! p.isEmpty() && *p != ',')
        {
            const auto c = p.getAndAdvance();
            // Capping at the largest 32-bit value on every digit keeps a long run of digits from
            // overflowing: the next product still fits 64 bits.
            if (digits && c >= '0' && c <= '9')
                value = juce::jmin ((juce::int64) 0xffffffff, value * 10 + (c - '0'));
            else
                digits = false;
        }

        if (! negative && value > 0)
            ids->push_back ((juce::uint32) value);

        if (p.isEmpty())
            break;
        ++p;   // past the comma
    }

    return ids;
}
}

//==============================================================================
QLFilterContainer::QLFilterContainer (const juce::String& fieldName, int columnIndex)
    : juce::GroupComponent (fieldName, fieldName), index (columnIndex)
{
    // The container is the list's model, so the list asks it for rows and reports selection and
    // clicks to it.
    listBox = std::make_unique<juce::ListBox> ("filterListbox" + juce::String (columnIndex), this);
    addAndMakeVisible (*listBox);
    listBox->setRowHeight (16);
    listBox->setMultipleSelectionEnabled (true);
    listBox->setWantsKeyboardFocus (true);

    // A dragged column stays wholly inside the browser.
    constrainer.setMinimumOnscreenAmounts (0xffffff, 0xffffff, 0xffffff, 0xffffff);

    setWantsKeyboardFocus (false);
    // The frame itself has to take clicks, since they start a drag or open the header menu.
    setInterceptsMouseClicks (true, true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    setField (fieldName);
}

QLFilterContainer::~QLFilterContainer()
{
    // listBox is the first member and so is destroyed last, after items. Detaching the model keeps
    // the list from calling into a half-destroyed container.
    listBox->setModel (nullptr);
}

void QLFilterContainer::setField (const juce::String& newField)
{
    // The raw name is kept for comparing and reporting fields; only the heading is localised.
    field = newField;
    setText (filterBrowserDisplayName (newField));
}

void QLFilterContainer::setItems (std::shared_ptr<BrowserItems> newItems)
{
    filterBrowserAssertion (juce::MessageManager::getInstanceWithoutCreating() != nullptr
                                && juce::MessageManager::getInstance()->isThisTheMessageThread(),
                            "setItems off the message thread", __LINE__);
    items = std::move (newItems);
    // updateContent makes the list ask for its row count again; until then it does not accept rows
    // beyond the old count. The repaint shows new values even when the count is unchanged.
    listBox->updateContent();
    listBox->repaint();
}

int QLFilterContainer::getItemID (int row) const
{
    // List rows are one ahead of the items because of "ALL": with three items, rows 1 to 3 are
    // valid, and rows 0 and 4 give 0.
    if (items == nullptr || row < 1 || row > (int) items->size())
        return 0;
    return (*items)[(size_t) (row - 1)].id;
}

juce::String QLFilterContainer::getItemValue (int row) const
{
    if (items == nullptr || row < 1 || row > (int) items->size())
        return {};
    return (*items)[(size_t) (row - 1)].value;
}

int QLFilterContainer::getNumRows()
{
    // Without items the list still has its "ALL" row, so there is a row to fall back on.
    return getNumItems() + 1;
}

void QLFilterContainer::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour (findColour (juce::TextEditor::highlightColourId, true));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (listBox->findColour (juce::ListBox::textColourId, true));
    g.setFont (juce::Font ((float) (listBox->getRowHeight() - 4), juce::Font::bold));
    const juce::Rectangle<int> area (2, 0, width - 4, height);

    // Row 0 is the literal "ALL": the browse database holds no row for it.
    if (row == 0)
        g.drawText ("ALL", area, juce::Justification::centred, true);
    else
        g.drawText (getItemValue (row), area, juce::Justification::centredLeft, true);
}

void QLFilterContainer::selectedRowsChanged (int)
{
    // An empty boost::function throws when called, hence the test here and in the handlers below.
    if (onSelectionChanged)
        onSelectionChanged (index);
}

void QLFilterContainer::listBoxItemClicked (int, const juce::MouseEvent&)
{
    // The list box applies a click to its selection before it reports the click, so the search
    // sees the new choice and the later columns have already been refilled.
    if (onSearch)
        onSearch (index);
}

void QLFilterContainer::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (onSearch)
        onSearch (index);
}

void QLFilterContainer::returnKeyPressed (int)
{
    if (onSearch)
        onSearch (index);
}

void QLFilterContainer::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        if (onHeaderMenu)
            onHeaderMenu (this, event.getScreenX(), event.getScreenY());
        return;
    }

    if (event.mods.isLeftButtonDown())
    {
        // Raises the column above its neighbours for the drag without taking keyboard focus. This
        // changes the child order only; the layout follows the columns array.
        toFront (false);
        dragger.startDraggingComponent (this, event);
    }
}

void QLFilterContainer::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;

    // The column moves first, because columnDragged judges by where the column now stands.
    dragger.dragComponent (this, event, &constrainer);

    if (onDragged)
    {
        const auto inBrowser = getParentComponent() != nullptr ? event.getEventRelativeTo (getParentComponent()).getPosition()
                                                               : event.getPosition();
        onDragged (this, inBrowser.x, inBrowser.y);
    }
}

void QLFilterContainer::mouseUp (const juce::MouseEvent&)
{
    // Dropping slides the column into its slot and reports a new order, if there is one. During
    // the drag nothing is reported.
    if (onLayout)
        onLayout (true, true);
}

bool QLFilterContainer::keyPressed (const juce::KeyPress&)
{
    return false;
}

void QLFilterContainer::resized()
{
    // Leaves 20 pixels at the top for the heading and 10 at each other edge.
    listBox->setBounds (10, 20, getWidth() - 20, getHeight() - 30);
}

void QLFilterContainer::lookAndFeelChanged()
{
    juce::GroupComponent::lookAndFeelChanged();

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // findColour does not search parent components unless asked to, so the browser's colours are
    // copied into the column and its list. Without a parent, as during construction, there is
    // nothing to copy.
    setColour (juce::GroupComponent::outlineColourId, parent->findColour (juce::GroupComponent::outlineColourId));
    setColour (juce::GroupComponent::textColourId, parent->findColour (juce::GroupComponent::textColourId));
    listBox->setColour (juce::ListBox::textColourId, parent->findColour (juce::ListBox::textColourId));
    listBox->setColour (juce::ListBox::backgroundColourId, parent->findColour (juce::ListBox::backgroundColourId));
    listBox->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, parent->findColour (juce::ScrollBar::thumbColourId));
}

//==============================================================================
QLFilterBrowser::QLFilterBrowser()
{
    setOpaque (true);
}

QLFilterBrowser::~QLFilterBrowser()
{
    clear();
    database = nullptr;
}

void QLFilterBrowser::clear()
{
    // Animations stop first, without jumping to their targets, as the components are about to be
    // deleted.
    animator.cancelAllAnimations (false);
    // The array holds plain pointers and the child list does the deleting. Emptying the array
    // first means that no lookup can return a column being destroyed.
    columns.clear();
    deleteAllChildren();
}

void QLFilterBrowser::setDatabase (boost::shared_ptr<QLSQLite> newDatabase, const juce::StringArray& fields)
{
    clear();
    availableFields = fields;
    database = std::move (newDatabase);

    if (database == nullptr)
        return;

    juce::StringArray names;
    filterBrowserQuery (*database, "select `field` from `columns`",
                        [&names] (const SQLiteRow& row) { names.add (sqliteRowGetString (row, 0)); });

    for (const auto& name : names)
    {
        // An empty row gets no column; the later columns are numbered without a gap.
        if (name.isEmpty())
            continue;

        // The index is the count before adding, so it starts out equal to the position. It stays
        // with the column through drags, because browse<i> and hash<i> are named after it.
        auto* column = new QLFilterContainer (name, columns.size());
        columns.add (column);
        addAndMakeVisible (column);

        juce::WeakReference<QLFilterBrowser> self (this);
        column->onSelectionChanged = [self] (int c) { if (self != nullptr) self->selectionChanged (c); };
        column->onSearch = [self] (int c) { if (self != nullptr) self->searchColumn (c); };
        column->onDragged = [self] (QLFilterContainer* f, int x, int y) { if (self != nullptr) self->columnDragged (f, x, y); };
        column->onHeaderMenu = [self] (QLFilterContainer* f, int x, int y) { if (self != nullptr) self->showFieldMenu (f, x, y); };
        column->onLayout = [self] (bool animate, bool notify) { if (self != nullptr) self->layoutColumns (animate, notify); };
    }

    // The columns had no parent when they were constructed; this makes them copy the browser's
    // colours now.
    sendLookAndFeelChange();
    // The callbacks must be bound by now: selecting "ALL" in column 0 fills the remaining columns
    // through them.
    updateColumns (-1);
    layoutColumns (false, false);
}

juce::String QLFilterBrowser::fillStatement (int column) const
{
    // The first column has nothing to its left to narrow it, so it takes every value.
    if (column < 0)
        return "select id,`value`from browse0 order by value";

    const juce::String k (column + 1);
    // In hash<k>, id is a row of browse and anID the id of its value in browse<k>. The inner query
    // finds the rows that match the choices so far, the outer one the values they hold in this
    // column.
    return "select id,`value` from browse" + k + " where id in (select anID from hash" + k
           + " where id in(" + selectionClause (column) + ")) order by value";
}

juce::String QLFilterBrowser::selectionClause (int column) const
{
    juce::StringArray parts;

    // One query per column, intersected, so a row must match them all. With "ALL" in column 0 and
    // ids 7 and 9 chosen in column 1, the result is "select id from hash1 where anID in (7,9)
    // intersect select id from hash0 where anID > (0)".
    for (int i = column; i >= 0; --i)
    {
        juce::String part ("select id from hash" + juce::String (i) + " where anID ");
        auto* container = columnWithIndex (i);
        auto* list = container != nullptr ? container->getListBox() : nullptr;
        const auto selected = list != nullptr ? list->getSelectedRows() : juce::SparseSet<int>();

        filterBrowserAssertion (! selected.isEmpty(), "selection clause of a column without a selected row", __LINE__);

        // A column with no selection, or none with that index, counts as "ALL". Value ids have to
        // be above 0 for this condition to take them in.
        if (selected.isEmpty() || selected.contains (0))
        {
            part << "> (0)";
        }
        else
        {
            juce::StringArray ids;
            // selected[r] is the row number of the r-th selected row, which getItemID turns into
            // the value's id.
            for (int r = 0; r < selected.size(); ++r)
                ids.add (juce::String (container->getItemID (selected[r])));
            part << "in (" << ids.joinIntoString (",") << ")";
        }

        parts.add (part);
    }

    return parts.joinIntoString (" intersect ");
}

void QLFilterBrowser::updateColumns (int column)
{
    const auto target = column < 0 ? 0 : column + 1;
    // The target is looked up by index, so after a drag the column refilled need not be the next
    // one on screen. After the last index there is none, and the cascade ends.
    auto* container = columnWithIndex (target);

    if (database == nullptr || container == nullptr)
        return;

    auto items = std::make_shared<BrowserItems>();
    const auto ok = filterBrowserQuery (*database, fillStatement (column), [&items] (const SQLiteRow& row)
    {
        items->push_back ({ sqliteRowGetString (row, 1), sqliteRowGetString (row, 0).getIntValue() });
    });

    // On failure the column keeps its old list and selection.
    if (! ok)
        return;

    juce::Logger::writeToLog ("QLFilterBrowser::updateColumns:" + juce::String (column));

    // The container may have gone while the query ran only if a callback rebuilt the browser.
    container = columnWithIndex (target);
    filterBrowserAssertion (container != nullptr, "the filled column is gone", __LINE__);
    if (container == nullptr)
        return;

    // Each selection change cascades: this column ends on "ALL" and every later column is
    // refilled for it in turn.
    container->getListBox()->deselectAllRows();
    // The old selection had to go first: rows are selected by number and would point at other
    // values in the new list.
    container->setItems (items);
    // In a new column this selection starts the cascade. In one that had a selection, the
    // deselection above has already brought back "ALL" through selectionChanged, and this call
    // changes nothing.
    container->getListBox()->selectRow (0, false, true);
}

void QLFilterBrowser::selectionChanged (int column)
{
    auto* container = columnWithIndex (column);
    auto* list = container != nullptr ? container->getListBox() : nullptr;

    filterBrowserAssertion (list != nullptr, "a column without a list box", __LINE__);
    if (list == nullptr)
        return;

    // Either change below calls back here for the same column, which then does the rest.
    if (list->getNumSelectedRows() == 0)
    {
        // Keeps at least one row selected. If the list has no rows yet, the call has no effect and
        // the method carries on, with the empty selection counting as "ALL".
        list->selectRow (0, false, true);
        if (list->getNumSelectedRows() > 0)
            return;
    }

    const auto selected = list->getSelectedRows();
    // "ALL" excludes other rows: adding row 3 to it gives rows 0 and 3, which falls back to row 0
    // alone.
    if (selected.contains (0) && selected.size() > 1)
    {
        list->selectRow (0, false, true);
        return;
    }

    if (column < columns.size() - 1)
        updateColumns (column);
}

void QLFilterBrowser::searchColumn (int column)
{
    if (database == nullptr || columnWithIndex (column) == nullptr)
        return;

    // group_concat joins the id texts of the matching rows with commas, so "4,9" and "12" become
    // "4,9,12" for the parser.
    const auto sql = "select group_concat(ids) from browse where id in (" + selectionClause (column)
                     + ") order by value0,value1,value2";

    bool hasRow = false;
    juce::String text;
    const auto ok = filterBrowserQuery (*database, sql, [&] (const SQLiteRow& row)
    {
        if (! hasRow)
            text = sqliteRowGetString (row, 0);
        hasRow = true;
    });

    // A failed query sends nothing, while an empty text still sends an empty list, so that
    // listeners learn that nothing matched.
    if (ok && hasRow)
        recordsSelected (filterBrowserParseIds (text));
}

void QLFilterBrowser::columnDragged (QLFilterContainer* container, int, int)
{
    const auto n = columns.indexOf (container);
    if (n < 0)
        return;

    // The middle of the moved column decides, not the pointer. With columns 100 wide, column 0
    // dragged to x = 60 has its centre at 110, inside column 1, and takes its place.
    const auto centre = container->getX() + container->getWidth() / 2;

    for (int i = 0; i < columns.size(); ++i)
    {
        if (i == n)
            continue;

        auto* other = columns.getUnchecked (i);
        if (centre > other->getX() && centre < other->getRight())
        {
            // Takes the column out and puts it back at i, so those in between shift by one. The
            // positions in this loop are stale afterwards, hence the return.
            columns.move (n, i);
            orderChanged = true;
            // The dragged column snaps to its new slot as well; the next drag event brings it back
            // under the pointer.
            layoutColumns (false, false);
            return;
        }
    }
}

juce::Rectangle<int> QLFilterBrowser::slotFor (int position) const
{
    // The division drops the remainder: 500 pixels for three columns gives 166 each and leaves 2
    // free at the right. jmax avoids dividing by zero when there are no columns.
    const auto w = getWidth() / juce::jmax (1, columns.size());
    return { position * w, 0, w, getHeight() };
}

void QLFilterBrowser::layoutColumns (bool animate, bool notify)
{
    if (columns.isEmpty())
        return;

    for (int i = 0; i < columns.size(); ++i)
    {
        auto* column = columns.getUnchecked (i);
        if (animate)
            animator.animateComponent (column, slotFor (i), 1.0f, 150, false, 1.0, 1.0);
        else
            column->setBounds (slotFor (i));
    }

    // orderChanged stays set through layouts that do not notify, so several swaps in one drag give
    // a single report.
    if (notify && orderChanged)
    {
        // Cleared before the signal, because a handler may call setDatabase and come back into
        // this method.
        orderChanged = false;
        columnsChanged (std::make_shared<juce::StringArray> (getColumnFields()));
    }
}

juce::StringArray QLFilterBrowser::getColumnFields() const
{
    juce::StringArray fields;
    for (auto* column : columns)
        fields.add (column->getField());
    return fields;
}

juce::PopupMenu QLFilterBrowser::buildFieldMenu (QLFilterContainer* container) const
{
    juce::PopupMenu menu;
    auto app = QLApplication::getInstance();
    const auto ignored = app != nullptr ? app->getIgnoredFields() : juce::StringArray();
    const auto ignoredFilter = app != nullptr ? app->getIgnoredFilterFields() : juce::StringArray();

    for (int i = 0; i < availableFields.size(); ++i)
    {
        const auto& name = availableFields[i];
        bool shownElsewhere = false;

        for (auto* column : columns)
            if (column != container && column->getField() == name)
                shownElsewhere = true;

        if (shownElsewhere || ignored.contains (name) || ignoredFilter.contains (name))
            continue;

        // Ids count skipped fields too, so they map straight back to availableFields: if the
        // second of three is shown elsewhere, the items are 1 and 3. Id 0 is left free, as the
        // menu returns it when dismissed.
        menu.addItem (i + 1, filterBrowserDisplayName (name), true,
                      container != nullptr && container->getField() == name);
    }

    return menu;
}

void QLFilterBrowser::applyFieldMenuChoice (QLFilterContainer* container, int itemId)
{
    // The columns may have been rebuilt since the menu was made, so the pointer is only compared
    // until it is known to be one of them.
    if (itemId < 1 || itemId > availableFields.size() || ! columns.contains (container))
        return;

    // Choosing the field the column already shows still reports: the owner rebuilds anyway.
    orderChanged = true;
    // Only the name and heading change here; the list shows the old field's values until
    // setDatabase is called again.
    container->setField (availableFields[itemId - 1]);
    layoutColumns (false, true);
}

void QLFilterBrowser::showFieldMenu (QLFilterContainer* container, int screenX, int screenY)
{
    auto menu = buildFieldMenu (container);
    juce::WeakReference<QLFilterBrowser> self (this);
    juce::Component::SafePointer<QLFilterContainer> column (container);

    // The menu returns at once and the choice comes later, when the browser or the column may be
    // gone; both are checked before use.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ screenX, screenY, 0, 0 }),
                        [self, column] (int result)
                        {
                            if (self != nullptr && column != nullptr && result > 0)
                                self->applyFieldMenuChoice (column.getComponent(), result);
                        });
}

QLFilterContainer* QLFilterBrowser::columnWithIndex (int index) const
{
    // A search is needed because a column's position stops matching its index once columns have
    // been dragged.
    for (auto* column : columns)
        if (column->getIndex() == index)
            return column;
    return nullptr;
}

void QLFilterBrowser::paint (juce::Graphics& g)
{
    // The component is declared opaque, so it has to fill its whole area, including the strip
    // right of the last column.
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void QLFilterBrowser::resized()
{
    // Resizing places the columns directly and leaves a pending order change for the drop to
    // report.
    layoutColumns (false, false);
}
