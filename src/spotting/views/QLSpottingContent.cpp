/*
 * Builds the spotting panel and ties its spot-list tree, column header, menus, commands and
 * buttons together. Column visibility, width and order live in the "spottingcolumns" tree: header
 * callbacks write them there, then refresh the tree view and work out the layout again. User
 * actions arrive as commands or as plain menu items and are passed to the tree view or handled
 * here, while signals from the view set the transferred button and the swap state. Whether a
 * folder is swapped into the browser has no flag of its own: it is read from the holder being
 * disabled.
 */
#include "spotting/views/QLSpottingContent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/formats/QLJuceXml.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/views/QLSpottingHolder.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/buttons/QLMixedStateButton.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

#include <cmath>

namespace
{
    const juce::Identifier idProperty ("id"), visibleProperty ("visible"), widthProperty ("width"), typeProperty ("type");

    void spottingAssertion (const char* what, int line)
    {
        juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLSpottingContent.cpp:") + juce::String (line) + ": " + what);
    }

    /** The first selected row's component, when its row is shown. */
    QLDraggableTreeViewItem* firstSelectedRowComponent (QLTreeView& view)
    {
        // A null result covers three cases: nothing is selected, the item is of another type, or
        // the row has no live component at the moment. Callers have to test for it.
        auto* row = dynamic_cast<QLDBTreeItem*> (view.getSelectedItem (0));
        return row != nullptr ? row->getRowComponent() : nullptr;
    }
}

// The setup follows its dependencies: the columns are completed before the header is built from
// them, the widgets exist before bindTreeView and setCommandManager reach them, and the layout,
// which points at the widgets, is made last.
QLSpottingContent::QLSpottingContent (std::shared_ptr<QLTreeBase> spotRoot, const juce::ValueTree& colourTree,
                                      const juce::ValueTree& prefs)
    : root (std::move (spotRoot)), colours (colourTree), hqprefs (prefs),
      v5Prefs (QLApplication::getInstance()->v5Prefs), valuePrefs (QLApplication::getInstance()->valuePrefs),
      layout (nullptr, &QLFlexNode::freeRecursive)
{
    jassert (hqprefs.isValid());

    // The list is read here, and the Load/Save menu uses positions in it as item ids, so its order
    // must not change while such a menu is open.
    if (auto* manager = QLSpotManager::getInstanceWithoutCreating(); manager != nullptr && manager->getSpottingFolder() != juce::File())
        backups = QLSpotManager::listBackups (manager->getSpottingFolder());

    // Without hqprefs (a caller error) the columns live only as long as the panel.
    columns = hqprefs.isValid() ? hqprefs.getOrCreateChildWithName ("spottingcolumns", nullptr) : juce::ValueTree ("spottingcolumns");
    // The columns tree is a handle on the child inside hqprefs, so later edits land in the
    // preferences directly. Missing defaults are filled in now because buildHeaderColumns makes
    // header columns only for the items it finds.
    addDefaultColumns();

    header.setName ("tableheader");
    header.setComponentID ("tableheader");
    holder = std::make_unique<QLSpottingHolder> (header, tree);
    addAndMakeVisible (*holder);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff555555));
    menuBar->setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd3d3d3));
    addAndMakeVisible (*menuBar);

    setLookAndFeel (&QLDefaultLookAndFeel::getInstance());

    buildHeaderColumns();
    header.addListener (this);

    helpButton = std::make_unique<QLHelpButton> ("spotting", juce::Colour (0xff483d8b));
    addAndMakeVisible (*helpButton);

    transferredButton = std::make_unique<QLMixedStateButton> ("Transferred State");
    transferredButton->setButtonText (TRANS ("Transferred State"));
    // Stays off until the view's selectionChanged signal reports at least one selected row.
    transferredButton->setEnabled (false);
    addAndMakeVisible (*transferredButton);

    swapToggle = std::make_unique<QLInterfaceButton> ("togglebrowse", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("arrowleft");
    style.toggledPath = QLCustomization::getInstance()->getPath ("arrowright");
    style.toggledOnColour = 0xff555555;
    style.fillColour = 0xff555555;
    style.outlineColour = 0;
    style.width = 200;
    style.height = 23;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    style.placement = juce::Justification::centredLeft;
    swapToggle->setStyle (style, false);
    swapToggle->setEnabled (false);
    addAndMakeVisible (*swapToggle);

    tree.setWantsKeyboardFocus (false);
    // Row items are given their columns when they are constructed, so the view gets the columns
    // before the root.
    tree.setColumns (columns);
    tree.setSpotRoot (root);
    // A viewport scrolls by moving its viewed component, so listening to that component tells the
    // panel about each scroll and lets the header follow.
    if (auto* viewport = tree.getViewport())
        if ((viewedComponent = viewport->getViewedComponent()) != nullptr)
            viewedComponent->addComponentListener (this);
    headerUpdate.callback = [this] { alignHeader(); };

    if (colours.isValid())
    {
        colours.addListener (this);
        // The listener reports later changes only, so the present value of each colour is applied
        // once by hand.
        for (auto* key : { "spottingBGColor", "spottingScrollColor", "spottingTextColor", "spottingSelectionColor" })
            applyColour (key);
    }
    else
    {
        spottingAssertion ("the colours tree is valid", __LINE__);
    }

    v5Prefs.addListener (this);
    applyFontSize();
    valuePrefs.addListener (this);

    bindTreeView();
    setCommandManager (QLGlobalCommandManager::get());
    buildLayout();
}

// Callbacks are cut off first: the pending header update, the listeners and the signal connections
// all lead back into members that are dropped below. The layout goes before the widgets its nodes
// point at, and the holder goes while the header and tree it was built on still exist.
QLSpottingContent::~QLSpottingContent()
{
    headerUpdate.cancelPendingUpdate();
    if (viewedComponent != nullptr)
        viewedComponent->removeComponentListener (this);

    colours.removeListener (this);
    v5Prefs.removeListener (this);
    valuePrefs.removeListener (this);
    header.removeListener (this);
    buttonConnection.disconnect();
    viewConnections.clear();
    swapFolderToggled.disconnect_all_slots();
    beforeTransfer.disconnect_all_slots();

    layout.reset();
    swapToggle.reset();
    transferredButton.reset();
    helpButton.reset();
    menuBar.reset();
    holder.reset();
    tree.setSpotRoot (nullptr);
    setLookAndFeel (nullptr);
}

juce::Component& QLSpottingContent::getHolder() noexcept
{
    return *holder;
}

//==============================================================================
void QLSpottingContent::addDefaultColumns()
{
    // Each default carries whether it starts visible and whether it is a metadata column, which is
    // stored as type "md". Metadata columns start hidden.
    struct DefaultColumn { const char* id; bool visible; bool metadata; };
    static const DefaultColumn defaults[] = {
        { "Title", true, false }, { "XferPath", false, false }, { "SourcePath", false, false }, { "Description", false, true },
        { "Category", false, true }, { "Scene", false, true }, { "SuperNote", false, false },
    };

    for (const auto& column : defaults)
    {
        // An item that is already stored is left untouched, which keeps the user's width,
        // visibility and order; only missing columns are appended.
        if (columns.getChildWithProperty (idProperty, column.id).isValid())
            continue;

        juce::ValueTree item ("item");
        item.setProperty (idProperty, column.id, nullptr);
        if (column.visible)
            item.setProperty (visibleProperty, true, nullptr);
        if (column.metadata)
            item.setProperty (typeProperty, "md", nullptr);
        columns.appendChild (item, nullptr);
    }

    // Title has to be the first column. If the stored order has it at index 3, it moves to 0 and
    // the three items before it shift up by one.
    const auto title = columns.getChildWithProperty (idProperty, "Title");
    if (columns.indexOf (title) > 0)
        columns.moveChild (columns.indexOf (title), 0, nullptr);
}

// Header ids are the item's index plus 1, since a TableHeaderComponent id must not be 0. The flags
// are JUCE's: 1 visible, 2 resizable, 4 draggable, 8 listed in the column menu. A visible Title
// gets 1 + 2 = 3, so it can be neither dragged nor hidden from the menu; a hidden Scene gets 0 +
// 14 = 14. A column without a stored width starts at 200 pixels, and 30 is the minimum.
void QLSpottingContent::buildHeaderColumns()
{
    for (int i = 0; i < columns.getNumChildren(); ++i)
    {
        const auto item = columns.getChild (i);
        const auto name = item[idProperty].toString();
        const int visible = (bool) item.getProperty (visibleProperty, false) ? 1 : 0;
        const int flags = visible + (name == "Title" ? 2 : 14);
        header.addColumn (name, i + 1, (int) item.getProperty (widthProperty, 200), 30, -1, flags);
    }
}

int QLSpottingContent::getVisibleColumnsWidth() const
{
    int width = 0;
    // The false argument makes the index run over hidden columns too, so visibility is tested for
    // each id. Columns without a name add nothing.
    for (int i = 0; i < header.getNumColumns (false); ++i)
    {
        const int id = header.getColumnIdOfIndex (i, false);
        if (header.isColumnVisible (id) && header.getColumnName (id).isNotEmpty())
            width += header.getColumnWidth (id);
    }
    return width;
}

void QLSpottingContent::tableColumnsResized (juce::TableHeaderComponent*)
{
    for (int i = 0; i < header.getNumColumns (false); ++i)
    {
        const int id = header.getColumnIdOfIndex (i, false);
        const auto name = header.getColumnName (id);
        if (name.isEmpty())
            continue;

        // The header name is also the stored item's id, which is how a header column finds its
        // item. Hidden columns are included, so their widths are kept as well.
        auto item = columns.getChildWithProperty (idProperty, name);
        if (item.isValid())
            item.setProperty (widthProperty, header.getColumnWidth (id), nullptr);
    }

    tree.refresh();
    resized();
}

void QLSpottingContent::tableColumnsChanged (juce::TableHeaderComponent*)
{
    // From the last column to the first, each moved to the front: the items end in display order.
    for (int i = header.getNumColumns (false); --i >= 0;)
    {
        const int id = header.getColumnIdOfIndex (i, false);
        auto item = columns.getChildWithProperty (idProperty, header.getColumnName (id));

        if (! item.isValid())
        {
            spottingAssertion ("a column item for every header column", __LINE__);
            continue;
        }

        item.setProperty (visibleProperty, header.isColumnVisible (id), nullptr);
        columns.moveChild (columns.indexOf (item), 0, nullptr);
    }

    tree.refresh();
    resized();
}

// Keeps the header over the columns when the list is scrolled sideways: at a view position of 120
// the header starts at -120. Its width is that of all visible columns, so it may reach past the
// view.
void QLSpottingContent::alignHeader()
{
    const int x = tree.getViewport() != nullptr ? tree.getViewport()->getViewPositionX() : 0;
    header.setBounds (-x, header.getY(), getVisibleColumnsWidth(), header.getHeight());
}

// The alignment is put off to the message loop, so a burst of moves ends in one header update. The
// destructor cancels an update that is still waiting.
void QLSpottingContent::componentMovedOrResized (juce::Component&, bool, bool)
{
    headerUpdate.triggerAsyncUpdate();
}

//==============================================================================
void QLSpottingContent::buildLayout()
{
    // A column of three parts: the menu bar at 18 pixels, the holder taking the height that is
    // left, and a 20-pixel button row with a margin of 5. The nodes only refer to the components,
    // which the panel owns.
    layout.reset (QLFlexNode::create());
    layout->setFlexDirection (QLFlexNode::Direction::Column);
    layout->appendNewChild (menuBar.get(), QLFlexNode::undefined, 18.0f);
    layout->appendNewChild (holder.get())->setFlex (1.0f);

    auto* row = layout->appendNewChild (nullptr, QLFlexNode::undefined, 20.0f);
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setMargin (QLFlexNode::Edge::All, 5.0f);
    auto* box = row->appendNewChild (transferredButton.get(), 200.0f);
    // Leaves room at the left for the help button, which is not part of the flex layout and is
    // placed by resized().
    box->setMargin (QLFlexNode::Edge::Left, 80.0f);
    row->appendNewChild (swapToggle.get(), 200.0f);
}

void QLSpottingContent::resized()
{
    const int visibleWidth = getVisibleColumnsWidth();
    // A lone visible column narrower than the panel gives -1, which makes rows as wide as the
    // view: Title at 200 in a panel of 500. With two columns of 200 the row width is 400 instead.
    spotRowMetrics::setRowWidth (header.getNumColumns (true) == 1 && visibleWidth < getWidth() ? -1 : visibleWidth);

    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);

    alignHeader();
    // Placed after the layout has been applied, because its height on the panel is copied from the
    // transferred button.
    helpButton->setTopLeftPosition (5, transferredButton->getY());
}

void QLSpottingContent::paint (juce::Graphics& g)
{
    // The toggle is missing before the constructor makes it and after the destructor has dropped
    // it.
    if (swapToggle == nullptr)
        return;

    g.setColour (swapToggle->isEnabled() ? juce::Colours::black : juce::Colour (0xff555555));
    g.drawSingleLineText (TRANS ("SWAP FOLDER INTO BROWSER VIEW"), swapToggle->getX() + 45, swapToggle->getY() + 15);
}

//==============================================================================
void QLSpottingContent::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // One callback serves three trees, told apart by identity, as ValueTree's == asks whether both
    // handles share the same data. Changes in child trees are reported here too; they match none
    // of the three and are ignored.
    if (changed == colours)
        applyColour (property);
    else if (changed == v5Prefs && property == juce::Identifier ("tableFontSize"))
        applyFontSize();
    else if (changed == valuePrefs && property == juce::Identifier ("buildFolderStructure"))
        refreshTree();
}

// A missing property falls back to opaque black. Names other than the four handled here have no
// effect, so this may be called for any change in the colours tree.
void QLSpottingContent::applyColour (const juce::Identifier& property)
{
    const auto colour = juce::Colour::fromString (colours.getProperty (property, "ff000000").toString());

    if (property == juce::Identifier ("spottingBGColor"))
    {
        tree.setColour (juce::TreeView::backgroundColourId, colour);
    }
    else if (property == juce::Identifier ("spottingScrollColor"))
    {
        if (auto* viewport = tree.getViewport())
        {
            viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colour);
            viewport->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, colour);
        }
        tree.repaint();
    }
    else if (property == juce::Identifier ("spottingTextColor"))
    {
        tree.setColour (juce::Label::textColourId, colour);
    }
    else if (property == juce::Identifier ("spottingSelectionColor"))
    {
        tree.setColour (juce::TextEditor::highlightColourId, colour);
    }
}

void QLSpottingContent::applyFontSize()
{
    if (! v5Prefs.hasProperty ("tableFontSize"))
        return;

    // Rounded up, with a margin for the product's own rounding error (20 x 1.55 is 31).
    const double size = (double) v5Prefs["tableFontSize"];
    // A font size of 12 gives 18.6 and so rows of 19 pixels. The metrics are shared by all rows,
    // and the refresh makes the view take up the new height.
    spotRowMetrics::setRowHeight ((int) std::ceil (size * 1.55 - 1.0e-9));
    tree.refresh();
}

//==============================================================================
void QLSpottingContent::bindTreeView()
{
    // The providers are looked up when the view asks, not when this is bound, so the owner may set
    // or replace them after construction. Without one the view gets a null pointer.
    tree.draggedRecordsProvider = [this]() -> boost::shared_ptr<QLCFArray>
    {
        return draggedRecordsProvider != nullptr ? draggedRecordsProvider() : nullptr;
    };
    tree.transferOptionsProvider = [this]() -> std::shared_ptr<QLFileConversion>
    {
        return transferOptionsProvider != nullptr ? transferOptionsProvider() : nullptr;
    };
    // The view throws when its own callback is missing, so it is always given this one, which
    // passes the call on to the panel's signal.
    tree.beforeTransfer = [this] { beforeTransfer(); };

    // Showing the selection's state must not change any flag, so it is set without the click
    // that would write the shown state into every selected item.
    viewConnections.emplace_back (tree.transferredStateChanged.connect ([this] (int state)
    {
        transferredButton->setState (state, false);
    }));
    viewConnections.emplace_back (tree.selectionChanged.connect ([this]
    {
        if (tree.getNumSelectedItems() > 0)
        {
            transferredButton->setEnabled (true);
        }
        else
        {
            // With nothing selected the state goes back to 0 before the button is disabled, so it
            // does not go on showing the state of the last selection.
            transferredButton->setState (0, false);
            transferredButton->setEnabled (false);
        }
    }));
    viewConnections.emplace_back (tree.singleFolderSelected.connect ([this] (bool single)
    {
        // Kept as a member because getCommandInfo reads it whenever the swap command's state is
        // asked for.
        swapAvailable = single;
        commandStatesChanged();
    }));
    viewConnections.emplace_back (tree.spotItemDoubleClicked.connect ([this] (const playerAttributes& sound, QLSpotItem*)
    {
        itemChosen (sound);
    }));
    buttonConnection = transferredButton->clicked.connect ([this] (bool on)
    {
        setTransferredFlagForSelection (tree, on);
    });
}

// Null is accepted: the view is still told, but no command is registered, and getMenuForIndex then
// leaves the command items out.
void QLSpottingContent::setCommandManager (juce::ApplicationCommandManager* manager)
{
    commandManager = manager;
    tree.attachCommandManager (manager);

    if (manager != nullptr)
    {
        manager->registerAllCommandsForTarget (this);
        swapToggle->setCommand (manager, swapFolder);
    }
}

void QLSpottingContent::commandStatesChanged()
{
    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

// Puts the panel back into its unswapped state without telling anyone: the toggle is set silently
// and swapFolderToggled is not raised. Use toggleSwap() when listeners have to know.
void QLSpottingContent::refresh()
{
    swapToggle->setToggleState (false, juce::dontSendNotification);
    holder->setEnabled (true);
    menuBar->setEnabled (true);
    commandStatesChanged();
}

void QLSpottingContent::refreshTree()
{
    tree.refresh();
}

bool QLSpottingContent::isSwapFolderTicked() const
{
    return ! holder->isEnabled();
}

// Exactly one selected folder is swapped itself; in other cases the whole list is, through the
// root's node. The result is invalid when there is no root.
juce::ValueTree QLSpottingContent::getFolderToSwap()
{
    if (tree.getNumSelectedItems() == 1 && tree.isFirstSelectedFolder())
        return tree.getTargetFolder (false);
    return root != nullptr ? root->getNode() : juce::ValueTree();
}

// The signal carries the holder's state from before the change, so true means that a folder is now
// going into the browser. It is raised after both controls have switched, so a listener that calls
// isSwapFolderTicked() already gets the new answer.
void QLSpottingContent::toggleSwap()
{
    const bool wasEnabled = holder->isEnabled();
    holder->setEnabled (! wasEnabled);
    menuBar->setEnabled (! wasEnabled);
    swapFolderToggled (wasEnabled);
    commandStatesChanged();
}

//==============================================================================
juce::ApplicationCommandTarget* QLSpottingContent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void QLSpottingContent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    if (! holder->isEnabled())
        return;

    commands.addArray ({ newFolder, editSuperNote, transferSelection, deleteSelection, exportText, exportQuillonXml,
                         importQuillonXml, renameSelection, spotIntoDaw, setTransferredFlag, clearTransferredFlag });
}

void QLSpottingContent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Read afresh on each call. With two rows selected, transfer and delete are active (2 > 0) but
    // rename and the super note are not, as they need exactly one. New folder, the exports and the
    // import do not depend on the selection.
    const int selected = tree.getNumSelectedItems();
    const auto set = [&result] (const char* name, const char* description, bool active)
    {
        result.setInfo (TRANS (name), TRANS (description), "Spotting", 0);
        result.setActive (active);
    };

    switch (commandID)
    {
        case spotIntoDaw:
            set ("Spot into DAW", "Transfers and spots to timeline(if available) the selected files into your daw.", selected > 0);
            result.addDefaultKeypress ('s', juce::ModifierKeys::noModifiers);
            break;
        case newFolder:
            set ("New Folder", "Create a new folder", true);
            result.addDefaultKeypress ('n', juce::ModifierKeys::commandModifier);
            break;
        case transferSelection:
            set ("Transfer Selection", "Transfers the selected files from the spotting list.", selected > 0);
            result.addDefaultKeypress ('d', juce::ModifierKeys::commandModifier);
            break;
        case deleteSelection:
            set ("Delete Selection", "Removes the selected items from the spotting list.", selected > 0);
            result.addDefaultKeypress (juce::KeyPress::backspaceKey, juce::ModifierKeys::commandModifier);
            break;
        case setTransferredFlag:
            set ("Set Transferred Flag", "Sets the transfer flag to true for the selected items in the spotting list.", selected > 0);
            break;
        case clearTransferredFlag:
            set ("Clear Transferred Flag", "Clears the transfer flag for the selected items in the spotting list.", selected > 0);
            break;
        case renameSelection:
            set ("Rename Selection", "Renames the selected item.", selected == 1);
            break;
        case exportQuillonXml:
            set ("Export Quillon XML", "Exports the selection(or the entire list) as a Quillon compatible XML document.", true);
            break;
        case importQuillonXml:
            set ("Import Quillon XML", "Imports Quillon compatible XML document into the selection(or the root)", true);
            break;
        case exportText:
            set ("Export Text", "Exports the selection(or the entire list) to a text document.", true);
            break;
        case swapFolder:
            // While a folder is swapped in the toggle must stay able to swap it back, whatever
            // the selection became meanwhile.
            set ("Toggle Swapping Folder into Browser", "Swaps a folder into the browser.", swapAvailable || isSwapFolderTicked());
            result.setTicked (isSwapFolderTicked());
            break;
        case editSuperNote:
            set ("Edit Super Note", "Edit superview note.", selected == 1 && tree.getFirstSelectedSpotItem() != nullptr);
            result.addDefaultKeypress ('e', juce::ModifierKeys::noModifiers);
            break;
        default:
            break;
    }
}

bool QLSpottingContent::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        // The argument is transferOnly: false also spots the files into the DAW, true stops after
        // the transfer.
        case spotIntoDaw:           tree.transferAndSpotSelection (false); return true;
        case transferSelection:     tree.transferAndSpotSelection (true); return true;
        case newFolder:             tree.addNewFolder(); return true;
        case deleteSelection:       confirmAndDeleteSelection(); return true;
        case setTransferredFlag:    setTransferredFlagForSelection (tree, true); return true;
        case clearTransferredFlag:  setTransferredFlagForSelection (tree, false); return true;
        case exportQuillonXml:      tree.exportEncryptedXml(); return true;
        case importQuillonXml:      tree.importEncryptedXml(); return true;
        case exportText:            tree.exportText(); return true;
        case swapFolder:            toggleSwap(); return true;
        case renameSelection:
            // A row scrolled out of view has no component: nothing to rename in.
            if (auto* row = firstSelectedRowComponent (tree))
                row->startRename();
            return true;
        case editSuperNote:
            // As with renaming, the command counts as handled when the row has no component, so
            // true is returned although nothing opens.
            if (auto* row = firstSelectedRowComponent (tree))
                row->editSuperNote();
            return true;
        default:
            return false;
    }
}

void QLSpottingContent::confirmAndDeleteSelection()
{
    if (QLAlertPresenter::askOkCancel (TRANS ("Remove spots from list"),
                                       TRANS ("This function will remove the selected spotting items from the list.  "
                                              "This is not undo-able.  Are you sure you want to continue?"),
                                       QLAlert::Icon::warning))
        tree.removeSelected();
}

//==============================================================================
juce::StringArray QLSpottingContent::getMenuBarNames()
{
    return { TRANS ("Edit"), TRANS ("Load/Save") };
}

juce::PopupMenu QLSpottingContent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    const auto command = [this, &menu] (juce::CommandID id)
    {
        // Command items take their text, tick and enabled state from the command manager, so
        // nothing about them is repeated here, and without a manager they are left out.
        if (commandManager != nullptr)
            menu.addCommandItem (commandManager, id);
    };

    if (topLevelMenuIndex == 0)
    {
        command (newFolder);
        menu.addSeparator();
        command (transferSelection);
        command (spotIntoDaw);
        menu.addSeparator();
        command (deleteSelection);
        command (renameSelection);
        command (editSuperNote);
        menu.addSeparator();
        // The default given here has to match the one in menuItemSelected, or the first click on
        // an unset preference would not change the tick that is shown.
        menu.addItem (buildFolderStructureItem, TRANS ("Build Folder Structure"), true,
                      (bool) valuePrefs.getProperty ("buildFolderStructure", false));
        menu.addItem (respectTransferFlagItem, TRANS ("Respect Transfer Flag State"), true,
                      (bool) v5Prefs.getProperty ("listenToXferFlag", true));
        command (setTransferredFlag);
        command (clearTransferredFlag);
        // Overriding needs exactly one selected folder, as the chosen path goes to a single
        // target. Clearing only asks that the first selected row is a folder.
        menu.addItem (overrideTransferPathItem, TRANS ("Override a Folder's Transfer Path"),
                      tree.getNumSelectedItems() == 1 && tree.isFirstSelectedFolder());
        menu.addItem (clearTransferPathItem, TRANS ("Clear a Folder's Transfer Path"), tree.isFirstSelectedFolder());
        menu.addSeparator();
        command (swapFolder);
    }
    else if (topLevelMenuIndex == 1)
    {
        command (exportText);
        command (exportQuillonXml);
        command (importQuillonXml);

        if (! backups.isEmpty())
        {
            menu.addSeparator();
            // The id carries the position in the list: the third backup is firstBackupItem + 2,
            // and restoreBackupCommand subtracts the base again to get 2.
            for (int i = 0; i < backups.size(); ++i)
                menu.addItem (firstBackupItem + i, backups[i].getFileNameWithoutExtension());
        }
    }

    return menu;
}

void QLSpottingContent::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex == 1)
    {
        if (menuItemID >= firstBackupItem)
            restoreBackupCommand (menuItemID);
        return;
    }

    switch (menuItemID)
    {
        case buildFolderStructureItem:
            // Writing the preference is enough to update the view: the panel listens to valuePrefs
            // and refreshes the tree when this property changes.
            valuePrefs.setProperty ("buildFolderStructure", ! (bool) valuePrefs.getProperty ("buildFolderStructure", false), nullptr);
            break;
        case respectTransferFlagItem:
            // An unset flag counts as true, so the first click stores false.
            v5Prefs.setProperty ("listenToXferFlag", ! (bool) v5Prefs.getProperty ("listenToXferFlag", true), nullptr);
            break;
        case overrideTransferPathItem:
            overrideFolderTransferPath();
            break;
        case clearTransferPathItem:
            tree.clearFolderTransferPaths();
            break;
        default:
            break;
    }
}

void QLSpottingContent::overrideFolderTransferPath()
{
    QLChooserRequest request;
    request.title = TRANS ("Choose the overriden transfer path.");
    request.mode = QLChooserRequest::Mode::openFolders;

    const auto chosen = QLChooserPresenter::chooseOne (request);
    // Cancelling the chooser leaves the folder's present transfer path in place.
    if (chosen == juce::File())
        return;

    // The menu item is enabled for a single selected folder only, so that folder is the target
    // here.
    auto folder = tree.getTargetFolder (false);
    tree.setFolderTransferPath (folder, chosen.getFullPathName());
}

bool QLSpottingContent::restoreBackupCommand (int menuId)
{
    const int index = menuId - firstBackupItem;
    auto* manager = QLSpotManager::getInstanceWithoutCreating();

    // The file is checked again because the list was read at construction and a backup may have
    // been deleted since. Ids outside the list are refused here as well, before anything is shown.
    if (manager == nullptr || ! juce::isPositiveAndBelow (index, backups.size()) || ! backups[index].existsAsFile())
        return false;

    statusMessage = TRANS ("Loading from Backup");
    if (backupBubble == nullptr)
    {
        backupBubble = std::make_unique<juce::BubbleMessageComponent> (150);
        addChildComponent (*backupBubble);
    }
    juce::AttributedString text;
    text.append (statusMessage, juce::Font (14.0f), juce::Colours::black);
    // A time of 0 keeps the bubble up until it is hidden below, and the last argument stops it
    // from deleting itself, since backupBubble owns it and uses it again.
    backupBubble->showAt (getLocalBounds().withSizeKeepingCentre (10, 10), text, 0, false, false);

    // The notice is seen before the restore takes the message thread; the panel may go while
    // the loop runs.
    juce::Component::SafePointer<QLSpottingContent> self (this);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    if (self == nullptr)
        return false;

    // The lookup supplies the record for an item during the restore; without one it answers null.
    manager->restoreBackup (backups[index], [this] (juce::ValueTree item) -> boost::shared_ptr<QLCFDictionary>
    {
        return recordLookup != nullptr ? recordLookup (item) : nullptr;
    });
    statusMessage.clear();
    backupBubble->setVisible (false);
    // The view is given the root again so that its rows are made from the restored list.
    tree.setSpotRoot (root);
    return true;
}

//==============================================================================
bool QLSpottingContent::restoreState (const juce::String& xmlText)
{
    const auto xml = parseJuceXml (xmlText);

    if (xml == nullptr)
        return false;

    // The flag asks for the stored selection to be restored along with the open folders. The root
    // must be set by then, as openness is applied to existing rows.
    tree.restoreOpennessState (*xml, true);
    return true;
}

juce::String QLSpottingContent::saveState() const
{
    // The flag includes the scroll position. A view without a root item has no state to give, and
    // the result is then an empty string.
    const auto xml = tree.getOpennessState (true);
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}
