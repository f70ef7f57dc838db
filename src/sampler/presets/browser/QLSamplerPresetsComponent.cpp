/*
 * Shows the preset library as a tree, filters it by tag and writes tag edits back to preset files.
 * A change of libraryPath starts a new scanner, whose updates pass through reloadTree into a
 * copied tree on screen and whose end feeds rebuildTagIndex. The filter menu is built from that
 * index, and a chosen row becomes a key and value for refreshTree to search. Tag edits arrive
 * through applyTagsToSelection, which writes the file first, then the scan record, index and
 * trees. Tree views do not own their root items, so a root is detached before it is replaced or
 * destroyed.
 */
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/presets/browser/QLDefaultTagPresets.h"
#include "sampler/presets/tags/QLSamplerPresetTagSearcher.h"
#include "sampler/presets/tags/QLSamplerTagUtils.h"
#include "sampler/presets/tags/SamplerTagScanner.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"

const char* const QLSamplerPresetsComponent::fileNotFoundText =
    "The selected preset wasn't found or wasn't able to up updated.  Please check the preset exists and is loadable.";

namespace
{
// Makes a layout node whose context points at the component it positions. The node does not own
// the component; the node itself is freed with the layout tree it is inserted into.
QLFlexNode* browserNode (juce::Component* component)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    return node;
}

QLInterfaceButtonStyle browserButtonStyle (const juce::Path& icon)
{
    QLInterfaceButtonStyle style;
    style.normalPath = icon;
    style.toggledOnColour = 0xff8ce8fc;
    style.fillColour = 0xffffffff;
    style.outlineColour = 0x00000000;
    style.width = style.height = 15;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 1;
    style.placement = 36;
    return style;
}

/** The customisation's "eye" outline; a drawn eye when the customisation has none. */
juce::Path browserEyeIcon()
{
    auto eye = QLCustomization::getInstance()->getPath ("eye");
    if (! eye.isEmpty())
        return eye;

    // Two curves meet at x 0 and x 24. Their control points at y -4 and 16 pull the lids to y 1
    // and 11 at the middle, and both circles are centred on (12, 6).
    eye.startNewSubPath (0.0f, 6.0f);
    eye.quadraticTo (12.0f, -4.0f, 24.0f, 6.0f);
    eye.quadraticTo (12.0f, 16.0f, 0.0f, 6.0f);
    eye.closeSubPath();
    eye.addEllipse (8.5f, 2.5f, 7.0f, 7.0f);
    eye.addEllipse (10.5f, 4.5f, 3.0f, 3.0f);
    // Even-odd filling makes the nested shapes alternate: the lens is filled, the larger circle
    // inside it is a hole, and the small circle inside that is filled again. With non-zero winding
    // the circles could vanish into the lens.
    eye.setUsingNonZeroWinding (false);
    return eye;
}

juce::Path browserFolderIcon()
{
    return juce::Drawable::parseSVGPath ("M2,6 L10,6 L12,9 L22,9 L22,20 L2,20 Z");
}

// The id is what ties this record to a header column: the constructor passes it to the header, and
// tableColumnsResized finds the record by it again. It has to be unique and, as a JUCE column id,
// not 0.
juce::ValueTree browserColumn (const char* name, int id, int width, int minimumWidth)
{
    juce::ValueTree item ("item");
    item.setProperty ("name", name, nullptr);
    item.setProperty ("id", id, nullptr);
    item.setProperty ("width", width, nullptr);
    item.setProperty ("minwidth", minimumWidth, nullptr);
    return item;
}
}

QLSamplerPresetsComponent::QLSamplerPresetsComponent (const juce::ValueTree& prefs, juce::ApplicationCommandManager* commands)
    : fonts (QLSamplerFonts::getInstance()), samplerPrefs (prefs), commandManager (commands)
{
    if (auto application = QLApplication::getInstance())
        tagPresets = application->temp.getOrCreateChildWithName ("tagpresets", nullptr);
    else
        tagPresets = juce::ValueTree ("tagpresets");

    // A tag tree without children is replaced by the default set, so the tag tree has groups to
    // show on a first run.
    if (tagPresets.getNumChildren() == 0)
        tagPresets = QLDefaultTagPresets::createTree();

    // The columns start at their defaults with every panel.
    for (const char* stale : { "presetcolumns", "preset_columns" })
        if (auto child = samplerPrefs.getChildWithName (stale); child.isValid())
            samplerPrefs.removeChild (child, nullptr);
    // ValueTree handles share their data, so once this tree is appended to the preferences, the
    // widths that tableColumnsResized writes to columns are in the preferences too.
    columns = juce::ValueTree ("preset_columns");
    columns.appendChild (browserColumn ("Name", 2, 400, 200), nullptr);
    columns.appendChild (browserColumn ("Category", 3, 100, 30), nullptr);
    samplerPrefs.appendChild (columns, nullptr);

    for (const auto& column : columns)
        header.addColumn (TRANS (column["name"].toString()), (int) column["id"], (int) column["width"], (int) column["minwidth"], -1,
                          juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                              | juce::TableHeaderComponent::appearsOnColumnMenu);
    header.setName ("tableheader");
    header.setComponentID ("tableheader");
    header.addListener (this);
    addAndMakeVisible (header);

    for (auto* tree : { &presetTree, &tagTree })
    {
        tree->setWantsKeyboardFocus (false);
        tree->setMultiSelectEnabled (false);
        tree->setRootItemVisible (false);
        tree->setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0xff89b944));
        addAndMakeVisible (*tree);
    }
    tagTree.setIndentSize (15);

    filterButton = std::make_unique<QLInterfaceButton> ("picker", false);
    filterButton->setStyle (browserButtonStyle (browserEyeIcon()), true);
    filterButton->clicked.connect ([this] (bool) { showFilterMenu(); });
    addAndMakeVisible (*filterButton);

    libraryButton = std::make_unique<QLInterfaceButton> ("changeLib", false);
    auto libraryStyle = browserButtonStyle (browserFolderIcon());
    // The toggled state gets the same icon, so the button keeps its folder shape in both states.
    libraryStyle.toggledPath = libraryStyle.normalPath;
    libraryButton->setStyle (libraryStyle, true);
    libraryButton->clicked.connect ([this] (bool) { showLibraryMenu(); });
    addAndMakeVisible (*libraryButton);

    libraryLabel.setFont (juce::Font (11.0f));
    libraryLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    addAndMakeVisible (libraryLabel);

    // The root owns the whole node tree: its deleter frees the nodes recursively, so the raw node
    // pointers used below, and the two kept as members, are valid only while layout lives.
    layout.reset (QLFlexNode::create());
    layout->setFlexDirection (QLFlexNode::Direction::Column);
    layout->setFlexGrow (1.0f);

    auto* topBar = QLFlexNode::create();
    topBar->setFlexDirection (QLFlexNode::Direction::Row);
    topBar->setHeight (25.0f);
    // The left margin of 50 leaves room for the "FILTER" text, which paint draws from x 3 to 43 in
    // the same bar.
    auto* filterNode = browserNode (filterButton.get());
    filterNode->setMargin (QLFlexNode::Edge::Left, 50.0f);
    filterNode->setWidth (25.0f);
    topBar->insertChild (filterNode, 0);
    layout->insertChild (topBar, 0);

    auto* body = QLFlexNode::create();
    body->setFlexDirection (QLFlexNode::Direction::Row);
    body->setFlexGrow (1.0f);
    // The two columns share the width 7 to 3 through their grow factors, so a panel 1000 wide
    // gives the header and preset tree 700 and the tag tree 300.
    auto* browserColumnNode = QLFlexNode::create();
    browserColumnNode->setFlexGrow (0.7f);
    auto* headerNode = browserNode (&header);
    headerNode->setHeight (20.0f);
    browserColumnNode->insertChild (headerNode, 0);
    auto* presetNode = browserNode (&presetTree);
    presetNode->setFlexGrow (1.0f);
    browserColumnNode->insertChild (presetNode, 1);
    body->insertChild (browserColumnNode, 0);
    auto* tagColumnNode = QLFlexNode::create();
    tagColumnNode->setFlexGrow (0.3f);
    // This node has no component. It reserves the strip beside the table header in which paint
    // draws "TAG ASSIGN", and the pointer is kept for getTagHeadingBounds.
    tagHeadingNode = QLFlexNode::create();
    tagHeadingNode->setHeight (20.0f);
    tagColumnNode->insertChild (tagHeadingNode, 0);
    auto* tagNode = browserNode (&tagTree);
    tagNode->setFlexGrow (1.0f);
    tagColumnNode->insertChild (tagNode, 1);
    body->insertChild (tagColumnNode, 1);
    layout->insertChild (body, 1);

    bottomBarNode = QLFlexNode::create();
    bottomBarNode->setFlexDirection (QLFlexNode::Direction::Row);
    bottomBarNode->setHeight (30.0f);
    auto* libraryNode = browserNode (libraryButton.get());
    libraryNode->setWidth (20.0f);
    libraryNode->setMargin (QLFlexNode::Edge::Left, 5.0f);
    bottomBarNode->insertChild (libraryNode, 0);
    auto* labelNode = browserNode (&libraryLabel);
    labelNode->setFlexGrow (1.0f);
    labelNode->setMargin (QLFlexNode::Edge::Left, 5.0f);
    bottomBarNode->insertChild (labelNode, 1);
    layout->insertChild (bottomBarNode, 2);

    samplerPrefs.addListener (this);
    // Adding a listener does not report a value that is already set, so the handler is called once
    // by hand to fill the label and start the first scan.
    valueTreePropertyChanged (samplerPrefs, "libraryPath");

    tagRoot = std::make_unique<QLTagEditorValueTreeItem> (tagPresets, &undoManager);
    tagRoot->commandManager = commandManager;
    // Both callbacks hold this panel's pointer, which is valid because the destructor destroys
    // tagRoot while the panel's members still exist.
    tagRoot->canApply = [this] { return canApplyTags(); };
    tagRoot->applyTags = [this] (const juce::var& edit) { applyTagsToSelection (edit); };
    tagTree.setRootItem (tagRoot.get());
    tagRoot->setOpen (true);
    for (int i = 0; i < tagRoot->getNumSubItems(); ++i)
        tagRoot->getSubItem (i)->setOpen (true);
}

QLSamplerPresetsComponent::~QLSamplerPresetsComponent()
{
    // The views are detached first, because they are declared before the root items and so outlive
    // them. The scanner goes before presetRoot, since its callbacks call into this panel and
    // replace that root.
    presetTree.setRootItem (nullptr);
    tagTree.setRootItem (nullptr);
    layout.reset();
    tagMenu = juce::var();
    searcher.reset();
    samplerPrefs.removeListener (this);
    header.removeListener (this);
    scanner.reset();
    presetRoot.reset();
    tagRoot.reset();
}

juce::File QLSamplerPresetsComponent::getLibraryFolder() const
{
    const auto path = samplerPrefs["libraryPath"].toString();
    // The juce::File constructor expects an absolute path, so an empty or relative preference
    // becomes an empty File instead.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

//==============================================================================
void QLSamplerPresetsComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A ValueTree listener also hears about changes in child trees, such as the column widths
    // stored below the preferences. Without the tree comparison and the property check, dragging a
    // column could restart the scan.
    if (tree != samplerPrefs || property != juce::Identifier ("libraryPath"))
        return;

    libraryLabel.setText ("Ferrite Library Path:" + samplerPrefs["libraryPath"].toString(), juce::dontSendNotification);
    rescanLibrary();
}

void QLSamplerPresetsComponent::rescanLibrary()
{
    // Taking the root off the view also means that the first reloadTree of the new scan finds no
    // openness to save, so the state of the old library is not applied to the new one.
    presetTree.setRootItem (nullptr);
    searcher = std::make_unique<QLSamplerPresetTagSearcher>();

    const auto folder = getLibraryFolder();
    // The old scanner is destroyed before the new one is made. Assigning the result of make_unique
    // alone would construct the second while the first still existed.
    scanner.reset();
    scanner = std::make_unique<SamplerTagScanner>();
    // The callbacks are set before startScan so that no update can arrive without a receiver.
    scanner->onTreeChanged = [this] { reloadTree(); };
    scanner->onScanFinished = [this] { rebuildTagIndex(); };
    scanner->startScan (folder);
}

void QLSamplerPresetsComponent::setPresetRoot (const juce::ValueTree& tree)
{
    // The view must let go of the old root here, because the assignment on the next line deletes
    // it.
    presetTree.setRootItem (nullptr);
    presetRoot = std::make_unique<QLSamplerPresetTreeViewItem> (tree, &undoManager);
    presetRoot->commandManager = commandManager;
    presetRoot->columnLayout = columns;
    presetTree.setRootItem (presetRoot.get());
    presetRoot->setOpen (true);
}

// Runs on each tree update from the scanner. Unlike refreshTree it carries the openness state
// over, so folders do not close under the user while a scan is still reporting.
void QLSamplerPresetsComponent::reloadTree()
{
    if (scanner == nullptr)
        return;

    ++reloads;
    std::unique_ptr<juce::XmlElement> state (presetTree.getRootItem() != nullptr ? presetTree.getOpennessState (true).release() : nullptr);

    // The view gets its own copy, so its items do not share nodes with the tree the scanner goes
    // on changing. For the same reason a tag edit has to be stored in both trees.
    setPresetRoot (scanner->resultTree.createCopy());

    if (state != nullptr)
        presetTree.restoreOpennessState (*state, true);
}

void QLSamplerPresetsComponent::rebuildTagIndex()
{
    // Clearing the menu first means that a return without a scanner or searcher leaves it void,
    // which createFilterMenu shows as "NO TAGS ASSIGNED".
    tagMenu = juce::var();

    if (scanner == nullptr || searcher == nullptr)
        return;

    ++indexRebuilds;
    // This also numbers the records again, so a set of matches from an earlier index must not be
    // used after it.
    searcher->rebuildIndex (scanner->presetInfos);
    tagMenu = searcher->getTagMenu ({});
}

// Three outcomes: a search result gives the filtered list; a void filter or a null result gives a
// copy of the scan's tree; and without a valid scan tree the view gets an empty root. The openness
// of the old tree is not kept.
void QLSamplerPresetsComponent::refreshTree (const juce::var& filter)
{
    presetTree.setRootItem (nullptr);

    boost::shared_ptr<juce::BigInteger> matches;
    if (! filter.isVoid() && searcher != nullptr)
        matches = searcher->search (filter);

    if (matches != nullptr)
        setPresetRoot (buildFilteredTree (*matches));
    else if (scanner != nullptr && scanner->resultTree.isValid())
        setPresetRoot (scanner->resultTree.createCopy());
    else
        setPresetRoot (juce::ValueTree ("1"));
}

// The result is a flat list: matching presets sit directly below one root named after the library
// folder, whatever subfolder they are in.
juce::ValueTree QLSamplerPresetsComponent::buildFilteredTree (const juce::BigInteger& matches)
{
    const auto folder = getLibraryFolder();
    juce::ValueTree tree ("1");
    tree.setProperty ("path", samplerPrefs["libraryPath"].toString(), nullptr);
    tree.setProperty ("name", folder.getFileName(), nullptr);

    if (scanner == nullptr)
        return tree;

    int cursor = matches.findNextSetBit (0);
    // The scan fills this map in the background, and the iterator needs it unchanged, so the lock
    // is held for the whole walk.
    const juce::ScopedLock sl (scanner->presetInfos.getLock());

    // Ids grow along the map's order (the index hands them out walking it), so one pass of the
    // map and the set together finds every match.
    for (PresetInfoMap::Iterator entry (scanner->presetInfos); entry.next() && cursor != -1;)
    {
        // For matches {2, 5} the cursor starts at 2. Ids 0 and 1 pass by, id 2 adds a node, id 3
        // moves the cursor to 5, id 5 adds the second node, and id 6 would move it to -1, which
        // ends the loop. A record with id -1 cannot match.
        const auto& info = entry.getValue();
        while (cursor != -1 && cursor < info.id)
            cursor = matches.findNextSetBit (cursor + 1);

        if (cursor == info.id)
        {
            const juce::File file (entry.getKey());
            // A debug check only: a file deleted since the scan is still listed in a release
            // build, and applyTagsToSelection tests again that it exists.
            jassert (file.existsAsFile());

            // Type "0" marks a preset. canApplyTags and getSelectedPresetFile compare against it,
            // so a node of another type cannot be tagged.
            juce::ValueTree node ("0");
            node.setProperty ("name", file.getFileName(), nullptr);
            node.setProperty ("path", entry.getKey(), nullptr);
            node.setProperty ("uuid", info.uuid, nullptr);
            node.setProperty ("tags", info.tags, nullptr);
            tree.appendChild (node, nullptr);
        }
    }

    return tree;
}

//==============================================================================
bool QLSamplerPresetsComponent::canApplyTags()
{
    // Looking at item 0 is enough, as multiple selection is switched off for this tree.
    if (presetTree.getNumSelectedItems() < 1)
        return false;

    auto* item = dynamic_cast<QLSamplerPresetTreeViewItem*> (presetTree.getSelectedItem (0));
    return item != nullptr && item->getNode().getType().toString() == "0";
}

bool QLSamplerPresetsComponent::isOnePresetSelected()
{
    return presetTree.getNumSelectedItems() == 1 && canApplyTags();
}

bool QLSamplerPresetsComponent::isOneItemSelected()
{
    return presetTree.getNumSelectedItems() == 1;
}

juce::File QLSamplerPresetsComponent::getSelectedPresetFile (int index)
{
    // An index past the selection gives a null item, which the cast passes on, so the caller gets
    // an empty File.
    auto* item = dynamic_cast<QLSamplerPresetTreeViewItem*> (presetTree.getSelectedItem (index));
    if (item == nullptr || item->getNode().getType().toString() != "0")
        return {};

    const auto path = item->getPath();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File QLSamplerPresetsComponent::getFirstSelectedFile()
{
    auto* item = dynamic_cast<QLSamplerPresetTreeViewItem*> (presetTree.getSelectedItem (0));
    if (item == nullptr)
        return {};

    const auto path = item->getPath();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

PresetInfo QLSamplerPresetsComponent::getPresetInfo (const juce::File& file)
{
    if (scanner == nullptr)
        return {};

    // One lock covers both the test and the lookup, so the record cannot disappear between them.
    // JUCE's critical sections are re-entrant, so the map may lock again inside.
    const juce::ScopedLock sl (scanner->presetInfos.getLock());
    const auto path = file.getFullPathName();
    // The test keeps "no record" apart from a default record: a file the scan does not know is
    // reported with id 0.
    if (! scanner->presetInfos.contains (path))
        return { 0, {}, {} };
    return scanner->presetInfos[path];
}

// Reads the stored tags from the file, lays the edit over them and writes the result back. Memory
// is updated only after the write has succeeded. A missing file moves on to the next selected
// item, while a written or failed file ends the loop.
void QLSamplerPresetsComponent::applyTagsToSelection (const juce::var& edit)
{
    jassert (edit.isObject());

    for (int i = 0; i < presetTree.getNumSelectedItems(); ++i)
    {
        auto* item = dynamic_cast<QLSamplerPresetTreeViewItem*> (presetTree.getSelectedItem (i));
        const auto file = getSelectedPresetFile (i);

        if (item == nullptr || ! file.existsAsFile())
        {
            QLAlert alert;
            alert.title = "File Not Found";
            alert.text = fileNotFoundText;
            alert.icon = QLAlert::Icon::none;
            QLAlertPresenter::current().show (alert);
            continue;
        }

        juce::String uuid;
        auto tags = QLSamplerTagUtils::readTagsFromPresetFile (file, uuid);

        // A fresh object: the old one may be shared with the scan's records and trees.
        auto* merged = new juce::DynamicObject();
        if (auto* stored = tags.getDynamicObject())
            for (const auto& property : stored->getProperties())
                merged->setProperty (property.name, property.value);
        // The edit is copied second so that it wins: stored {a: 1, b: 2} with the edit {b: 3}
        // gives {a: 1, b: 3}. Properties the edit does not name stay as they are.
        if (auto* changes = edit.getDynamicObject())
            for (const auto& property : changes->getProperties())
                merged->setProperty (property.name, property.value);
        tags = juce::var (merged);

        // The read above may have filled uuid. It is emptied so that the test after the write sees
        // only what the write returned; otherwise a failed write would look like a success.
        uuid = {};
        QLSamplerTagUtils::writeTagsToPresetFile (file, tags, uuid);

        // An empty uuid means nothing was written: the record, the index and the row keep
        // showing what the file holds.
        if (uuid.isEmpty())
        {
            QLAlert alert;
            alert.title = "Unable to write tags";
            alert.text = "Unable to write tags to " + file.getFullPathName();
            QLAlertPresenter::current().show (alert);
            return;
        }

        if (scanner != nullptr)
        {
            // The id -1 is a placeholder, replaced when rebuildTagIndex numbers the records on the
            // next line. The order matters, because the index is built from this map.
            scanner->presetInfos.set (file.getFullPathName(), { -1, tags, uuid });
            rebuildTagIndex();

            // The scan's tree too, so that showing the whole library again keeps the new tags.
            auto scanned = scanner->resultTree;
            // Walks down by name: for a library /lib and the file /lib/Bass/Deep.ferrite the steps
            // are "Bass" and "Deep.ferrite". A name that is not found gives an invalid tree, which
            // stays invalid through the remaining steps and is skipped below.
            for (const auto& name : juce::StringArray::fromTokens (file.getRelativePathFrom (getLibraryFolder()),
                                                                   juce::File::getSeparatorString(), {}))
                scanned = scanned.getChildWithProperty ("name", name);
            if (scanned.isValid() && scanned.getType().toString() == "0")
            {
                scanned.setProperty ("uuid", uuid, nullptr);
                scanned.setProperty ("tags", tags, nullptr);
            }
        }

        // The item is still alive here, since rebuilding the index does not replace the tree's
        // root. Its node belongs to the view's copy, so it needs the new values as well.
        auto node = item->getNode();
        node.setProperty ("uuid", uuid, nullptr);
        node.setProperty ("tags", tags, nullptr);
        tagTree.repaint();
        return;
    }
}

//==============================================================================
juce::PopupMenu QLSamplerPresetsComponent::createFilterMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    // The ids in the map belong to the menu built last. Building another menu before a choice is
    // handled numbers the rows anew.
    menuMap.clear();

    if (tagMenu.isVoid() || tagMenu.size() == 0)
    {
        menu.addItem (1, "NO TAGS ASSIGNED", false);
        return menu;
    }

    // Id 1 is taken by "SHOW ALL ITEMS" and is left out of menuMap on purpose, as
    // filterMenuItemChosen treats an unmapped id as no filter. Tag rows are numbered from 2.
    menuCounter = 1;
    menu.addItem (1, "SHOW ALL ITEMS", true, false);
    menu.addSeparator();

    if (auto* families = tagMenu.getArray())
        for (const auto& element : *families)
        {
            const auto family = element["type"].toString();
            if (element["items"].isArray())
                addTagMenuItems (menu, element["items"], family, true, family);
        }

    return menu;
}

// Recurses depth first, so children get their ids before their branch. A family "Type" with Bass
// (Sub, Reese) and Lead gives Sub 2, Reese 3, Bass 4 and Lead 5, where 4 maps to "Bass*" in
// "Type". The top level gets no id and only opens.
void QLSamplerPresetsComponent::addTagMenuItems (juce::PopupMenu& parent, const juce::var& items, const juce::String& name,
                                                 bool top, const juce::String& family)
{
    juce::PopupMenu subMenu;

    if (auto* elements = items.getArray())
        for (const auto& element : *elements)
        {
            // A missing "items" property is a void var of size 0, so such an element becomes a
            // plain row.
            if (element["items"].size() > 0)
            {
                addTagMenuItems (subMenu, element["items"], element["tag_name"].toString(), false, family);
            }
            else
            {
                const int id = ++menuCounter;
                subMenu.addItem (id, element["tag_name"].toString(), true);
                menuMap[id] = { element["keypath"].toString(), family };
            }
        }

    if (top)
    {
        parent.addSubMenu (name, subMenu, true);
    }
    else
    {
        // The sub-menu's own row filters by its whole branch.
        const int id = ++menuCounter;
        // A non-zero result id makes the row of a sub-menu selectable itself, besides opening it.
        parent.addSubMenu (name, subMenu, true, nullptr, false, id);
        menuMap[id] = { name + "*", family };
    }
}

void QLSamplerPresetsComponent::showFilterMenu()
{
    const bool hasTags = ! (tagMenu.isVoid() || tagMenu.size() == 0);
    // The menu is asynchronous and the panel may be gone when the choice arrives. The safe pointer
    // is then null and the result is dropped.
    juce::Component::SafePointer<QLSamplerPresetsComponent> safe (this);
    createFilterMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (filterButton.get()), [safe, hasTags] (int result)
    {
        if (safe != nullptr && hasTags)
            safe->filterMenuItemChosen (result);
    });
}

void QLSamplerPresetsComponent::filterMenuItemChosen (int result)
{
    // JUCE reports 0 when the menu is dismissed without a choice, and the current view then stays.
    if (result <= 0)
        return;

    const auto found = menuMap.find (result);
    if (found == menuMap.end())
    {
        refreshTree ({});
        return;
    }

    // The pair is stored as (value, family), hence second before first. With the example in
    // addTagMenuItems, id 4 gives the key "Type" and the value "Bass*". The var takes over the
    // reference-counted object.
    auto* element = new juce::DynamicObject();
    element->setProperty ("key", found->second.second);
    element->setProperty ("value", found->second.first);
    refreshTree (juce::Array<juce::var> { juce::var (element) });
}

juce::PopupMenu QLSamplerPresetsComponent::createLibraryMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (1, "Reveal Library Path", true);
    menu.addItem (2, "Change Library Path", true);
    return menu;
}

void QLSamplerPresetsComponent::showLibraryMenu()
{
    juce::Component::SafePointer<QLSamplerPresetsComponent> safe (this);
    createLibraryMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (libraryButton.get()), [safe] (int result)
    {
        if (safe != nullptr)
            safe->libraryMenuItemChosen (result);
    });
}

void QLSamplerPresetsComponent::libraryMenuItemChosen (int result)
{
    if (result == 1)
    {
        QLLauncher::current().revealFile (getLibraryFolder());
    }
    else if (result == 2)
    {
        QLChooserRequest request;
        request.title = "Please choose your new ferrite library path";
        request.mode = QLChooserRequest::Mode::openFolders;
        const auto chosen = QLChooserPresenter::chooseOne (request);

        // A cancelled chooser gives an empty File and leaves the path alone. Setting a different
        // path calls valueTreePropertyChanged, which rescans; choosing the same folder again
        // changes nothing and starts no scan.
        if (chosen != juce::File())
            samplerPrefs.setProperty ("libraryPath", chosen.getFullPathName(), nullptr);
    }
}

//==============================================================================
juce::Rectangle<int> QLSamplerPresetsComponent::getTagHeadingBounds() const
{
    // Reads the result of the last layout calculation, so the bounds are meaningful only after
    // resized has run.
    int x = 0, y = 0;
    yogaAbsolutePosition (tagHeadingNode, x, y);
    return { x, y, (int) tagHeadingNode->getLayoutWidth(), (int) tagHeadingNode->getLayoutHeight() };
}

juce::Rectangle<int> QLSamplerPresetsComponent::getBottomBarBounds() const
{
    int x = 0, y = 0;
    yogaAbsolutePosition (bottomBarNode, x, y);
    return { x, y, (int) bottomBarNode->getLayoutWidth(), (int) bottomBarNode->getLayoutHeight() };
}

void QLSamplerPresetsComponent::resized()
{
    // The calculation has to come before the positions are handed to the components. The column
    // code below then fits the visible columns to the panel's width.
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);

    int total = 0, visible = 0, lastVisibleId = 0;
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        const int id = header.getColumnIdOfIndex (i, true);
        total += header.getColumnWidth (id);
        lastVisibleId = id;
        ++visible;
    }

    if (visible == 0)
        return;

    // With the default 400 + 100 in a panel 400 wide, both columns are set to 200. The header
    // still applies the minimum widths, so "Name" does not go below 200 in a narrower panel.
    if (total > getWidth())
    {
        const int each = getWidth() / visible;
        for (int i = 0; i < visible; ++i)
            header.setColumnWidth (header.getColumnIdOfIndex (i, true), each);
    }
    else if (total < getWidth())
    {
        // The last visible column takes the spare width: at 600 wide, 400 + 100 leaves 100, and
        // "Category" grows to 200.
        header.setColumnWidth (lastVisibleId, header.getColumnWidth (lastVisibleId) + getWidth() - total);
    }
}

void QLSamplerPresetsComponent::tableColumnsResized (juce::TableHeaderComponent*)
{
    // Hidden columns are included, so their stored widths stay current too.
    for (int i = 0; i < header.getNumColumns (false); ++i)
    {
        const int id = header.getColumnIdOfIndex (i, false);
        if (header.getColumnName (id).isEmpty())
            continue;

        auto item = columns.getChildWithProperty ("id", id);
        if (! item.isValid())
        {
            jassertfalse;
            continue;
        }
        item.setProperty ("width", header.getColumnWidth (id), nullptr);
    }

    // The rows are laid out by the column widths, so the items and the view are told to update
    // once the new widths are stored.
    if (presetRoot != nullptr)
        presetRoot->treeHasChanged();
    presetTree.resized();
}

void QLSamplerPresetsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f4342));
    g.setFont (FTFont::makeFont ("Oswald", "DemiBold", 12.0f));

    g.setColour (juce::Colour (0xff5b5b5e));
    // The strip from y 25 to 45 has to match the layout's 25 high top bar and the 20 high header
    // and tag heading below it.
    g.fillRect (0, 25, getWidth(), 20);

    g.setColour (juce::Colour (0xffe8e8e8));
    // The heading starts where the header ends, so it follows the 7 to 3 split when the panel is
    // resized.
    g.drawText ("TAG ASSIGN", header.getRight(), 27, getWidth() - header.getRight(), 20, juce::Justification::centred, false);
    g.drawText ("FILTER", 3, 4, 40, 20, juce::Justification::centredRight, false);

    g.setColour (juce::Colour (0xff616161));
    g.drawHorizontalLine (presetTree.getBottom() + 1, 0.0f, (float) getWidth());

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3f4342), 0.0f, (float) (getHeight() - 3),
                                             juce::Colours::black, 0.0f, (float) getHeight(), false));
    g.fillRect (0, getHeight() - 3, getWidth(), 3);
}
