/*
 * Turns a choice made over the results table (an alt-click, a context menu item, text returned by
 * a floating editor) into a facet filter or a metadata edit of the selected rows. Building the
 * menu leaves behind the field, values and id limits that its result handler later needs to decode
 * the chosen id, so the two belong together. An edit becomes either a Lua script or a dictionary
 * of fields, and runOverSelection feeds it to a private work queue, keeping the message loop
 * turning until the records are done. It then drops the model's cached rows and announces the
 * change. Callers open the undo transaction first, so one edit over many rows is undone in one
 * step.
 */
#include "app/results/QLListboxModel.h"

#include "app/startup/HQInitializer.h"
#include "app/hooks/QLUserRights.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/preferences/QLApplication.h"
#include "controller/delegates/AppDelegate.h"
#include "database/controller/DatabaseProvider.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/categories/CatFullBuilder.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/displays/QLDisplays.h"
#include "scripting/host/LuaWorkQueue.h"
#include "scripting/host/QLScriptMenu.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "tags/suggest/QLTypeAheadPrefs.h"
#include "tags/suggest/TextEditComponent.h"
#include "tags/suggest/UCSTypeAheadEditor.h"

#include <boost/make_shared.hpp>

#include <map>

namespace
{
constexpr int lbeFindSameItem = 1;
// Item ids are all that a menu choice returns, so each kind of item has a range of its own and
// contextMenuResult tells them apart by number.
constexpr int lbeFirstScriptItem = 777, lbeLastScriptItem = 999;
constexpr int lbeFirstCategoryItem = 2000, lbeFirstLocalisedItem = 4000;
constexpr int lbeFirstCommandItem = 8192, lbeLastCommandItem = 8388;
// 0x3000 is 12288; with CatID items starting at 10000, there is room for 2288 of those below the
// value items.
constexpr int lbeFirstValueItem = 0x3000;
constexpr int lbeFirstCatIdItem = 10000;
constexpr int lbeFocusResultsCommand = 8368;
constexpr int lbeStepMs = 20;

void lbeAddCommand (juce::PopupMenu& menu, int commandId)
{
    // Without a command manager the item is simply left out of the menu.
    if (auto* commands = HQInitializer::getCommandManager())
        menu.addCommandItem (commands, commandId);
}

void lbeInvokeFocusResults()
{
    // After the current message: the editor that committed is still on the call stack.
    juce::MessageManager::callAsync ([]
    {
        // Looked up when the callback runs rather than when it is posted, because the manager may
        // have gone in between.
        if (auto* commands = HQInitializer::getCommandManager())
            commands->invoke (juce::ApplicationCommandTarget::InvocationInfo (lbeFocusResultsCommand), true);
    });
}

void lbeRefreshFacets (const juce::StringPairArray& pairs)
{
    // The hook is optional. It gets the names of the assigned fields, not their values.
    if (auto& refresh = TrellisContentHooks::get().refreshAssignedFacets)
        refresh (pairs.getAllKeys());
}

juce::String lbeLanguageOf (const juce::String& field)
{
    // Splits at the first underscore only: "CategoryFull_pt_BR" gives "pt_BR", and "Category"
    // gives an empty string.
    return field.containsChar ('_') ? field.fromFirstOccurrenceOf ("_", false, false) : juce::String();
}
}

//==================================================================================================
/** What the editing side of the model makes on first use and keeps. */
struct QLListboxModel::EditingParts
{
    std::unique_ptr<CatFullBuilder> categoryBuilder;
    std::unique_ptr<QLScriptMenu> scriptMenu;
    // Both editors are kept after they are hidden and replaced at the next opening, because their
    // own callbacks may still be running when they are dismissed.
    std::unique_ptr<UCSTypeAheadEditor> ucsEditor;
    std::unique_ptr<TextEditComponent> textEditor;
    // Keeps its properties between calls; getSingleEditTree updates it and hands out a copy.
    juce::ValueTree singleEditTree { "singleEditVT" };

    // What the last context menu offered, for its result.
    juce::String menuField;
    // In menu order: the value at index i belongs to item lbeFirstValueItem + i.
    juce::StringArray assignValues;
    // Item id to the text that getLocalizedAssignment takes; filled by buildLocalizedMenu.
    std::map<int, juce::String> localisedCategories;
    int categoryLimit = 0;
    // Bounds the index worked out from a CatID item; 0 when the last menu offered none.
    int catIdCount = 0;

    // Lets a menu that is still open find out that the model has gone.
    std::shared_ptr<int> alive = std::make_shared<int> (0);
};

void QLListboxModel::EditingPartsDeleter::operator() (EditingParts* parts) const
{
    // EditingParts is only declared in the header, and deleting it needs the full type. This
    // deleter keeps the delete where the type is complete.
    delete parts;
}

QLListboxModel::EditingParts& QLListboxModel::editingParts()
{
    if (editing == nullptr)
        editing.reset (new EditingParts());
    return *editing;
}

UCSTypeAheadEditor* QLListboxModel::getUCSEditor() const noexcept
{
    // Null until such an editor has first been opened. Afterwards it stays set while the editor is
    // hidden, so a result here does not mean that one is on screen.
    return editing != nullptr ? editing->ucsEditor.get() : nullptr;
}

TextEditComponent* QLListboxModel::getTextEditor() const noexcept
{
    return editing != nullptr ? editing->textEditor.get() : nullptr;
}

std::vector<int> QLListboxModel::selectedRecordIds() const
{
    std::vector<int> ids;
    if (table == nullptr || provider == nullptr)
        return ids;

    // The set is ordered, so the ids come out in row order from the top. Rows without a usable id
    // are dropped, which can make the list shorter than the selection.
    const auto rows = table->getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (const int recordId = provider->recIDAtIndex (rows[i]); recordId > 0)
            ids.push_back (recordId);
    return ids;
}

//==================================================================================================
juce::String QLListboxModel::recordValueForFacet (int recordId, const juce::String& field)
{
    // Needs a provider: it is used without a test, and both callers get here only with a record id
    // above 0, which they can only have from a provider. The display fields have to be loaded
    // before they are passed to the read below.
    loadDisplayFieldsIfEmpty();
    const auto record = provider->getRecordFields (recordId, displayFields);
    if (record != nullptr && record->hasKey (field))
        return record->getString (field);

    // A value-list field is kept in a table of its own, which the display-field read may leave
    // out; the single-field read joins it.
    return provider->getFieldForRecID (recordId, field);
}

void QLListboxModel::handleCellClick (const juce::MouseEvent& event)
{
    if (columnMap.empty())
        return;

    if (event.mods.isLeftButtonDown() && event.mods.isAltDown())
    {
        // Relies on clickedRow and clickedColumn already holding the cell of this click; the event
        // is only asked for its buttons and modifier keys.
        const auto field = getFieldNameForColumn (clickedColumn);
        // A missing provider gives -1, so the single test below covers both that and a row without
        // a record.
        const int recordId = provider != nullptr ? provider->recIDAtIndex (clickedRow) : -1;
        if (recordId <= 0 || delegate == nullptr || field.isEmpty())
            return;

        const juce::var value = recordValueForFacet (recordId, field);

        // With Ctrl the filter goes to setFacetFilter, without it to addFacetFilter.
        if (event.mods.isCtrlDown())
            delegate->setFacetFilter (field, value);
        else
            delegate->addFacetFilter (field, value, false);
        return;
    }

    if (event.mods.isRightButtonDown())
    {
        auto menu = buildContextMenu();
        // The menu is asynchronous and may outlast the model. The callback must hold the token
        // weakly: a shared pointer here would keep it alive, and expired() could not report that
        // the model has gone.
        std::weak_ptr<int> alive = editingParts().alive;
        auto onResult = [this, alive] (int result)
        {
            if (! alive.expired())
                contextMenuResult (result);
        };

        if (showContextMenu)
            showContextMenu (menu, onResult);
        else
            menu.showMenuAsync (QLDialogPlacement::menuAtPointer(), onResult);
    }
}

//==================================================================================================
juce::PopupMenu QLListboxModel::buildContextMenu()
{
    auto& parts = editingParts();
    const auto field = getFieldNameForColumn (clickedColumn);
    const auto displayName = application->localise (field);
    const bool canEdit = QLUserRights::current ("editRecords");
    const bool selected = table != nullptr && table->getNumSelectedRows() > 0;

    // The field is remembered so that the choice applies to the column the menu was built for,
    // even if another one is clicked meanwhile. The rest is reset so that ids left from an earlier
    // menu find nothing to match.
    parts.menuField = field;
    parts.assignValues.clear();
    parts.localisedCategories.clear();
    parts.categoryLimit = 0;
    parts.catIdCount = 0;

    juce::PopupMenu menu;

    if (canEdit)
    {
        // Made once and kept, since contextMenuResult asks the same builder to turn a chosen id or
        // index into an assignment.
        if (parts.categoryBuilder == nullptr)
            parts.categoryBuilder = std::make_unique<CatFullBuilder>();
        auto& builder = *parts.categoryBuilder;

        const auto catIds = builder.getCatIdList();
        parts.catIdCount = catIds.size();
        if (! catIds.isEmpty())
        {
            juce::PopupMenu catIdMenu;
            // The item id carries the list index: the third CatID gets 10002, and the result
            // handler subtracts 10000 to get back to index 2.
            for (int i = 0; i < catIds.size(); ++i)
                catIdMenu.addItem (lbeFirstCatIdItem + i, catIds[i]);
            menu.addSubMenu ("CatID Assign", catIdMenu);
        }

        const auto categories = builder.getCategoryMenu();
        parts.categoryLimit = CatFullBuilder::maxMenuItemId (categories);
        if (categories.getNumItems() > 0)
            menu.addSubMenu ("CategoryFull Assign", categories);

        // Only a column with a language suffix gets this additional menu; the plain "CategoryFull"
        // column does not match the prefix with its underscore.
        if (field.startsWith ("CategoryFull_"))
        {
            const auto localised = builder.buildLocalizedMenu (lbeLanguageOf (field), parts.localisedCategories);
            if (localised.getNumItems() > 0)
                menu.addSubMenu ("CategoryFull Assign", localised);
        }
    }

    if (parts.scriptMenu == nullptr)
        parts.scriptMenu = std::make_unique<QLScriptMenu>();
    const auto scripts = parts.scriptMenu->buildMenu();
    if (scripts.getNumItems() > 0)
    {
        menu.addSeparator();
        // Shown but disabled when no row is selected, since the scripts run on the selection.
        menu.addSubMenu ("Execute Script", scripts, selected);
    }

    menu.addItem (lbeFindSameItem, "Find same " + displayName);
    lbeAddCommand (menu, 8379);

    // "UserComments" is the exception to the editRecords right: a user without it still gets
    // commands 8203, undo, redo and the value list on that column.
    const bool commentsOrEdit = canEdit || field == "UserComments";
    if (commentsOrEdit)
        lbeAddCommand (menu, 8203);
    lbeAddCommand (menu, 8202);

    if (commentsOrEdit)
    {
        if (undoManager.canUndo())
            lbeAddCommand (menu, 8286);
        if (undoManager.canRedo())
            lbeAddCommand (menu, 8287);

        // Values are offered only for a field that the provider lists as a facet and that is not a
        // system field.
        if (provider != nullptr && ! application->getSystemFieldNames().contains (field)
            && provider->getCachedFacetNames().contains (field))
        {
            // A null result leaves assignValues empty. The submenu is then added without items,
            // which JUCE shows as disabled.
            if (auto values = provider->getDistinctValues (field, {}, {}))
                parts.assignValues = *values;

            menu.addSeparator();
            juce::PopupMenu valueMenu;
            for (int i = 0; i < parts.assignValues.size(); ++i)
                valueMenu.addItem (lbeFirstValueItem + i, parts.assignValues[i]);
            menu.addSubMenu (displayName + " " + "Assign", valueMenu);
        }

        if (canEdit)
            lbeAddCommand (menu, 8346);
    }

    // Needs both a selection and a right of its own, separate from editRecords.
    if (selected && QLUserRights::current ("embedMetadata"))
        lbeAddCommand (menu, 8233);

    menu.addSeparator();
    lbeAddCommand (menu, 8200);
    return menu;
}

void QLListboxModel::contextMenuResult (int result)
{
    // 0 means the menu was closed without a choice. Items added with addCommandItem are invoked by
    // JUCE through the command manager, so acting on their ids here would run them twice.
    if (result < 1 || (result >= lbeFirstCommandItem && result <= lbeLastCommandItem))
        return;

    juce::Logger::writeToLog ("LBModel Right Click Result:" + juce::String (result));
    auto& parts = editingParts();
    // Copied, so the name stays the same if another menu is built while the edit below keeps the
    // message loop running.
    const auto field = parts.menuField;

    if (result == lbeFindSameItem)
    {
        // The record is looked up again from the clicked row, as the menu stores only the field.
        const int recordId = provider != nullptr ? provider->recIDAtIndex (clickedRow) : -1;
        if (recordId <= 0)
            return;

        if (delegate != nullptr && field.isNotEmpty())
            delegate->addFacetFilter (field, recordValueForFacet (recordId, field), false);
        return;
    }

    if (result >= lbeFirstScriptItem && result <= lbeLastScriptItem)
    {
        const auto script = parts.scriptMenu != nullptr ? parts.scriptMenu->getScriptForItem (result) : juce::String();
        if (script.isNotEmpty())
            if (auto& run = TrellisContentHooks::get().runScriptOnSelection)
                run (script);
        return;
    }

    // Checked against the list this menu offered: with three values, 12290 gives index 2, the last
    // one, and 12291 falls through.
    if (result >= lbeFirstValueItem && result - lbeFirstValueItem < parts.assignValues.size())
    {
        juce::StringPairArray pairs;
        pairs.set (field, parts.assignValues[result - lbeFirstValueItem]);
        // Opened here because executeAssignmentScript does not start a transaction; without it the
        // changes would join the previous undo step.
        undoManager.beginNewTransaction ("Field Assign");
        executeAssignmentScript (buildAssignmentScript (pairs, false));
        return;
    }

    // Takes the pairs by value, because it removes keys from them before writing the script.
    auto assignCategory = [this] (juce::StringPairArray pairs, const juce::String& transaction, const juce::String& field)
    {
        if (pairs.size() == 0)
            return;
        // Keys that the provider returns from assignmentExtras are taken out, so they are neither
        // written nor passed on to the facet refresh.
        if (provider != nullptr)
            for (const auto& key : provider->assignmentExtras (pairs.getAllKeys(), field))
                pairs.remove (juce::StringRef (key));
        undoManager.beginNewTransaction (transaction);
        executeAssignmentScript (buildAssignmentScript (pairs, false));
        // The run above returns only when the queue has finished, so the facets are refreshed
        // after the records are written.
        lbeRefreshFacets (pairs);
    };

    // The builder is made by buildContextMenu only for a user who may edit, and all remaining
    // choices depend on it.
    if (parts.categoryBuilder == nullptr)
        return;

    if (result >= lbeFirstCategoryItem && result < parts.categoryLimit)
    {
        assignCategory (parts.categoryBuilder->getAssignmentForMenuId (result), "CategoryFull Assign", "Category");
        return;
    }

    if (! parts.localisedCategories.empty() && result >= lbeFirstLocalisedItem
        && result < parts.localisedCategories.rbegin()->first)
    {
        if (auto found = parts.localisedCategories.find (result); found != parts.localisedCategories.end())
            assignCategory (parts.categoryBuilder->getLocalizedAssignment (found->second), "CategoryFull Assign", "Category");
        return;
    }

    if (result >= lbeFirstCatIdItem && result - lbeFirstCatIdItem < parts.catIdCount)
        assignCategory (parts.categoryBuilder->getCatIdAssignment (result - lbeFirstCatIdItem), "CatID Assign", "CatID");
}

//==================================================================================================
juce::String QLListboxModel::luaStringLiteral (const juce::String& text)
{
    // Every byte outside printable ASCII, and the quote and backslash, as a decimal escape: the
    // literal is plain ASCII and reads back as exactly the UTF-8 of the text.
    juce::String literal ("\"");
    const auto utf8 = text.toUTF8();
    for (auto* p = utf8.getAddress(); *p != 0; ++p)
    {
        // Plain char may be signed, and byte 0xC3 would then be written as -61 instead of 195.
        const auto byte = (unsigned char) *p;
        // Lua reads up to three digits after the backslash, so the padding matters: a newline
        // followed by "5" must be \0105, since \105 would read as the letter "i". In the same way
        // "é" becomes \195\169.
        if (byte < 32 || byte >= 127 || byte == '"' || byte == '\\')
            literal << "\\" << juce::String (byte).paddedLeft ('0', 3);
        else
            literal << (char) byte;
    }
    return literal + "\"";
}

juce::String QLListboxModel::buildAssignmentScript (const juce::StringPairArray& pairs, bool nullForEmpty)
{
    juce::String script ("function processMetadata (fileMetadata)\n    local changedMetadata = {}\n");
    for (int i = 0; i < pairs.size(); ++i)
    {
        const auto value = pairs.getAllValues()[i];
        // ql.null stands in for Lua's nil, because assigning nil to a table key stores nothing and
        // the field would look untouched. With nullForEmpty off, an empty value is written as an
        // empty string.
        script << "    changedMetadata[" << luaStringLiteral (pairs.getAllKeys()[i]) << "] = "
               << (nullForEmpty && value.isEmpty() ? juce::String ("ql.null") : luaStringLiteral (value)) << "\n";
    }
    return script + "    return true, changedMetadata\nend\n";
}

// Blocks its caller until the queue has finished, although messages are still dispatched
// meanwhile. That is why the callers can let queueWork capture their local script or dictionary by
// reference.
void QLListboxModel::runOverSelection (const juce::String& logLine,
                                       const std::function<void (LuaWorkQueue&, const std::vector<int>&)>& queueWork)
{
    // Taken before the window opens: the loop below dispatches messages, and the selection could
    // change under it.
    const auto ids = selectedRecordIds();
    const int selectedCount = table != nullptr ? table->getNumSelectedRows() : 0;
    if (logLine.isNotEmpty())
        juce::Logger::writeToLog (logLine);

    // The progress bar keeps a reference to this variable, so it is declared before the window and
    // outlives it.
    double progress = 0.0;
    auto window = std::make_unique<juce::AlertWindow> ("Changing Metadata", juce::String(), juce::MessageBoxIconType::NoIcon);
    // Made where its layout puts it, over the window it belongs to, when it shows.
    QLDialogPlacement::keepWhereLaidOut (*window, true);
    window->addProgressBarComponent (progress);
    // Returns at once; the loop below does the waiting.
    window->enterModalState (false);

    auto queue = std::make_unique<LuaWorkQueue> (provider, juce::String());
    queueWork (*queue, ids);
    // Comes after all the work is queued, because isFinished() waits for the packet this adds.
    queue->finish();

    auto* modal = juce::ModalComponentManager::getInstance();
    // Also ends when the window is no longer the front modal one, for instance because the user
    // has dismissed it.
    while (! queue->isFinished() && modal->isFrontModalComponent (window.get()))
    {
        // A share of all selected rows, including those without a usable id that were not queued.
        // The test avoids dividing by zero when nothing is selected.
        progress = selectedCount > 0 ? (double) queue->getProcessedCount() / selectedCount : 0.0;
        // Dispatches messages for 20 ms at a time, which lets the bar repaint and the window react
        // to the user.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (lbeStepMs);
    }

    window = nullptr;

    // Dismissed early: the records already queued are still written. Deleting the queue would
    // skip them, so the message thread waits for its finish packet first.
    while (! queue->isFinished())
        juce::Thread::sleep (1);

    // The cached rows still hold the old values, so they must go before the repaint and before
    // listeners of the notification read the model.
    cancelPendingWork();
    if (table != nullptr)
        table->repaint();
    QLNotificationCenter::getInstance()->postNotification ("MetadataChange", nullptr, false);
    queue = nullptr;
}

void QLListboxModel::executeAssignmentScript (const juce::String& script)
{
    jassert (script.isNotEmpty());
    if (script.isEmpty() || provider == nullptr)
        return;

    runOverSelection ("executeAssignmentScript:" + script, [this, &script] (LuaWorkQueue& queue, const std::vector<int>& ids)
    {
        // Queued before the records, since it defines the processMetadata that each of them is run
        // through.
        queue.runScript (script);
        for (auto id : ids)
            queue.processRecord (id, &undoManager);
    });
}

void QLListboxModel::setField (const juce::String& field, const juce::String& value)
{
    undoManager.beginNewTransaction ("Set Field");
    juce::Logger::writeToLog ("setField");
    if (provider == nullptr || field.isEmpty())
        return;

    boost::shared_ptr<QLCFDictionary> catIdFields;
    // Gives null for a CatID that is not in the table, and the value is then written below like
    // that of any other field.
    if (field == "CatID" && value.isNotEmpty())
        catIdFields = QLMasterCategoryLuaList::getCatIDDictionary (application->temp.getChildWithName ("catids"), value);

    if (catIdFields != nullptr)
    {
        if (provider != nullptr)
            for (const auto& key : provider->assignmentExtras (catIdFields->getAllKeys(), field))
                catIdFields->removeValue (key);

        // The implied fields are already known, so they go to the queue as a dictionary and no
        // script is needed.
        runOverSelection ({}, [this, &catIdFields] (LuaWorkQueue& queue, const std::vector<int>& ids)
        {
            for (auto id : ids)
                queue.processMetadataChangeWithUndo (id, catIdFields, &undoManager);
        });
    }
    else
    {
        juce::StringPairArray pairs;
        pairs.set (field, value);
        // Passing true is what makes an empty text clear the field: setField ("Notes", "") assigns
        // ql.null.
        const auto script = buildAssignmentScript (pairs, true);
        runOverSelection ({}, [this, &script] (LuaWorkQueue& queue, const std::vector<int>& ids)
        {
            queue.runScript (script);
            for (auto id : ids)
                queue.processRecord (id, &undoManager);
        });
    }

    // Both branches get here once their records are done; the early return above leaves the focus
    // alone.
    lbeInvokeFocusResults();
}

void QLListboxModel::applyFieldValues (const juce::ValueTree& fieldValues)
{
    // Hidden before the progress window opens, and not deleted, because this may be running inside
    // the editor's own onChosen callback.
    if (auto* editor = getUCSEditor())
        editor->dismissAndHide();

    auto values = boost::make_shared<QLCFDictionary>();
    // Children without a name are skipped. Note the argument order of setString: the value first,
    // then the key.
    for (const auto& child : fieldValues)
        if (child["name"].toString().isNotEmpty())
            values->setString (child["value"].toString(), child["name"].toString());

    undoManager.beginNewTransaction ("Set Field");
    if (provider == nullptr)
        return;

    runOverSelection ("applyFieldValues", [this, &values] (LuaWorkQueue& queue, const std::vector<int>& ids)
    {
        for (auto id : ids)
            queue.processMetadataChangeWithUndo (id, values, &undoManager);
    });

    lbeInvokeFocusResults();
}

//==================================================================================================
juce::Rectangle<int> QLListboxModel::floatingEditorBounds (juce::Rectangle<int> cell, juce::Rectangle<int> area)
{
    // Example with a user area 1920 wide from x = 0: a cell at x = 100, 80 wide, grows by 210 on
    // each side to x = -110 and width 500; the left edge is then cut to x = 0 and width 390.
    auto bounds = cell.translated (0, 20);

    if (bounds.getWidth() < 500)
    {
        const int grow = (500 - bounds.getWidth()) / 2;
        bounds.setX (bounds.getX() - grow);
        bounds.setWidth (cell.getWidth() + 2 * grow);
    }

    if (bounds.getX() < area.getX())
    {
        const int overhang = area.getX() - bounds.getX();
        bounds.setX (area.getX());
        // setX moves the rectangle without changing its width, so the part that stuck out has to
        // be taken off separately.
        bounds.setWidth (bounds.getWidth() - overhang);
    }

    if (bounds.getRight() > area.getRight())
    {
        const int overhang = bounds.getRight() - area.getRight();
        // Half of the overhang is met by moving left, the rest by narrowing. In the same area, a
        // cell at x = 1800, 100 wide, grows to 1600..2100; the overhang of 180 moves x to 1690 and
        // leaves a width of 230.
        bounds.setX (juce::jmin (area.getRight(), bounds.getX() + overhang / 2));
        bounds.setWidth (area.getRight() - bounds.getX());
    }

    // The minimum comes last and wins over the area: an editor squeezed to nothing at the right
    // edge still gets 100 and reaches past it.
    bounds.setWidth (juce::jmax (100, bounds.getWidth()));
    return bounds;
}

void QLListboxModel::editClickedField()
{
    if (table == nullptr || provider == nullptr)
        return;

    auto& parts = editingParts();
    const auto field = getFieldNameForColumn (clickedColumn);

    auto cell = table->getCellPosition (clickedColumn, clickedRow, true);
    // If the clicked row has been scrolled out of view, the editor is placed from the top of the
    // table instead.
    if (cell.getY() < 0 || cell.getY() > table->getHeight())
        cell.setY (0);
    cell = cell.withPosition (table->localPointToGlobal (cell.getPosition()));

    // The cell itself serves as the area when no display is found for its centre.
    juce::Rectangle<int> userArea = cell;
    const auto displays = QLDisplays::current();
    if (const auto* display = QLDisplays::findFor (displays, cell.getCentre()))
        userArea = display->userArea;
    auto bounds = floatingEditorBounds (cell, userArea);

    juce::String value;
    bool mixed = false, first = true;
    // Compares each row with the first: "A", "A", "B" counts as mixed, and the editor then shows
    // only the hint. With no usable row the value stays empty.
    for (auto id : selectedRecordIds())
    {
        const auto rowValue = provider->getFieldForRecID (id, field);
        if (first)
            value = rowValue;
        else if (rowValue != value)
            mixed = true;
        first = false;
    }

    const auto& prefs = application->v5Prefs;
    const bool typeAhead = (bool) prefs.getProperty ("typeahead", true);
    // The category editor needs both preferences on, and each of them counts as on when it is
    // missing.
    const bool ucs = (bool) prefs.getProperty ("typeaheaducs", true) && typeAhead
                     && (field.startsWith ("Category") || field.startsWith ("SubCategory"));
    // At least 18, whatever the table uses: a preference of 12 gives 18, and 24 stays 24.
    const auto fontSize = (float) juce::jmax (18, (int) prefs.getProperty ("tableFontSize", 0));
    const int desktopFlags = juce::ComponentPeer::windowIsTemporary;

    if (ucs)
    {
        // Deletes the previous category editor, if there was one. The handlers below may hold the
        // raw pointer because the editor that stores them is the one they point to.
        parts.ucsEditor = std::make_unique<UCSTypeAheadEditor> (UCSTypeAheadEditor::Placement::floating, lbeLanguageOf (field));
        auto* editor = parts.ucsEditor.get();
        editor->setFontHeight (fontSize);
        editor->setBounds (bounds.withHeight (juce::jmax (30, (int) (fontSize * 2.5f))));
        editor->addToDesktop (desktopFlags);
        editor->setVisible (true);
        if (mixed)
            editor->setTextToShowWhenEmpty (mixedValuesText);
        else
            editor->setText (value);

        editor->onEscape = [editor] { editor->dismissAndHide(); };
        editor->onFocusLost = [editor] { editor->dismissAndHide(); };
        // The field is captured by value, so a later click on another column does not redirect the
        // edit. The rows are those selected when Return is pressed.
        editor->onReturn = [this, editor, field]
        {
            const auto text = editor->getText();
            // Goes before setField, which opens a modal window and dispatches messages while it
            // runs.
            editor->dismissAndHide();
            setField (field, text);
        };
        // A chosen category sets every field of its row at once.
        editor->onChosen = [this] (const juce::ValueTree& idNode) { applyFieldValues (idNode); };

        // The focus is taken in a later message, and by then another opening may have replaced
        // this editor; the safe pointer is null in that case.
        juce::Component::SafePointer<UCSTypeAheadEditor> safe (editor);
        juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->takeFocusAndStartTimer(); });
        return;
    }

    parts.textEditor = std::make_unique<TextEditComponent> (typeAhead);
    auto* editor = parts.textEditor.get();
    editor->setFontHeight (fontSize);
    if (auto* library = database; typeAhead && library != nullptr)
    {
        TypeAheadDatabase words;
        words.facetTableNames = [library]
        {
            // A null list from the database becomes an empty one, as it does for the distinct
            // values below.
            const auto names = library->getFacetTableNames();
            return names != nullptr ? *names : juce::StringArray();
        };
        words.distinctValues = [library] (const juce::String& name)
        {
            const auto values = library->getFacetValuesForSearch (name, {});
            return values != nullptr ? *values : juce::StringArray();
        };
        customizeTypeAhead (editor, &words, field);
    }
    // A font of 18 gives 45, so the minimum of 50 applies; a font of 24 gives 60.
    editor->setBounds (bounds.withHeight (juce::jmax (50, (int) (fontSize * 2.5f))));
    editor->addToDesktop (desktopFlags);
    editor->setVisible (true);
    if (mixed)
        editor->setTextToShowWhenEmpty (mixedValuesText);
    else
        editor->setText (value);

    editor->onEscape = [editor] { editor->hide(); };
    editor->onFocusLost = [editor] { editor->hide(); };
    editor->onReturn = [this, editor, field] (const juce::String& text)
    {
        editor->hide();
        setField (field, text);
    };

    juce::Component::SafePointer<TextEditComponent> safe (editor);
    juce::MessageManager::callAsync ([safe, field]
    {
        if (safe == nullptr)
            return;
        safe->focusEditor();
        // For a file name the extension stays outside the selection, so typing replaces just the
        // name.
        if (field == "Filename")
            safe->selectNameWithoutExtension();
        else
            safe->selectAll();
    });
}

juce::ValueTree QLListboxModel::getSingleEditTree()
{
    auto& tree = editingParts().singleEditTree;

    if (! columnMap.empty() && provider != nullptr)
    {
        const int recordId = provider->recIDAtIndex (clickedRow);
        if (recordId > 0)
        {
            const auto field = getFieldNameForColumn (clickedColumn);
            juce::String value;
            // Prefers the cached row and asks the provider only when the row is not cached or
            // lacks this field.
            if (auto record = recordCache.contains (recordId) ? recordCache.get (recordId) : Record();
                record != nullptr && record->hasKey (field))
                value = record->getString (field);
            else
                value = provider->getFieldForRecID (recordId, field);

            tree.setProperty ("FieldName", field, nullptr);
            tree.setProperty ("FieldContents", value, nullptr);
        }
        // Set even when the row has no usable record. The other two properties then still describe
        // an earlier cell, so readers must check that RecID is above 0 first.
        tree.setProperty ("RecID", recordId, nullptr);
    }

    return tree.createCopy();
}
