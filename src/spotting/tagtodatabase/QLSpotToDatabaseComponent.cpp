/*
 * Shows an editable tree of field rows, a target database selector and a duplicate-handling
 * choice, and runs a supplied tag action from the ADD button. The rows are one ValueTree shared
 * with the tree view's items; changes to it come back through the listener callbacks, which apply
 * the check, rename and sort rules and queue an asynchronous save to the preferences. A second
 * tree, templateRows, remembers rows that the current target does not offer, so that switching
 * targets can bring them back. Facet names must be set before the field list, because setting the
 * field list is what fits the rows to the target. A flex node tree places the child components and
 * also gives paint the box behind the fields.
 */
#include "spotting/tagtodatabase/QLSpotToDatabaseComponent.h"
#include "platform/files/FileReplacement.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "platform/system/QLSystemFolders.h"
#include "platform/text/QLJSONReader.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseTree.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseTreeItem.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/editors/ModalSpotTextEditor.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/prefs/QLPrefsFonts.h"

namespace assign = QLSpotToDatabaseTree;

namespace
{
    // putFirstInRecents trims to this length from the old end: a sixth entry makes the list six
    // long, and the entry at index 5 goes.
    constexpr int maxRecentFiles = 5;
    const juce::Colour captionColour (0xffd3d3d3);

    // A ValueTree is a counted handle to shared data, so writes through the returned copy reach
    // the application's preferences themselves.
    juce::ValueTree extraPrefs()
    {
        return QLApplication::getInstance()->extraPrefs;
    }

    // Logs and returns; the caller carries on with whatever state it found.
    void panelAssertion (const char* what, int line)
    {
        juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLSpotToDatabaseComponent.cpp:") + juce::String (line)
                                  + ": " + what);
    }

    // Looks at direct children only and compares names with case. The name serves as a row's key
    // throughout the panel, so this check comes before rows are added from the templates, the text
    // entries and the field menu.
    bool hasRowNamed (const juce::ValueTree& list, const juce::String& name)
    {
        return list.getChildWithProperty (assign::nameId, name).isValid();
    }

    // Without a component the node is an empty spacer. The pointer is borrowed: the layout's
    // deleter frees the nodes from the root down.
    QLFlexNode* addNode (QLFlexNode* parent, juce::Component* component = nullptr)
    {
        return parent->appendNewChild (component);
    }

    QLFlexNode* addRow (QLFlexNode* parent, float height)
    {
        auto* row = addNode (parent);
        row->setFlexDirection (QLFlexNode::Direction::Row);
        row->setHeight (height);
        return row;
    }
}

// The components are made before buildLayout because the nodes keep raw pointers to them, and the
// layout must exist before the panel is first sized because resized uses it without a check.
QLSpotToDatabaseComponent::QLSpotToDatabaseComponent (juce::UndoManager* undo)
    : undoManager (undo),
      databaseSelector (std::make_unique<QLHQDatabaseSelector>()),
      layout (nullptr, &QLFlexNode::freeRecursive)
{
    treeView.setIndentSize (15);
    treeView.setRootItemVisible (false);
    treeView.setWantsKeyboardFocus (false);
    addAndMakeVisible (treeView);

    addAndMakeVisible (*databaseSelector);
    // The flag marks a choice by the user, which is stored in the preferences; setTargetDatabase
    // passes false for the choice it restores.
    databaseSelector->onDatabaseChosen = [this] (const juce::PopupMenu::Item& item) { databaseSelected (item.text, true); };

    const auto caption = [this] (juce::Label& label, const juce::String& name, const juce::String& text, juce::Font font,
                                 juce::Justification justification)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, captionColour);
        label.setJustificationType (justification);
        addAndMakeVisible (label);
    };
    caption (dbLabel, "dbLabel", TRANS ("TARGET DATABASE") + ":", QLPrefsFonts::rowFont (15.0f), juce::Justification::centredRight);
    caption (behaviourLabel, "behavior", TRANS ("DUPLICATE BEHAVIOR") + ":", QLPrefsFonts::rowFont (15.0f),
             juce::Justification::centredRight);
    caption (fieldsLabel, "spotNotesLabel", TRANS ("ASSIGN TO FIELDS"), QLPrefsFonts::helpFont (12.0f), juce::Justification::centred);
    caption (selectLabel, "selectLabel", {}, QLPrefsFonts::helpFont (12.0f), juce::Justification::centredLeft);

    // These ids are what is stored as "spotToDBChoice", so renumbering them would change the
    // meaning of saved preferences.
    behaviourBox.addItem (TRANS ("Update Tags if Exists"), 1);
    behaviourBox.addItem (TRANS ("Skip if Exists"), 2);
    addAndMakeVisible (behaviourBox);

    optionsButton = std::make_unique<QLInterfaceButton> ("spotoptions", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("menu");
    style.toggledOnColour = 0xff8ce8fc;
    style.fillColour = 0xffffffff;
    style.width = style.height = 15;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 1;
    style.placement = juce::Justification::centred;
    optionsButton->setStyle (style, false);
    optionsButton->addListener (this);
    addAndMakeVisible (*optionsButton);

    addButton.setButtonText (TRANS ("ADD"));
    addButton.setName ("ADD");
    addButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    addButton.addListener (this);
    addAndMakeVisible (addButton);

    helpButton = std::make_unique<QLHelpButton> ("tagtodatabase", juce::Colour (0xffadd8e6));
    addAndMakeVisible (*helpButton);

    bubble = std::make_unique<juce::BubbleMessageComponent> (150);
    addChildComponent (*bubble);

    loadRows();
    setSelectedCount (0);

    // The value shares its source with the box's selected id, so a choice made in the box arrives
    // in valueChanged and is stored from there. With nothing stored yet, id 1 is selected.
    behaviourValue.referTo (behaviourBox.getSelectedIdAsValue());
    behaviourBox.setSelectedId ((int) extraPrefs().getProperty ("spotToDBChoice", 1), juce::dontSendNotification);
    behaviourValue.addListener (this);

    buildLayout();
}

QLSpotToDatabaseComponent::~QLSpotToDatabaseComponent()
{
    // A queued save must not run on a panel that is being taken apart, so it is cancelled before
    // the members it reads go away.
    cancelPendingUpdate();
    rows.removeListener (this);
    // The tree view holds a plain pointer to the root item, which rootItem owns, so it must let go
    // before the item is deleted.
    treeView.setRootItem (nullptr);
    behaviourValue.removeListener (this);
    tagAction = nullptr;
    targetDatabaseChanged = nullptr;
    valuesForFieldProvider = nullptr;

    if (renameEditor != nullptr)
        renameEditor->exitModalState (0);
}

//==============================================================================
void QLSpotToDatabaseComponent::loadRows()
{
    auto prefs = extraPrefs();
    const auto snapshot = prefs.getChildWithName ("spotToDBSnapshot");

    // saveSnapshot leaves exactly one child in the holder; with any other count the stored rows
    // are ignored. The type check only logs. The rows are a copy, so edits reach the preferences
    // through saveSnapshot and not directly.
    if (snapshot.getNumChildren() == 1)
    {
        if (! snapshot.getChild (0).hasType (assign::choicesType))
            panelAssertion ("the stored rows are a choices tree", __LINE__);

        rows = snapshot.getChild (0).createCopy();
    }

    juce::StringArray textEntries;
    // The default names apply only when "tagFields" is absent. A node that is present but empty
    // gives no text entries at all, and the later loop then drops every stored text-entry row.
    if (const auto tagFields = prefs.getChildWithName ("tagFields"); tagFields.isValid())
        for (const auto& field : tagFields)
            textEntries.add (field[assign::nameId].toString());
    else
        textEntries = assign::defaultTextEntryNames();

    for (const auto& name : textEntries)
    {
        if (hasRowNamed (rows, name))
            continue;

        // A text entry missing from the stored rows gets a row marked with textEntryId and one
        // empty child item. Rows already stored under that name keep their state.
        juce::ValueTree row (assign::itemType);
        row.setProperty (assign::nameId, name, nullptr);
        row.setProperty (assign::textEntryId, 1, nullptr);
        row.appendChild (juce::ValueTree (assign::itemType), nullptr);
        rows.appendChild (row, nullptr);
    }

    // Runs backwards so that a removal does not shift the indices still to be visited. Only rows
    // marked as text entries are dropped when their name has left the list; a row without the mark
    // reads as 0 and stays.
    for (int i = rows.getNumChildren(); --i >= 0;)
    {
        const auto row = rows.getChild (i);
        if ((int) row.getProperty (assign::textEntryId, 0) == 1 && ! textEntries.contains (row[assign::nameId].toString()))
            rows.removeChild (i, nullptr);
    }

    // Taken before any target has narrowed the rows, so the templates start with every stored row.
    templateRows = rows.createCopy();

    // Attached after the rows are filled, so that loading them neither queues a save nor runs the
    // check and rename rules.
    rows.addListener (this);
    rootItem = std::make_unique<QLSpotToDatabaseTreeItem> (rows, undoManager);
    treeView.setRootItem (rootItem.get());
    openTopLevelItems();
}

// Fits the rows to the target in two passes: the first drops rows found in neither list, the
// second restores templates the target knows. With facets A and B, fields B and C, rows A and X,
// and templates A, C and X, the first pass removes X and keeps A as a facet, and the second adds C
// from its template. X keeps its template for a later target. Nothing happens until facet names
// are set, and no step is undoable.
void QLSpotToDatabaseComponent::reconcileRows()
{
    if (facetFieldNames == nullptr)
        return;

    // Unheard, so the rows taken out keep their template rows and can come back.
    rows.removeListener (this);

    const auto isColumn = [this] (const juce::String& name) { return fieldList == nullptr || fieldList->contains (name); };

    for (int i = rows.getNumChildren(); --i >= 0;)
    {
        const auto name = rows.getChild (i)[assign::nameId].toString();
        if (! facetFieldNames->contains (name) && ! (fieldList != nullptr && fieldList->contains (name)))
            rows.removeChild (i, nullptr);
    }

    for (int i = templateRows.getNumChildren(); --i >= 0;)
    {
        const auto row = templateRows.getChild (i);
        const auto name = row[assign::nameId].toString();
        // The field list decides when there is one, and the facet names stand in for it otherwise.
        // This is narrower than the test for keeping a row, which accepts a name from either list.
        const bool known = fieldList != nullptr ? isColumn (name) : facetFieldNames->contains (name);

        // A copy is added because a ValueTree can have only one parent, and the template must stay
        // where it is.
        if (known && ! hasRowNamed (rows, name))
            rows.appendChild (row.createCopy(), nullptr);
    }

    rows.addListener (this);
    // The changes above were made without the listener, so the save has to be queued by hand.
    triggerAsyncUpdate();
}

void QLSpotToDatabaseComponent::saveSnapshot()
{
    auto snapshotHolder = extraPrefs().getOrCreateChildWithName ("spotToDBSnapshot", nullptr);
    // Emptied first because loadRows accepts a holder with exactly one child.
    snapshotHolder.removeAllChildren (nullptr);

    // Gives rows that are new since the last save a template, so that a later target can hide and
    // restore them too. With rows A and B and templates A and C, the templates become A, C and B.
    for (const auto& row : rows)
        if (! hasRowNamed (templateRows, row[assign::nameId].toString()))
            templateRows.appendChild (row.createCopy(), nullptr);

    // The snapshot is the current rows followed by the templates not shown now, A, B and C in that
    // example, so rows hidden by the present target survive a restart. It is a copy, which leaves
    // the live rows without a parent.
    auto snapshot = rows.createCopy();
    for (const auto& row : templateRows)
        if (! hasRowNamed (rows, row[assign::nameId].toString()))
            snapshot.appendChild (row.createCopy(), nullptr);

    snapshotHolder.appendChild (snapshot, nullptr);
}

// Several changes made in one go, such as a sort or an import, are merged by the async updater
// into a single save.
void QLSpotToDatabaseComponent::handleAsyncUpdate()
{
    saveSnapshot();
}

void QLSpotToDatabaseComponent::openTopLevelItems()
{
    if (rootItem == nullptr)
        return;

    rootItem->setOpen (true);
    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
        rootItem->getSubItem (i)->setOpen (true);
}

std::shared_ptr<juce::StringPairArray> QLSpotToDatabaseComponent::collectEntries() const
{
    return QLSpotToDatabaseTree::collectEntries (rows);
}

//==============================================================================
void QLSpotToDatabaseComponent::setSelectedCount (int count)
{
    selectedCount = count;
    selectLabel.setText (TRANS ("Selected") + ": " + juce::String (count), juce::dontSendNotification);
}

// Keeps the remembered database while it is still offered and otherwise falls back to the first
// name and stores that. With "B" remembered and A and C offered, A is chosen and replaces B in the
// preferences. A null or empty list still reaches the selector, but the stored choice stays and
// targetDatabaseChanged is not called.
void QLSpotToDatabaseComponent::setTargetDatabase (NameList names)
{
    databaseNames = std::move (names);
    databaseSelector->setDatabaseNames (databaseNames);

    if (databaseNames == nullptr || databaseNames->isEmpty())
        return;

    auto prefs = extraPrefs();
    auto chosen = prefs.getProperty ("spotToDBdb").toString();

    if (chosen.isEmpty() || ! databaseNames->contains (chosen))
    {
        chosen = (*databaseNames)[0];
        prefs.setProperty ("spotToDBdb", chosen, nullptr);
    }

    databaseSelector->setText (chosen);
    databaseSelected (databaseSelector->getText(), false);
}

// Both the user's choice and the restored one end here, so the callback hears of either; only the
// user's choice is written to the preferences.
void QLSpotToDatabaseComponent::databaseSelected (const juce::String& name, bool chosenByUser)
{
    databaseSelector->setText (name);
    databaseSelector->repaint();

    if (chosenByUser)
        extraPrefs().setProperty ("spotToDBdb", name, nullptr);

    if (targetDatabaseChanged != nullptr)
        targetDatabaseChanged (name);
}

void QLSpotToDatabaseComponent::setFacetFieldNames (NameList names)
{
    // Copied because the sort below works in place and the caller's list is shared. The options
    // menu numbers its entries by position in this sorted list, which ignores case.
    facetFieldNames = names != nullptr ? std::make_shared<juce::StringArray> (*names) : nullptr;

    if (facetFieldNames != nullptr)
        facetFieldNames->sort (true);
}

// A null list means the target sets no columns and the facet names alone decide. The rows are
// refitted here and not in setFacetFieldNames, so new facet names take effect with the next call
// of this method.
void QLSpotToDatabaseComponent::setFieldList (NameList names)
{
    fieldList = std::move (names);
    reconcileRows();
}

//==============================================================================
void QLSpotToDatabaseComponent::buttonClicked (juce::Button* button)
{
    // A click on either button queues a save, whether or not it changes a row.
    triggerAsyncUpdate();

    if (button == &addButton)
        runTagAction();
    else if (button == optionsButton.get())
        showOptionsMenu();
}

void QLSpotToDatabaseComponent::runTagAction()
{
    if (tagAction == nullptr)
        return;

    const int written = tagAction();

    // A write that failed says so itself; a count would claim records it never wrote.
    if (written < 0)
        return;

    // Zero is a valid result and is shown as a count.
    lastNotice = TRANS ("Tagged") + ":" + juce::String (written);
    // The bubble goes after a second or on a mouse click. The last argument stops it from deleting
    // itself, since the panel owns it.
    bubble->showAt (&addButton, juce::AttributedString (lastNotice), 1000, true, false);
}

void QLSpotToDatabaseComponent::valueChanged (juce::Value& value)
{
    // The Value passed in need not be the member object itself, so the sources are compared and
    // not the addresses.
    if (value.refersToSameSourceAs (behaviourValue))
        extraPrefs().setProperty ("spotToDBChoice", (int) value.getValue(), nullptr);
}

//==============================================================================
void QLSpotToDatabaseComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only ticking runs the check rule; unticking just queues a save. That also lets the rule
    // untick other rows without setting itself off again when those changes come back through this
    // method.
    if (property == assign::checkedId && (bool) tree.getProperty (assign::checkedId, false))
    {
        assign::applyCheckRule (tree, undoManager);
    }
    else if (property == assign::renameId && (int) tree.getProperty (assign::renameId, 0) == 1)
    {
        if (auto* item = findItem (tree))
            startRename (item);
        else
            panelAssertion ("a row shows the node to rename", __LINE__);

        // The property is a one-time request to rename, so it is removed once handled. The removal
        // calls this method again, but the value then reads as 0 and starts nothing.
        tree.removeProperty (assign::renameId, undoManager);
    }
    else if (property == assign::nameId)
    {
        // Sorts the renamed node's siblings without an undo step, just as commitRename sets the
        // name without one.
        assign::sortChildrenByName (tree.getParent(), nullptr);
    }

    triggerAsyncUpdate();
}

void QLSpotToDatabaseComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    triggerAsyncUpdate();
}

// Only removals directly below the root touch the templates; a deleted nested item leaves them
// alone. Removals made by reconcileRows do not arrive here, because it detaches the listener
// first.
void QLSpotToDatabaseComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // A field the user deleted is not brought back by a later target.
    if (parent == rows)
        for (int i = templateRows.getNumChildren(); --i >= 0;)
            if (templateRows.getChild (i)[assign::nameId] == child[assign::nameId])
                templateRows.removeChild (i, nullptr);

    triggerAsyncUpdate();
}

void QLSpotToDatabaseComponent::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    triggerAsyncUpdate();
}

//==============================================================================
juce::PopupMenu QLSpotToDatabaseComponent::buildOptionsMenu() const
{
    juce::PopupMenu menu;

    if (facetFieldNames != nullptr)
    {
        juce::PopupMenu fields;
        // The id holds the position in the whole facet list, not in the menu, because
        // handleOptionsResult finds the name by subtraction. With A, B and C, where B already has
        // a row, the ids are firstNewField + 0 and firstNewField + 2.
        for (int i = 0; i < facetFieldNames->size(); ++i)
            if (! hasRowNamed (rows, (*facetFieldNames)[i]))
                fields.addItem (firstNewField + i, (*facetFieldNames)[i]);
        menu.addSubMenu (TRANS ("New Field to Assign"), fields);
    }

    menu.addItem (clearSelections, TRANS ("Clear Selections"));
    menu.addItem (exportToText, TRANS ("Export to Text"));
    menu.addItem (importList, TRANS ("Import List"));

    const auto recents = getRecentFiles();
    if (! recents.isEmpty())
    {
        menu.addSeparator();
        juce::PopupMenu recent;
        // Files that no longer exist are left out, but the ids of the others still count them, so
        // they match the full list that the handler reads.
        for (int i = 0; i < recents.size(); ++i)
            if (juce::File (recents[i]).existsAsFile())
                recent.addItem (firstRecent + i, recents[i]);
        menu.addSubMenu (TRANS ("Open Recent"), recent);
    }

    return menu;
}

void QLSpotToDatabaseComponent::showOptionsMenu()
{
    // The menu closes asynchronously and the panel may have been deleted by then; the safe pointer
    // turns null in that case.
    juce::Component::SafePointer<QLSpotToDatabaseComponent> safe (this);
    buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton.get()), [safe] (int result)
    {
        if (safe != nullptr)
            safe->handleOptionsResult (result);
    });
}

void QLSpotToDatabaseComponent::handleOptionsResult (int result)
{
    const auto documents = QLSystemFolders::existingUserFolder (juce::File::userDocumentsDirectory);

    if (result == clearSelections)
    {
        assign::clearChecked (rows);
    }
    else if (result == exportToText)
    {
        QLChooserRequest request;
        request.title = TRANS ("Choose save location");
        request.initialLocation = documents;
        request.patterns = "*.txt";
        request.mode = QLChooserRequest::Mode::save;
        request.warnAboutOverwriting = true;
        // An empty File means that no file was chosen, so nothing is written.
        if (const auto chosen = QLChooserPresenter::chooseOne (request); chosen != juce::File())
            exportList (chosen);
    }
    else if (result == importList)
    {
        QLChooserRequest request;
        request.title = TRANS ("Choose exported list");
        request.initialLocation = documents;
        request.patterns = "*.txt";
        if (const auto chosen = QLChooserPresenter::chooseOne (request); chosen != juce::File())
            loadList (chosen);
    }
    else if (result >= firstRecent && result < firstNewField)
    {
        // Ids from firstRecent up to, but not including, firstNewField belong to recent files. The
        // list is read again from the preferences, so the index is checked against its present
        // length.
        const auto recents = getRecentFiles();
        if (juce::isPositiveAndBelow (result - firstRecent, recents.size()))
            loadList (juce::File (recents[result - firstRecent]));
    }
    else if (result >= firstNewField && facetFieldNames != nullptr
             && juce::isPositiveAndBelow (result - firstNewField, facetFieldNames->size()))
    {
        juce::ValueTree row (assign::itemType);
        // The name is set before the row joins the tree, so the listener sees one added row and no
        // rename.
        row.setProperty (assign::nameId, (*facetFieldNames)[result - firstNewField], undoManager);
        // The position does not matter, because the sort that follows moves the row to its place
        // by name.
        rows.addChild (row, 0, undoManager);
        assign::sortByName (rows, undoManager);
        openTopLevelItems();
    }
}

// Returns true only once the whole file is written. A failure is shown to the user here, and the
// file then does not enter the recent list.
bool QLSpotToDatabaseComponent::exportList (const juce::File& file)
{
    const auto text = juce::JSON::toString (assign::toList (rows), false);

    // Written beside the target first: a write that fails leaves the old list whole.
    const bool written = writeFileWhole (file, [&text] (juce::OutputStream& out)
    {
        // Writes UTF-8 without a byte order mark and leaves the line endings as the JSON text has
        // them.
        return out.writeText (text, false, false, nullptr);
    }).wasOk();

    if (! written)
    {
        QLAlertPresenter::showMessage (TRANS ("Write Error"), TRANS ("Unable to write the file:") + " " + file.getFullPathName());
        return false;
    }

    putFirstInRecents (file);
    return true;
}

// The file is parsed completely before the rows are touched, so a missing or malformed file leaves
// the current list as it was. A missing file returns false without a message; a malformed one also
// shows an alert.
bool QLSpotToDatabaseComponent::loadList (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    juce::var parsed;
    // The escape mode is the one for the framework's own JSON writer, which exportList uses.
    if (QLJSONReader::read (file.loadFileAsString(), parsed, QLJSONReader::Escapes::frameworkWriter).failed())
    {
        QLAlertPresenter::showMessage (TRANS ("Load Error"), TRANS ("The text is not in the proper format"));
        return false;
    }

    // Cleared while the listener is attached, so the templates of the old rows go too. Templates
    // of rows that were not shown remain, and reconcileRows may bring them back beside the
    // imported ones.
    rows.removeAllChildren (undoManager);
    assign::fromList (parsed, rows);
    reconcileRows();
    openTopLevelItems();
    return true;
}

void QLSpotToDatabaseComponent::putFirstInRecents (const juce::File& file)
{
    auto recents = extraPrefs().getOrCreateChildWithName ("spotdbrecents", nullptr);
    juce::ValueTree entry ("item");
    entry.setProperty ("file", file.getFullPathName(), nullptr);
    recents.addChild (entry, 0, nullptr);

    while (recents.getNumChildren() > maxRecentFiles)
        recents.removeChild (recents.getNumChildren() - 1, nullptr);
}

// Gives the stored paths, newest first, including files that have since gone. Without a stored
// list the loop runs over an invalid tree and the result is empty.
juce::StringArray QLSpotToDatabaseComponent::getRecentFiles() const
{
    juce::StringArray paths;
    for (const auto& entry : extraPrefs().getChildWithName ("spotdbrecents"))
        paths.add (entry["file"].toString());
    return paths;
}

//==============================================================================
QLSpotToDatabaseTreeItem* QLSpotToDatabaseComponent::findItem (const juce::ValueTree& node) const
{
    return rootItem != nullptr ? rootItem->findItem (node) : nullptr;
}

juce::TextEditor* QLSpotToDatabaseComponent::getRenameEditor() const noexcept
{
    return renameEditor.get();
}

void QLSpotToDatabaseComponent::startRename (QLSpotToDatabaseTreeItem* item)
{
    // One rename runs at a time; a request made during another is ignored.
    if (renameEditor != nullptr || item == nullptr)
        return;

    // The node is kept and not the item, so that placeRenameEditor can look up whichever item
    // shows it at that moment.
    renamedNode = item->getNode();
    treeView.scrollToKeepItemVisible (item);

    renameEditor = std::make_unique<ModalSpotTextEditor> ("rename");
    renameEditor->onClickOutside = [this] { commitRename(); };
    renameEditor->addListener (this);
    addAndMakeVisible (*renameEditor);
    // Set without a change message: the editor has no keyboard focus yet, and
    // textEditorTextChanged could take that as focus being elsewhere and commit at once.
    renameEditor->setText (renamedNode[assign::nameId].toString(), false);
    renameEditor->selectAll();
    placeRenameEditor();
    // The last argument keeps the modal state from deleting the editor when it ends, since
    // renameEditor owns it.
    renameEditor->enterModalState (true, nullptr, false);
    renameEditor->grabKeyboardFocus();
}

void QLSpotToDatabaseComponent::placeRenameEditor()
{
    auto* item = findItem (renamedNode);
    if (renameEditor == nullptr || item == nullptr)
        return;

    // The item's position is relative to the tree view's own corner and is converted here to the
    // panel, which is the editor's parent.
    auto area = getLocalArea (&treeView, item->getItemPosition (true));

    // Nested items are inset by 25 pixels; rows directly below the choices tree use the full item
    // area.
    if (! item->getNode().getParent().hasType (assign::choicesType))
        area = area.withTrimmedLeft (25);

    area.setHeight (item->getItemHeight());
    renameEditor->setBounds (area.getX(), area.getY(), juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
}

// Return, Escape, a click outside and a loss of focus all end here. The first call releases
// renameEditor, so a later one returns at once.
void QLSpotToDatabaseComponent::commitRename()
{
    if (renameEditor == nullptr)
        return;

    const auto text = renameEditor->getText();
    // A second handle to the node is needed because renamedNode is cleared before the name is
    // written.
    auto node = renamedNode;

    // Leaving the modal state can move the focus, so the listener goes first to keep
    // textEditorFocusLost from starting a second commit.
    renameEditor->removeListener (this);
    renameEditor->exitModalState (0);
    // The editor is deleted after the call that reported the commit has returned.
    juce::MessageManager::callAsync ([editor = std::shared_ptr<ModalSpotTextEditor> (renameEditor.release())] {});
    renamedNode = {};

    // An empty or unchanged text leaves the node alone. Otherwise the write calls
    // valueTreePropertyChanged, which sorts the siblings and queues the save.
    if (text.isNotEmpty() && text != node[assign::nameId].toString())
        node.setProperty (assign::nameId, text, nullptr);

    repaint();
}

// No focused component at all counts as elsewhere. While another modal component blocks the panel
// the answer is false, so the rename stays open.
bool QLSpotToDatabaseComponent::focusIsElsewhere() const
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return ! (focused == this || isParentOf (focused)) && ! isCurrentlyBlockedByAnotherModalComponent();
}

void QLSpotToDatabaseComponent::textEditorTextChanged (juce::TextEditor&)
{
    if (focusIsElsewhere())
        commitRename();
}

void QLSpotToDatabaseComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitRename();
}

void QLSpotToDatabaseComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Putting the old name back makes commitRename find no change, so cancelling shares its whole
    // clean-up.
    editor.setText (renamedNode[assign::nameId].toString(), false);
    commitRename();
}

void QLSpotToDatabaseComponent::textEditorFocusLost (juce::TextEditor&)
{
    if (focusIsElsewhere())
        commitRename();
}

//==============================================================================
void QLSpotToDatabaseComponent::buildLayout()
{
    layout.reset (QLFlexNode::create());
    auto* column = layout.get();
    column->setFlexDirection (QLFlexNode::Direction::Column);
    column->setMargin (QLFlexNode::Edge::All, 15.0f);

    auto* target = addRow (column, 25.0f);
    // This spacer and its twin at the end of the row share the spare width equally and so centre
    // the pair between them. In a panel 800 wide the margins leave 770, the label and selector
    // take 440, and each spacer gets 165. In a narrower row the selector shrinks, down to 60.
    addNode (target)->setFlexGrow (0.5f);
    auto* label = addNode (target, &dbLabel);
    label->setWidth (140.0f);
    label->setMargin (QLFlexNode::Edge::Top, 5.0f);
    auto* selector = addNode (target, databaseSelector.get());
    selector->setWidth (300.0f);
    selector->setMinWidth (60.0f);
    selector->setFlexShrink (1.0f);
    addNode (target)->setFlexGrow (0.5f);

    auto* behaviour = addRow (column, 25.0f);
    behaviour->setMargin (QLFlexNode::Edge::Top, 10.0f);
    addNode (behaviour)->setFlexGrow (0.5f);
    auto* behaviourCaption = addNode (behaviour, &behaviourLabel);
    behaviourCaption->setWidth (150.0f);
    behaviourCaption->setMargin (QLFlexNode::Edge::Top, 5.0f);
    auto* box = addNode (behaviour, &behaviourBox);
    box->setWidth (300.0f);
    box->setMinWidth (30.0f);
    box->setFlexShrink (1.0f);
    addNode (behaviour)->setFlexGrow (0.5f);

    // Kept because fieldsBoxBounds reads its place for painting. It takes the height the fixed
    // rows leave: in a panel 600 high, 570 remain inside the margins, the other rows and gaps use
    // 125, and the box gets 445.
    fieldsNode = addNode (column);
    fieldsNode->setMargin (QLFlexNode::Edge::Top, 20.0f);
    fieldsNode->setFlexGrow (1.0f);
    auto* fieldsHead = addRow (fieldsNode, 25.0f);
    auto* options = addNode (fieldsHead, optionsButton.get());
    options->setWidth (25.0f);
    // Five above and below in a row of 25 leave the button a height of 15, the height its style
    // gives.
    options->setMargin (QLFlexNode::Edge::All, 5.0f);
    addNode (fieldsHead, &fieldsLabel)->setFlexGrow (1.0f);
    addNode (fieldsHead)->setWidth (25.0f);
    addNode (fieldsNode, &treeView)->setFlexGrow (1.0f);

    auto* bottom = addRow (column, 25.0f);
    bottom->setMargin (QLFlexNode::Edge::Vertical, 10.0f);
    addNode (bottom, &selectLabel)->setFlexBasis (150.0f);
    auto* gap = addNode (bottom);
    // Takes up the spare width and so pushes the button to the right edge. Of a row of 770 the
    // fixed widths and margins use 360, which leaves 410 here.
    gap->setFlexGrow (1.0f);
    gap->setMargin (QLFlexNode::Edge::Right, 20.0f);
    addNode (bottom)->setWidth (100.0f);
    auto* add = addNode (bottom, &addButton);
    add->setWidth (80.0f);
    add->setMargin (QLFlexNode::Edge::Left, 10.0f);
}

// Gives the fields box in the panel's coordinates, with fractions cut off. The values are those of
// the last layout calculation in resized.
juce::Rectangle<int> QLSpotToDatabaseComponent::fieldsBoxBounds() const
{
    if (fieldsNode == nullptr)
        return {};

    int x = 0, y = 0;
    // A node's own position is relative to its parent node, so the absolute one has to be worked
    // out.
    yogaAbsolutePosition (fieldsNode, x, y);
    return { x, y, (int) fieldsNode->getLayoutWidth(), (int) fieldsNode->getLayoutHeight() };
}

void QLSpotToDatabaseComponent::resized()
{
    // The sizes must be calculated before they are applied to the components. The help button and
    // the rename editor have no node in the layout, so they are placed by hand afterwards, the
    // editor last because it follows the tree view's new bounds.
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layout.get());
    helpButton->setTopLeftPosition (5, 5);

    if (renameEditor != nullptr)
        placeRenameEditor();
}

void QLSpotToDatabaseComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));

    const auto box = fieldsBoxBounds().toFloat();
    const float h = box.getHeight();

    // Skips a box too flat for the two edge bands, and keeps 3 / h below 0.75, within the range
    // from 0 to 1 that a gradient stop needs.
    if (h > 4.0f)
    {
        juce::ColourGradient gradient (juce::Colour (0xff636966), box.getX(), box.getY(), juce::Colour (0xff212327), box.getX(),
                                       box.getBottom(), false);
        // The inner stops lie three pixels from the top and bottom edges whatever the height: at
        // 300 high they are at 0.01 and 0.99.
        gradient.addColour (3.0 / h, juce::Colour (0xff404442));
        gradient.addColour (1.0 - 3.0 / h, juce::Colour (0xff3b3f44));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (box, 10.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (box, 10.0f, 1.0f);
    }
}
