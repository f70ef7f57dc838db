/*
 * Edits the list of source and destination folders that is stored as "item" nodes under
 * "relinkpresets" in the application's extra preferences. Each item gets a row in a tree view,
 * with labels bound to its properties, so a change to the node shows at once and needs no separate
 * save step here. A source comes from a folder menu owned by the page: the row leaves a callback
 * there, the page shows the menu, and the chosen id is turned back into a path. A destination
 * comes from a folder chooser. The menu has to be built before a row can show it, which happens
 * when the page's visibility changes.
 */
#include "transfer/views/QLRelinkerComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/prefs/QLPrefsFonts.h"

#include <vector>

namespace
{
const juce::Colour relinkLabelColour (0xffe8e8e8);

void relinkIconButton (QLInterfaceButton& button, const juce::String& icon)
{
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (icon);
    style.fillColour = 0xff8ce8fc;
    style.width = 20;
    style.height = 20;
    button.setStyle (style, false);
}

// Returns a handle to the live node, not a copy, so edits made through it land in the preferences.
// The node is created on first use, outside any undo history.
juce::ValueTree relinkPresetsTree()
{
    auto app = QLApplication::getInstance();
    auto presets = app->extraPrefs.getChildWithName ("relinkpresets");
    if (! presets.isValid())
    {
        presets = juce::ValueTree ("relinkpresets");
        app->extraPrefs.appendChild (presets, nullptr);
    }
    return presets;
}

/** One folder of the menu's tree; children keep the order their names were first seen in. */
struct RelinkFolderNode
{
    juce::String name;
    std::vector<std::unique_ptr<RelinkFolderNode>> children;

    // Finds or adds a child by name. The nodes are held by pointer, so a returned reference stays
    // valid when the vector grows.
    RelinkFolderNode& child (const juce::String& childName)
    {
        for (auto& c : children)
            if (c->name == childName)
                return *c;
        children.push_back (std::make_unique<RelinkFolderNode>());
        children.back()->name = childName;
        return *children.back();
    }
};

// Builds the menu depth first, so children get their ids before their parent: for "/a/b", b is 1
// and a is 2. The counter and the map are shared by all levels, which keeps the ids unique, and
// they start at 1 because a menu returns 0 when it is dismissed.
juce::PopupMenu relinkFolderMenu (const RelinkFolderNode& node, const juce::String& prefix, int& counter,
                                  std::map<int, juce::String>& paths)
{
    juce::PopupMenu menu;
    for (const auto& c : node.children)
    {
        const auto path = prefix + "/" + c->name;
        auto sub = relinkFolderMenu (*c, path, counter, paths);
        if (path == "/Volumes")
        {
            // The volumes are the top level: what this level held before is dropped.
            menu = sub;
            continue;
        }
        // The Volumes folder itself gets no id. Ids given to entries dropped above stay in the
        // map, but no menu item leads to them: with "/Users" and then "/Volumes/A", Users takes 1,
        // A takes 2, and the menu holds just A.
        ++counter;
        if (sub.getNumItems() == 0)
            menu.addItem (counter, c->name);
        else
            menu.addSubMenu (c->name, sub, true, nullptr, false, counter);
        // A folder with subfolders carries an id of its own too, so it can be chosen as well as
        // opened.
        paths[counter] = path;
    }
    return menu;
}
}

//==============================================================================
QLRelinkRowComponent::QLRelinkRowComponent (const juce::ValueTree& preset, juce::UndoManager* undo)
    : item (preset), undoManager (undo)
{
    for (auto* label : { &sourceLabel, &destLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setFont (QLPrefsFonts::rowFont (14.0f));
        label->setColour (juce::Label::textColourId, relinkLabelColour);
        // The text cannot be typed; it changes through the two pickers, which write to the preset.
        label->setEditable (false, false, false);
        addAndMakeVisible (*label);
    }
    // The labels show the preset live: they refer to its properties.
    sourceLabel.getTextValue().referTo (item.getPropertyAsValue ("source", nullptr));
    destLabel.getTextValue().referTo (item.getPropertyAsValue ("dest", nullptr));

    relinkIconButton (sourcePicker, "folderflat");
    relinkIconButton (destPicker, "folderflat");
    relinkIconButton (deleteButton, "trash");
    sourcePicker.clicked.connect ([this] (bool) { pickSource(); });
    destPicker.clicked.connect ([this] (bool) { pickDestination(); });
    deleteButton.clicked.connect ([this] (bool) { deletePreset(); });
    for (auto* button : { &sourcePicker, &destPicker, &deleteButton })
        addAndMakeVisible (*button);

    // The pickers and the delete button have fixed widths, and the two labels share the rest. The
    // nodes refer to member components, and the tree of nodes is freed by hand in the destructor.
    layout = QLFlexNode::create();
    layout->setFlexDirection (QLFlexNode::Direction::Row);
    layout->appendNewChild (&sourcePicker, 20.0f, QLFlexNode::undefined);
    layout->appendNewChild (&sourceLabel)->setFlexGrow (1.0f);
    layout->appendNewChild (&destPicker, 20.0f, QLFlexNode::undefined);
    layout->appendNewChild (&destLabel)->setFlexGrow (1.0f);
    layout->appendNewChild (&deleteButton, 20.0f, QLFlexNode::undefined)->setMargin (QLFlexNode::Edge::Right, 20.0f);
}

QLRelinkRowComponent::~QLRelinkRowComponent()
{
    QLFlexNode::freeRecursive (layout);
}

void QLRelinkRowComponent::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout, 0, 0, false);
}

void QLRelinkRowComponent::pickSource()
{
    // The row reaches the page through its parents, so it does nothing when it is not placed
    // inside one.
    auto* page = findParentComponentOfClass<QLRelinkerComponent>();
    if (page == nullptr)
        return;

    // The menu answers later, when this row may have been rebuilt. The callback therefore holds
    // the preset, which refers to the same node, and not the row. The page has one callback slot,
    // so the latest row to ask gets the answer.
    auto preset = item;
    page->pathChosenCallback = [preset] (const juce::String& path) mutable
    {
        preset.setProperty ("source", path, nullptr);
    };
    page->showFolderMenu();
}

void QLRelinkRowComponent::pickDestination()
{
    QLChooserRequest request;
    request.title = "Choose where the folder now exists";
    request.mode = QLChooserRequest::Mode::openFolders;
    const auto folder = QLChooserPresenter::chooseOne (request);
    // A cancelled chooser gives an empty file, and the old destination is kept.
    if (folder != juce::File())
        item.setProperty ("dest", folder.getFullPathName(), nullptr);
}

void QLRelinkRowComponent::deletePreset()
{
    if (! QLAlertPresenter::askOkCancel ("Remove this entry", "Are you sure you want to remove this entry?"))
        return;

    // Removing the preset rebuilds the tree items, which deletes this row and the button whose
    // click is still being delivered: the removal waits until that click has returned.
    juce::MessageManager::callAsync ([preset = item]() mutable
    {
        auto parent = preset.getParent();
        // The preset may have lost its parent by the time this runs, for example after a second
        // confirmed delete, and there is then nothing to remove.
        if (parent.isValid())
            parent.removeChild (preset, nullptr);
    });
}

//==============================================================================
juce::String QLRelinkerTreeItem::getUniqueName() const
{
    const auto source = node["source"].toString();
    // The parent's name is put in front: under a root without a source, a preset for "/Volumes/A"
    // is named "root//Volumes/A".
    if (auto* parent = dynamic_cast<const QLRelinkerTreeItem*> (getParentItem()))
        return parent->getUniqueName() + "/" + source;
    return source.isNotEmpty() ? source : juce::String ("root");
}

std::unique_ptr<juce::Component> QLRelinkerTreeItem::createItemComponent()
{
    // The container node has no row of its own; just "item" nodes get a component.
    if (! node.hasType ("item"))
        return nullptr;
    return std::make_unique<QLRelinkRowComponent> (node, getUndoManager());
}

//==============================================================================
QLRelinkerComponent::QLRelinkerComponent()
{
    helpLabel.setText (juce::translate ("Live relink allows you to set a portion of a path to a new location.  Useful if you move around a lot and have a copy of your main drive named somewhere else.")
                           + "\r" + juce::translate ("This doesn't change the database in any way, so you'll still see the old path."),
                       juce::dontSendNotification);
    helpLabel.setColour (juce::Label::textColourId, juce::Colour (0xff868686));
    helpLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (helpLabel);

    titleLabel.setText ("RELINK", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, relinkLabelColour);
    titleLabel.setFont (QLPrefsFonts::rowFont (14.0f));
    addAndMakeVisible (titleLabel);

    relinkIconButton (addButton, "plus");
    addButton.clicked.connect ([this] (bool) { addPreset(); });
    addAndMakeVisible (addButton);

    addAndMakeVisible (treeView);
    addAndMakeVisible (helpButton);

    // Must come before setSize at the end, because resized works on the layout.
    buildLayout();

    presets = relinkPresetsTree();
    rootItem = std::make_unique<QLRelinkerTreeItem> (presets, &undoManager);
    treeView.setRootItemVisible (false);
    treeView.setRootItem (rootItem.get());
    rootItem->setOpen (true);
    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
        rootItem->getSubItem (i)->setOpen (true);

    setSize (990, 400);
}

QLRelinkerComponent::~QLRelinkerComponent()
{
    // The tree view does not own its root item, so it has to let go of it before the item is
    // deleted.
    treeView.setRootItem (nullptr);
    rootItem = nullptr;
    QLFlexNode::freeRecursive (layout);
}

void QLRelinkerComponent::buildLayout()
{
    layout = QLFlexNode::create();
    layout->setFlexDirection (QLFlexNode::Direction::Column);
    for (auto edge : { QLFlexNode::Edge::Left, QLFlexNode::Edge::Right, QLFlexNode::Edge::Bottom })
        layout->setMargin (edge, 15.0f);
    // The title band that paint draws is 30 pixels high, so this leaves 10 pixels below it. The
    // help button is not part of the layout; resized places it in the band.
    layout->setMargin (QLFlexNode::Edge::Top, 40.0f);

    layout->appendNewChild (&helpLabel, QLFlexNode::undefined, 60.0f);

    auto* title = layout->appendNewChild (nullptr, QLFlexNode::undefined, 25.0f);
    title->setFlexDirection (QLFlexNode::Direction::Row);
    title->setAlignItems (QLFlexNode::Align::Center);
    title->appendNewChild (&titleLabel, 60.0f, 25.0f);
    title->appendNewChild (&addButton, 20.0f, 20.0f);

    layout->appendNewChild (&treeView)->setFlexGrow (1.0f);
}

void QLRelinkerComponent::addPreset()
{
    // The item is filled before it is added, so whoever listens to the presets sees it complete.
    // Index 0 puts it at the top of the list, and the prompts show in its row because the labels
    // display the properties.
    juce::ValueTree item ("item");
    item.setProperty ("source", "Click to set Source Path", nullptr);
    item.setProperty ("dest", "Click to set New Path", nullptr);
    item.setProperty ("state", 1, nullptr);
    presets.addChild (item, 0, nullptr);
}

void QLRelinkerComponent::showFolderMenu()
{
    // The page can be closed while the menu is open; the result is then dropped.
    juce::Component::SafePointer<QLRelinkerComponent> safe (this);
    folderMenu.showMenuAsync (juce::PopupMenu::Options(), [safe] (int result)
    {
        if (safe != nullptr)
            safe->folderMenuResult (result);
    });
}

void QLRelinkerComponent::folderMenuResult (int itemId)
{
    // A dismissed menu gives 0 and changes nothing. The callback is not cleared after use; it
    // stays until the next row replaces it. An id without an entry in the map passes on an empty
    // path.
    if (itemId <= 0 || ! pathChosenCallback)
        return;
    const auto found = menuPaths.find (itemId);
    pathChosenCallback (found != menuPaths.end() ? found->second : juce::String());
}

void QLRelinkerComponent::buildFolderMenu (const juce::StringArray* paths)
{
    // The map and the menu are replaced together because the ids start again at 1 each time.
    // Without a list, both end up empty.
    menuPaths.clear();
    folderMenu = paths != nullptr ? makeFolderMenu (*paths, menuPaths) : juce::PopupMenu();
}

juce::PopupMenu QLRelinkerComponent::makeFolderMenu (const juce::StringArray& folders, std::map<int, juce::String>& paths)
{
    RelinkFolderNode root;
    for (const auto& path : folders)
    {
        // Each path walks down from the root, reusing folders already there.
        // "/Volumes/Audio/Drums" and "/Volumes/Audio/Bass" share the Audio node: Drums gets id 1,
        // Bass 2 and Audio 3, and Audio stands at the top of the menu. Leading and doubled slashes
        // give empty parts, which are skipped, and a slash inside double quotes does not split a
        // name.
        auto* node = &root;
        for (const auto& part : juce::StringArray::fromTokens (path, "/", "\""))
            if (part.isNotEmpty())
                node = &node->child (part);
    }

    int counter = 0;
    return relinkFolderMenu (root, {}, counter, paths);
}

void QLRelinkerComponent::visibilityChanged()
{
    // Runs on hiding as well as on showing. Without a provider the menu stays as it was; a
    // provider may also return null, which gives an empty menu.
    if (! pathnameListProvider)
        return;
    const auto folders = pathnameListProvider();
    buildFolderMenu (folders.get());
}

void QLRelinkerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (QLPrefsFonts::rowFont (15.0f));
    // The text box is 36 high against the band's 30, so the title sits 3 pixels below the middle
    // of the band.
    g.drawText (juce::translate ("LIVE RELINK PREFERENCES"), 0, 0, getWidth(), 36, juce::Justification::centred, false);
}

void QLRelinkerComponent::resized()
{
    // The layout is calculated from a fixed height, not the current one. The setSize below can
    // call resized again, but the same width then gives the same height, so the second pass
    // changes nothing and the calls end.
    layout->calculateLayout ((float) getWidth(), 350.0f);
    yogaApplyRootLayout (layout);
    helpButton.setTopLeftPosition (5, 5);
    setSize (getWidth(), (int) layout->getLayoutHeight());
}
