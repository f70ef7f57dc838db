/*
 * Shows a spot list's ValueTree as rows of a tree view and turns mouse, key, menu and drag input
 * on those rows into changes of the list. A QLDBTreeItem builds its child rows when it opens and
 * drops them when it closes, while QLSpotManager's openness map carries the open state across. Its
 * QLDraggableTreeViewItem paints the row, edits the title in place, and works out where a drop
 * lands. Lasting changes go through QLSpotManager or the view, often followed by a reload that
 * rebuilds rows, so deferred callbacks check that their row still lives.
 */
#include "spotting/views/QLDBTreeItem.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/focus/QLKeyboardHandover.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/views/QLTreeView.h"
#include "widgets/labels/QLUnicodeLabel.h"

#include <atomic>

namespace
{
// Row metrics shared by all trees, atomic so that a reader on another thread sees a whole value.
// The width stays at -1 until setRowWidth is called.
std::atomic<int> rowHeight { 18 };
std::atomic<int> rowWidth { -1 };

// Results of the row's context menu that are not application commands. They must stay distinct
// from the command ids added beside them, because both kinds come back through the same menu
// result.
constexpr int overrideTransferPathId = 65533;
constexpr int clearTransferPathId = 65534;
constexpr int sortByTitleId = 65529;
constexpr int sortByFlagId = 65530;
// Ids of the "Move to..." entries count up from here. The handler tests the fixed ids first, so a
// move entry that reached 65529 would be taken for a sort.
constexpr int firstMoveId = 20480;

// Writes a line in the style of a JUCE assertion to the log and carries on, so painting continues
// with a fallback.
void logRowAssertion (int line, const char* what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in QLDBTreeItem.cpp:" + juce::String (line) + ": " + what);
}

// Both icons are read on the first call, whichever name is asked for. If there is no
// QLCustomization at that moment the paths stay empty for the life of the process, which is why
// paint checks isEmpty before filling.
const juce::Path& sharedPath (const char* name)
{
    // Loaded once and shared by every row.
    static const juce::Path folder = [] { auto c = QLCustomization::getInstance(); return c != nullptr ? c->getPath ("folderalt") : juce::Path(); }();
    static const juce::Path sound = [] { auto c = QLCustomization::getInstance(); return c != nullptr ? c->getPath ("waveform") : juce::Path(); }();
    return juce::String (name) == "folderalt" ? folder : sound;
}

/** The row's folder: the node's tree for a folder row, else its parent tree. */
juce::ValueTree folderOfRow (const QLDBTreeItem& row)
{
    return row.isFolderRow() ? row.getTree() : row.getTree().getParent();
}

// Walks up the parents, starting with the tree itself. ValueTree's == compares the shared node and
// not its contents, so two folders with equal properties are still told apart.
bool isSameOrBelow (const juce::ValueTree& tree, const juce::ValueTree& ancestor)
{
    for (auto level = tree; level.isValid(); level = level.getParent())
        if (level == ancestor)
            return true;
    return false;
}

// Depth first, the given tree included, and folders only: an item with the same record id is
// passed over. Gives an invalid tree when nothing matches.
juce::ValueTree findFolderByRecId (const juce::ValueTree& tree, juce::int64 recordId)
{
    if (tree.hasType ("f") && (juce::int64) tree.getProperty ("recid", -1) == recordId)
        return tree;
    for (const auto& child : tree)
        if (auto found = findFolderByRecId (child, recordId); found.isValid())
            return found;
    return {};
}
}

//==============================================================================
int spotRowMetrics::getRowHeight() noexcept         { return rowHeight.load(); }
// Stores the value without repainting anything; a new height or width shows when the rows next ask
// for it.
void spotRowMetrics::setRowHeight (int height) noexcept  { rowHeight = height; }
int spotRowMetrics::getRowWidth() noexcept          { return rowWidth.load(); }
void spotRowMetrics::setRowWidth (int width) noexcept    { rowWidth = width; }

//==============================================================================
QLDBTreeItem::QLDBTreeItem (std::shared_ptr<QLTreeBase> nodeToShow, juce::ValueTree columnTree)
    : node (std::move (nodeToShow)), columns (std::move (columnTree))
{
    // A ValueTree is a handle, so this member and the node work on the same data. With a null node
    // the tree stays invalid, and property reads on it give their defaults.
    if (node != nullptr)
        tree = node->getNode();
}

QLDBTreeItem::~QLDBTreeItem() = default;

QLTreeView* QLDBTreeItem::getSpotView() const
{
    return dynamic_cast<QLTreeView*> (getOwnerView());
}

// The letter keeps a folder and an item apart when their record ids are equal: record 12 gives
// "f12" or "i12". Records without an id all end in "-1" and are not unique.
juce::String QLDBTreeItem::getUniqueName() const
{
    return juce::String (isFolderRow() ? "f" : "i") + juce::String ((juce::int64) tree.getProperty ("recid", -1));
}

QLDraggableTreeViewItem* QLDBTreeItem::getRowComponent() const noexcept
{
    return rowComponent.getComponent();
}

// The tree view owns the component returned; the item keeps just a pointer to it for
// getRowComponent and the selection check. The component holds a reference to this item and so
// must not outlive it.
std::unique_ptr<juce::Component> QLDBTreeItem::createItemComponent()
{
    auto row = std::make_unique<QLDraggableTreeViewItem> (node, *this, columns);
    rowComponent = row.get();
    return row;
}

// Closing a folder deletes its child rows but not their entries in the openness map, so nested
// folders come back as they were when the folder is opened again. A record without an id is not
// remembered.
void QLDBTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (! isFolderRow())
        return;

    if (const auto recordId = (juce::int64) tree.getProperty ("recid", -1); recordId != -1)
        QLSpotManager::opennessMap()[recordId] = isNowOpen;

    if (! isNowOpen)
        clearSubItems();
    else if (getNumSubItems() == 0)
        buildSubItems();
}

// Opening a remembered child runs that child's own itemOpennessChanged, which calls this method
// again one level down. One call can therefore restore a whole branch, and closed folders cost a
// single row.
void QLDBTreeItem::buildSubItems()
{
    clearSubItems();

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        std::shared_ptr<QLTreeBase> childNode;
        // Any child that is not of type "f" is treated as a sound item.
        if (child.hasType ("f"))
            childNode = std::make_shared<QLSpotFolder> (child, node);
        else
            childNode = std::make_shared<QLSpotItem> (child, node);

        // The parent row takes ownership in addSubItem. The row is added before setOpen so that it
        // already belongs to the view when its openness changes.
        auto* row = new QLDBTreeItem (childNode, columns);
        addSubItem (row);

        const auto recordId = (juce::int64) child.getProperty ("recid", -1);
        const auto& map = QLSpotManager::opennessMap();
        // A folder missing from the map is left in the view's default state instead of being
        // forced shut.
        if (const auto found = map.find (recordId); recordId != -1 && found != map.end())
            row->setOpen (found->second);
    }
}

void QLDBTreeItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                         bool isMouseOver)
{
    // Drawn in a unit square and scaled afterwards: pointing down when open, right when closed.
    juce::Path triangle;
    if (isOpen())
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    // Insets the area by 4 pixels at each side and by a quarter of its height at top and bottom: a
    // 20 by 16 area leaves a box of 12 by 8. The jmax keeps a very narrow area from getting a
    // negative width.
    const auto moved = area.withX (area.getX() + 4.0f).withWidth (juce::jmax (0.0f, area.getWidth() - 8.0f));
    const auto box = moved.reduced (0.0f, moved.getHeight() / 4.0f);
    auto* view = getOwnerView();
    const bool hot = isMouseOver && view != nullptr && view->isEnabled();

    g.setColour (juce::Colour (0xffd3d3d3).withAlpha (hot ? 1.0f : 0.3f));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true));
}

// Resolves the stored path through the view services, then hands a filled playerAttributes to the
// view. An unset service or an empty answer ends in the same message as a missing file, and the
// player is not called.
void QLDBTreeItem::itemDoubleClicked (const juce::MouseEvent&)
{
    auto item = std::dynamic_pointer_cast<QLSpotItem> (node);
    auto* view = getSpotView();
    if (item == nullptr || ! tree.hasType ("i"))
        return;

    const auto stored = item->getSourceFile();
    auto& services = QLSpotViewServices::get();
    const auto located = services.locateSource != nullptr ? services.locateSource (stored, 0) : juce::String();

    const auto notFound = []
    {
        QLAlertPresenter::showMessage (TRANS ("File not found error"), TRANS ("The file cannot be found."));
    };

    if (located.isEmpty())
    {
        notFound();
        return;
    }

    playerAttributes sound;
    sound.sourceType = 1;
    sound.currentRecID = (int) item->getRecId();
    sound.itemTree = tree;

    if (located.startsWith ("http"))
    {
        // Streamed by its address; the record keeps the stored path as its file.
        sound.sourcePath = stored;
        sound.sourceFile = juce::File::createFileWithoutCheckingPath (stored);
        sound.url = located;
    }
    else
    {
        const juce::File file (located);
        if (! file.existsAsFile())
        {
            notFound();
            return;
        }
        // A local sound carries the located path, while a streamed one keeps the stored path and
        // puts the address in url.
        sound.sourcePath = located;
        sound.sourceFile = file;
    }

    // The item's in point and pitch are written over whatever the dictionary holds under those
    // keys. Without a dictionary the sound still plays, with its metadata unset.
    if (auto dictionary = item->toSpotDictionary())
    {
        dictionary->setDouble (item->getInPoint(), "InPoint");
        dictionary->setDouble (item->getPitch(), "Pitch");
        sound.metadata = dictionary;
    }

    if (view != nullptr)
        view->spotItemDoubleClicked (sound, item.get());
}

// Runs for rows losing the selection as well, so the view and the command states are refreshed in
// both directions.
void QLDBTreeItem::itemSelectionChanged (bool isNowSelected)
{
    auto* view = getSpotView();
    if (view == nullptr)
        return;

    // The sound is announced just for a lone selection on a row that has a component. Extending a
    // selection, or selecting a row that was never given a component, announces nothing.
    if (isNowSelected && rowComponent != nullptr && view->getNumSelectedItems() == 1)
        if (auto item = std::dynamic_pointer_cast<QLSpotItem> (node))
            view->spotItemSelected (item->toSpotDictionary());

    view->selectionDidChange();
    if (auto* commands = view->getCommandManager())
        commands->commandStatusChanged();
}

// Takes directories and ignores loose files. On an item row they go into the folder that contains
// the item, since an item cannot hold children.
void QLDBTreeItem::filesDropped (const juce::StringArray& files, int insertIndex)
{
    auto* view = getSpotView();
    const auto target = isFolderRow() ? tree : (node != nullptr && node->getContainingFolder() != nullptr
                                                      ? node->getContainingFolder()->getNode() : tree.getParent());
    if (! target.isValid())
        return;

    for (int i = 0; i < files.size(); ++i)
    {
        const juce::File file (files[i]);
        // Each directory moves one place on to keep the dropped order: two directories dropped at
        // index 3 go to 3 and 4. A negative index is passed as -1 for all of them.
        if (file.isDirectory())
            addFolderTreeForDirectory (file, target, insertIndex < 0 ? -1 : insertIndex + i);
    }

    if (view != nullptr)
        view->refresh();
}

//==============================================================================
QLDraggableTreeViewItem::QLDraggableTreeViewItem (std::shared_ptr<QLTreeBase> shown, QLDBTreeItem& ownerItem,
                                                  juce::ValueTree columnTree)
    : juce::Component ("dragableTreeViewItem"), node (std::move (shown)), owner (ownerItem), columns (std::move (columnTree))
{
    setInterceptsMouseClicks (true, true);
    // Needed for Return to reach keyPressed.
    setWantsKeyboardFocus (true);
}

// Menu and note callbacks hold a weak pointer to this flag and test it before touching the row,
// which may be gone by the time they run.
QLDraggableTreeViewItem::~QLDraggableTreeViewItem()
{
    *alive = false;
}

const juce::Path& QLDraggableTreeViewItem::getFolderIcon()  { return sharedPath ("folderalt"); }
const juce::Path& QLDraggableTreeViewItem::getSoundIcon()   { return sharedPath ("waveform"); }

// Called from paint for each visible column except the title, so it has to stay cheap. A metadata
// column on a folder row, or an unknown id, gives empty text.
juce::String QLDraggableTreeViewItem::columnText (const juce::ValueTree& column) const
{
    const auto id = column["id"].toString();
    const auto& tree = owner.getTree();

    if (column["type"].toString() == "md")
    {
        auto item = std::dynamic_pointer_cast<QLSpotItem> (node);
        auto dictionary = item != nullptr ? item->toSpotDictionary() : nullptr;
        return dictionary != nullptr ? dictionary->getString (id) : juce::String();
    }
    if (id == "SourcePath")
        return tree["sourcefile"].toString();
    if (id == "XferPath")
    {
        auto app = QLApplication::getInstance();
        // Shows the folder worked out from the preference, the row's folder and the
        // folder-structure setting, so the text changes with the preferences although nothing is
        // stored in the row.
        return resolveTransferFolder (app->valuePrefs["xferPath"].toString(), folderOfRow (owner),
                                      (bool) app->valuePrefs.getProperty ("buildFolderStructure", false));
    }
    if (id == "SuperNote")
        return tree["supernote"].toString();
    return {};
}

void QLDraggableTreeViewItem::paint (juce::Graphics& g)
{
    if (node == nullptr)
        return;

    const int h = getHeight(), w = getWidth();
    const bool enabled = isEnabled();
    auto* view = owner.getOwnerView();

    juce::Colour text = findColour (juce::Label::textColourId, true);
    if (owner.isSelected())
    {
        auto highlight = findColour (juce::TextEditor::highlightColourId, true);
        if (! enabled)
            highlight = highlight.withAlpha (0.5f);
        g.setColour (highlight);
        g.fillRect (getLocalBounds());
        // Picks black or white against the highlight so that a selected row stays readable with
        // any colour scheme.
        text = highlight.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white;
    }
    if (! enabled)
        text = text.withAlpha (0.5f);

    g.setFont (juce::Font (13.0f, juce::Font::bold));
    const juce::Rectangle<float> iconBox (4.0f, 4.0f, (float) (h - 8), (float) (h - 8));

    if (owner.isFolderRow())
    {
        const auto& icon = getFolderIcon();
        g.setColour (text);
        if (! icon.isEmpty())
            g.fillPath (icon, icon.getTransformToScaleToFit (iconBox, true));
    }
    else
    {
        // Reddish once the item is flagged as transferred, green before that.
        g.setColour (juce::Colour (node->getTransferredFlag() ? 0xffe16e6e : 0xff23d923));
        g.fillRect (iconBox);
        const auto& icon = getSoundIcon();
        g.setColour (juce::Colour (0xff000000));
        if (! icon.isEmpty())
            g.fillPath (icon, icon.getTransformToScaleToFit (iconBox, true));
    }

    int visibleColumns = 0;
    juce::ValueTree titleColumn;
    for (const auto& column : columns)
    {
        if ((bool) column.getProperty ("visible", false))
            ++visibleColumns;
        if (column["id"].toString() == "Title")
            titleColumn = column;
    }

    // With one visible column the title takes the row's full width. From two on it must end where
    // the Title column ends.
    int titleWidth = w;
    if (visibleColumns >= 2)
    {
        if (! titleColumn.isValid())
            logRowAssertion (__LINE__, "the columns have no Title");
        const int width = titleColumn.isValid() ? (int) titleColumn.getProperty ("width", -1) : -1;
        int depth = 0;
        // Counts the ancestors below the root. Deeper rows start further right, so their title
        // gives up that indent to keep the later columns aligned: a 200 pixel column, indent size
        // 20 and two folders above the row give 200 - 60 - 3 = 137.
        for (auto* level = owner.getParentItem(); level != nullptr && level->getParentItem() != nullptr; level = level->getParentItem())
            ++depth;
        const int indent = view != nullptr ? view->getIndentSize() * (depth + 1) : 0;
        titleWidth = width == -1 ? w - (h - 1) : width - indent;
        titleWidth -= 3;
    }

    int x = h - 1;
    // A title squeezed below 3 pixels is left out and takes no space, so the next column starts
    // right after the icon.
    if (titleWidth >= 3)
    {
        g.setColour (text);
        g.setFont (juce::Font (0.75f * (float) h, juce::Font::bold));
        g.drawText (node->getTitle(), x, 0, titleWidth, h, juce::Justification::centredLeft, true);
        x += titleWidth;
    }

    for (const auto& column : columns)
    {
        const auto id = column["id"].toString();
        if (id == "Title" || ! (bool) column.getProperty ("visible", false))
            continue;

        const int width = (int) column.getProperty ("width", -1);
        // A width of -1 means the rest of the row. A further column of that kind would then get 0,
        // and jmax prevents a negative width when the row is already full.
        const int d = width == -1 ? juce::jmax (0, w - x) : width;
        auto colour = text;
        // Red marks a folder that has a transfer path of its own.
        if (id == "XferPath" && owner.isFolderRow() && owner.getTree()["xferpath"].toString().isNotEmpty())
            colour = juce::Colour (0xffff0000);

        g.setColour (colour);
        g.drawText (columnText (column), x, 0, d, h, juce::Justification::centredLeft, true);
        g.setColour (text.withAlpha (0.174023f));
        g.fillRect ((float) x - 0.5f, 0.0f, 1.0f, (float) h);
        x += d;
    }

    if (dragOver)
    {
        // The marker uses the same limits as dropTargetFor and has to change with it, or the line
        // would promise another place than the drop takes. A frame means into the folder, a line
        // at the top or bottom edge means before or after the row.
        const auto background = view != nullptr ? view->findColour (juce::TreeView::backgroundColourId) : juce::Colours::black;
        g.setColour (background.getBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white);
        const int y = dragPosition.y;
        if (owner.isFolderRow() && y > 4 && y < h - 4)
            g.drawRect (getLocalBounds(), 2);
        else
        {
            const bool upper = owner.isFolderRow() ? y <= 4 : y <= h / 2;
            g.fillRect (0.0f, (upper ? 1.0f : (float) h - 1.0f) - 1.0f, (float) w, 2.0f);
        }
    }
}

void QLDraggableTreeViewItem::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

//==============================================================================
void QLDraggableTreeViewItem::selectWithModifiers (const juce::ModifierKeys& mods)
{
    auto* view = owner.getOwnerView();
    if (view == nullptr)
        return;

    // Shift extends from the nearest end of the selection when the click is outside it, and from
    // the top end when it is inside. With rows 3 and 7 as the ends, a click on 10 adds 7 to 10, on
    // 1 adds 1 to 3, and on 5 adds 3 to 5. Rows already selected stay so.
    if (mods.isShiftDown() && view->getNumSelectedItems() > 0)
    {
        const int a = view->getSelectedItem (0)->getRowNumberInTree();
        const int b = view->getSelectedItem (view->getNumSelectedItems() - 1)->getRowNumberInTree();
        const int c = owner.getRowNumberInTree();
        const int from = c >= juce::jmax (a, b) ? juce::jmax (a, b) : juce::jmin (juce::jmin (a, b), c);
        const int to = c >= juce::jmax (a, b) ? c : juce::jmax (juce::jmin (a, b), c);

        for (int row = from; row <= to; ++row)
            if (auto* item = view->getItemOnRow (row))
                item->setSelected (true, false);
        return;
    }

    if (mods.isCommandDown())
        owner.setSelected (! owner.isSelected(), false);
    else
        owner.setSelected (true, true);
}

void QLDraggableTreeViewItem::mouseDown (const juce::MouseEvent& e)
{
    auto* view = owner.getOwnerView();

    if (e.mods.isPopupMenu())
    {
        // A right click on an unselected row selects it first, since the menu's entries are built
        // from the view's selection.
        if (! owner.isSelected())
            owner.setSelected (true, true);
        // Shared with the callback, because this function has returned by the time the menu gives
        // its result.
        auto targets = std::make_shared<std::map<int, int>>();
        auto menu = buildContextMenu (*targets);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            [weak = std::weak_ptr<bool> (alive), this, targets] (int result)
                            {
                                // The row can be deleted while its menu is open. A result of 0
                                // means the menu was dismissed.
                                if (auto living = weak.lock(); living != nullptr && *living && result != 0)
                                    handleContextMenuResult (result, *targets);
                            });
        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    if (e.mods.isAltDown())
    {
        startRename();
        return;
    }

    dragStarted = false;
    pendingSelection = false;

    if (view != nullptr && view->isMultiSelectEnabled())
    {
        // A press on a selected row may be the start of dragging the whole selection, so the
        // change of selection waits for mouseUp and is dropped if the mouse moved.
        if (owner.isSelected())
            pendingSelection = true;
        else
            selectWithModifiers (e.mods);
    }
    else
    {
        owner.setSelected (true, true);
    }
}

void QLDraggableTreeViewItem::mouseUp (const juce::MouseEvent& e)
{
    if (pendingSelection && ! e.mouseWasDraggedSinceMouseDown())
        selectWithModifiers (e.mods);
    pendingSelection = false;
}

void QLDraggableTreeViewItem::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || e.mouseWasDraggedSinceMouseDown() == false || ! e.mods.isLeftButtonDown())
        return;

    // Set before the checks below, so an attempt that fails is not repeated with each further
    // movement of the same press.
    dragStarted = true;
    const auto title = owner.getTree()["title"].toString();
    auto* view = owner.getOwnerView();
    if (title.isEmpty() || view == nullptr)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    auto image = createComponentSnapshot (getLocalBounds());
    image.multiplyAllAlphas (0.6f);
    // The negative press position keeps the snapshot under the pointer exactly where the row was
    // grabbed.
    const auto offset = juce::Point<int> (-e.getMouseDownX(), -e.getMouseDownY());
    // The view is named as the source, not this row: isInterestedInDragSource and itemDragEnter
    // recognise a drag of the view's own rows by comparing with it.
    container->startDragging (title, view, juce::ScaledImage (image), true, &offset, &e.source);
}

void QLDraggableTreeViewItem::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // Toggling a folder leads to itemOpennessChanged, which builds or drops the child rows.
    if (owner.isFolderRow())
        owner.setOpen (! owner.isOpen());
    else
        owner.itemDoubleClicked (e);
}

bool QLDraggableTreeViewItem::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        auto* view = owner.getSpotView();
        // Invoked asynchronously, so the command runs after this key handler has returned. Return
        // counts as handled even when there is no command manager.
        if (view != nullptr && view->getCommandManager() != nullptr)
            view->getCommandManager()->invokeDirectly (8251, true);
        return true;
    }
    return false;
}

//==============================================================================
void QLDraggableTreeViewItem::startRename()
{
    if (editor != nullptr || node == nullptr)
        return;

    editor = std::make_unique<juce::TextEditor> (getName() + "editor");
    addAndMakeVisible (*editor);
    // Set without a notification and before the listener is added, so filling the editor cannot
    // end the rename through textEditorTextChanged.
    editor->setText (node->getTitle(), false);
    editor->selectAll();
    editor->addListener (this);
    // Adding the editor does not resize the row, so the editor gets its bounds from this direct
    // call.
    resized();
    repaint();
    // Opened from a menu, the window gets the system's focus back only after the menu has gone:
    // the editor takes the keys the moment it does, whatever the framework gives them to then.
    QLKeyboardHandover::give (*editor);
}

// Return, Escape and lost focus all end here, possibly more than once for one rename; the null
// check makes a second call harmless.
void QLDraggableTreeViewItem::finishRename()
{
    if (editor == nullptr)
        return;

    const auto text = editor->getText();
    // Taken out of the member before it is destroyed: if deleting the editor moves the focus and
    // calls back, finishRename finds nothing left to close.
    auto closing = std::move (editor);
    closing->removeListener (this);

    // Empty or unchanged text keeps the old title and writes nothing to the spot list.
    if (node != nullptr && text.isNotEmpty() && text != node->getTitle())
    {
        node->setTitle (text);
        if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
            manager->rename (node->getNode());
    }

    closing.reset();
    repaint();
}

void QLDraggableTreeViewItem::textEditorTextChanged (juce::TextEditor&)
{
    // A text change while neither the mouse is pressed on the row nor the focus is within it ends
    // the rename.
    if (! isMouseButtonDown() && ! hasKeyboardFocus (true))
        finishRename();
}

void QLDraggableTreeViewItem::textEditorReturnKeyPressed (juce::TextEditor&)  { finishRename(); }
void QLDraggableTreeViewItem::textEditorFocusLost (juce::TextEditor&)
{
    // The window losing the system's focus (a menu's window takes it for a moment, and so does
    // another program) leaves the rename open: the framework gives the editor the keys again when
    // the window gets them back. The keys going to another component end it.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        finishRename();
}

void QLDraggableTreeViewItem::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Putting the old title back makes finishRename see no change, so Escape discards the edit.
    if (editor != nullptr && node != nullptr)
        editor->setText (node->getTitle(), false);
    finishRename();
}

void QLDraggableTreeViewItem::inputAttemptWhenModal()
{
    finishRename();
}

void QLDraggableTreeViewItem::editSuperNote()
{
    if (node == nullptr)
        return;

    auto label = std::make_unique<QLUnicodeLabel> ("Set Super Note");
    label->setTextToShowWhenEmpty ({});
    label->setText (owner.getTree()["supernote"].toString(), false);
    // Keeps the box usable for any row size: a row of 1200 by 18 gives 800 by 20.
    label->setSize (juce::jmin (800, juce::jmax (100, getWidth())), juce::jmax (20, getHeight()));

    // Taken before the label is moved into the call-out box, which owns it from then on.
    auto* labelPointer = label.get();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (label), getScreenBounds(), nullptr);
    auto tree = owner.getTree();
    auto weak = std::weak_ptr<bool> (alive);

    // Return keeps the text, Escape drops it.
    labelPointer->returnSignal.connect ([&box, labelPointer, tree, weak, this]() mutable
    {
        // The captured tree handle keeps the node alive, so the note is stored even if the row has
        // gone; just the repaint needs the row. The null undo manager means the change cannot be
        // undone.
        tree.setProperty ("supernote", labelPointer->getText(), nullptr);
        if (auto living = weak.lock(); living != nullptr && *living)
            repaint();
        box.dismiss();
    });
    labelPointer->escapeSignal.connect ([&box] { box.dismiss(); });
    labelPointer->showEditor();
}

//==============================================================================
juce::PopupMenu QLDraggableTreeViewItem::buildContextMenu (std::map<int, int>& moveTargets)
{
    juce::PopupMenu menu;
    auto* view = owner.getSpotView();
    auto* commands = view != nullptr ? view->getCommandManager() : nullptr;

    if (commands != nullptr)
        for (const int id : { 8242, 8247, 8248, 8251 })
            menu.addCommandItem (commands, id);

    const int selected = view != nullptr ? view->getNumSelectedItems() : 0;
    auto* first = view != nullptr ? dynamic_cast<QLDBTreeItem*> (view->getSelectedItem (0)) : nullptr;
    const bool firstIsFolder = first != nullptr && first->isFolderRow();

    menu.addSeparator();
    // Overriding needs exactly one selected folder. Clearing is offered whenever the first
    // selected row is a folder, also in a larger selection.
    menu.addItem (overrideTransferPathId, TRANS ("Override a Folder's Transfer Path"), selected == 1 && firstIsFolder);
    menu.addItem (clearTransferPathId, TRANS ("Clear a Folder's Transfer Path"), firstIsFolder);
    menu.addSeparator();

    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    // Sorting and moving are offered for a single selection; otherwise the tree stays invalid and
    // the block below is skipped.
    const auto folders = manager != nullptr && selected == 1 ? manager->buildFolderView() : juce::ValueTree();
    if (folders.isValid())
    {
        if (owner.isFolderRow())
        {
            menu.addSeparator();
            menu.addItem (sortByTitleId, TRANS ("Sort Folder Contents by Title"));
            menu.addItem (sortByFlagId, TRANS ("Sort Folder Contents by Transferred Flag"));
            menu.addSeparator();
        }

        int counter = firstMoveId;
        moveTargets.clear();
        auto hierarchy = buildSpotTreeMenu (folders, counter, moveTargets);
        // buildSpotTreeMenu works on the same counter, so stepping it once more gives the root
        // entry an id of its own.
        ++counter;
        moveTargets[counter] = (int) folders.getProperty ("recid", -1);

        juce::PopupMenu moveMenu;
        // With folders below it the root's title heads a submenu; without any it is a plain entry.
        if (hierarchy.getNumItems() > 0)
            moveMenu.addSubMenu (folders["title"].toString(), hierarchy, true, nullptr, false, counter);
        else
            moveMenu.addItem (counter, folders["title"].toString());
        menu.addSubMenu (TRANS ("Move to..."), moveMenu);
    }

    if (commands != nullptr)
        menu.addCommandItem (commands, 8361);
    return menu;
}

// Ids of command items can arrive here too. They match none of the fixed ids and are not in
// moveTargets, so they fall through without effect.
void QLDraggableTreeViewItem::handleContextMenuResult (int result, const std::map<int, int>& moveTargets)
{
    auto* view = owner.getSpotView();
    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    if (view == nullptr)
        return;

    if (result == sortByTitleId || result == sortByFlagId)
    {
        if (manager != nullptr)
            manager->sortFolder (owner.getTree(), result == sortByFlagId);
        view->reloadFromSpotManager();
        return;
    }

    if (result == overrideTransferPathId)
    {
        QLChooserRequest request;
        request.title = TRANS ("Choose the overriden transfer path.");
        request.mode = QLChooserRequest::Mode::openFolders;
        const auto chosen = QLChooserPresenter::chooseOne (request);
        // An empty File is taken as nothing chosen. The path goes to the view's target folder,
        // which is asked for after the chooser has closed.
        if (chosen != juce::File())
            view->setFolderTransferPath (view->getTargetFolder (false), chosen.getFullPathName());
        return;
    }

    if (result == clearTransferPathId)
    {
        view->clearFolderTransferPaths();
        return;
    }

    const auto found = moveTargets.find (result);
    if (found == moveTargets.end() || manager == nullptr)
        return;

    const auto root = manager->getRootTree();
    // The folder is looked up again by record id, so one that has disappeared since the menu was
    // built gives an invalid tree and moves nothing.
    const auto target = findFolderByRecId (root, found->second);
    const auto moved = owner.getTree();
    // The root entry itself, the node, or a folder below it moves nothing.
    if (! target.isValid() || target == root || isSameOrBelow (target, moved))
        return;

    manager->setParentFolder (moved, found->second);
    view->reloadFromSpotManager();
}

//==============================================================================
bool QLDraggableTreeViewItem::isDraggedNode() const
{
    auto* view = owner.getSpotView();
    if (view == nullptr)
        return false;
    for (auto* row : view->getTopSelectedRows())
        if (row->getTree() == owner.getTree())
            return true;
    return false;
}

// Accepts drags described as "KVDRAG", rows of this same view, and rows of any table list box. A
// disabled row refuses them all.
bool QLDraggableTreeViewItem::isInterestedInDragSource (const SourceDetails& details)
{
    auto* view = owner.getOwnerView();
    return isEnabled()
        && (details.description.toString() == "KVDRAG"
            || (view != nullptr && details.sourceComponent.get() == view)
            || dynamic_cast<juce::TableListBox*> (details.sourceComponent.get()) != nullptr);
}

void QLDraggableTreeViewItem::itemDragEnter (const SourceDetails& details)
{
    // Leaving dragOver false here keeps a dragged row from showing a marker on itself and makes
    // itemDropped ignore it as a target.
    if (details.sourceComponent.get() == owner.getOwnerView() && isDraggedNode())
        return;

    dragOver = true;
    dragPosition = details.localPosition;
    triggerAsyncUpdate();
}

void QLDraggableTreeViewItem::itemDragMove (const SourceDetails& details)
{
    dragPosition = details.localPosition;

    if (auto* view = owner.getOwnerView())
        if (auto* viewport = view->getViewport())
        {
            const auto inViewport = viewport->getLocalPoint (this, dragPosition);
            // Scrolls when the pointer is within 30 pixels of the viewport's edge, at a speed of
            // at most 10, so a drag can reach rows out of sight.
            viewport->autoScroll (inViewport.x, inViewport.y, 30, 10);
        }

    if (dragOver)
        repaint();
}

void QLDraggableTreeViewItem::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

// Gives the parent and the index to insert at, with -1 for into the folder. For a folder 18 high
// at index 2, y = 3 gives the parent at 2, y = 9 the folder itself, and y = 15 the parent at 3. An
// item at index 2 gives 2 up to y = 9 and 3 from y = 10. The index counts the rows as they stand
// before the drop.
std::pair<juce::ValueTree, int> QLDraggableTreeViewItem::dropTargetFor (int y) const
{
    const auto tree = owner.getTree();
    const auto parent = tree.getParent();
    const int h = getHeight();

    if (owner.isFolderRow())
    {
        if (y <= 4)
            return { parent, parent.indexOf (tree) };
        if (y < h - 4)
            return { tree, -1 };
        return { parent, parent.indexOf (tree) + 1 };
    }

    return { parent, parent.indexOf (tree) + (y > h / 2 ? 1 : 0) };
}

void QLDraggableTreeViewItem::itemDropped (const SourceDetails& details)
{
    if (! dragOver)
        return;

    dragOver = false;
    auto* view = owner.getSpotView();
    const auto target = dropTargetFor (details.localPosition.y);
    // Alt is read at the moment of the drop, so it can be pressed or released during the drag.
    const bool copy = juce::ModifierKeys::currentModifiers.isAltDown();

    // A row whose node has no parent gives an invalid target at its edges, and such a drop is
    // ignored.
    if (view == nullptr || ! target.first.isValid())
        return;

    // The drop rebuilds the rows, this one included: nothing of it is used afterwards.
    view->handleDrop (target.first, target.second, copy, details.sourceComponent.get(), details);
    view->repaint();
}
