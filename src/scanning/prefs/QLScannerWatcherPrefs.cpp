/*
 * Edits the list of watched folders kept in the application's extra preferences. The constructor
 * removes invalid entries, then hands the list to a root tree item, from which the rows are made.
 * Adding goes from the button through buildDatabaseMenu() to an asynchronous menu, whose answer
 * reaches addEntryForChoice(). The menu id is the link between those steps: it is a position in
 * the list that databaseNamesProvider returns. Edits in the rows use this page's undo manager,
 * while the clean-up and the adding bypass it.
 */
#include "scanning/prefs/QLScannerWatcherPrefs.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "scanning/background/ScanningFonts.h"
#include "scanning/prefs/QLScanSubscriberTreeItem.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
const char* const watcherHelpText =
    "This allows you to choose a directory to associate with a database.  This subscribes you to changes.  When you "
    "select this database, in the background, changes are evaluated... If new files have been  added or modified, "
    "these changes get collected in the background, you are notified when ready, and then you can review and sync "
    "the changes to the database.\r\r"
    "It's not meant to monitor your entire sound library. You may as well periodically drop the library onto Quillon "
    "if that's what you want.  Its meant to monitor a folder and a few subfolders for new files you might be dropping in.";

// An undefined width or height stays unset and is left to the layout. A null component makes a
// node that only groups others.
QLFlexNode* watcherNode (juce::Component* component, float width, float height)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    if (! std::isnan (width))
        node->setWidth (width);
    if (! std::isnan (height))
        node->setHeight (height);
    return node;
}
}

void QLScannerWatcherPrefs::FreeLayout::operator() (QLFlexNode* node) const
{
    QLFlexNode::freeRecursive (node);
}

QLScannerWatcherPrefs::QLScannerWatcherPrefs()
{
    helpButton = std::make_unique<QLHelpButton> ("prefs-watched", juce::Colour (0xffadd8e6));
    addAndMakeVisible (*helpButton);

    helpLabel.setText (watcherHelpText, juce::dontSendNotification);
    helpLabel.setColour (juce::Label::textColourId, juce::Colour (0xff868686));
    helpLabel.setJustificationType (juce::Justification::centred);
    helpLabel.setFont (scanningInterfaceFont (13.0f));
    addAndMakeVisible (helpLabel);

    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setFont (scanningInterfaceFont (14.0f));
    addAndMakeVisible (titleLabel);

    // Entries that never got a folder are dropped; from the last, so the indices stay right.
    subscriptions = QLApplication::getInstance()->extraPrefs.getOrCreateChildWithName ("subscribe", nullptr);

    // The decrement in the condition visits 2, 1, 0 for three entries and nothing for an empty
    // list. An entry without the property counts as invalid. This runs before the root item
    // exists, so no rows are made for dropped entries.
    for (int i = subscriptions.getNumChildren(); --i >= 0;)
        if (! (bool) subscriptions.getChild (i).getProperty ("valid", false))
            subscriptions.removeChild (i, nullptr);

    addButton = std::make_unique<QLInterfaceButton> ("addbutton", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("plus");
    style.fillColour = 0xffd3d3d3;
    style.toggledOnColour = 0xffffffff;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    addButton->setStyle (style, true);
    addButton->clicked.connect ([this] (bool) { showAddMenu(); });
    addAndMakeVisible (*addButton);

    treeView.setWantsKeyboardFocus (false);
    // The root stands for the list itself; only its entries are to be seen.
    treeView.setRootItemVisible (false);
    treeView.setDefaultOpenness (true);
    rootItem = std::make_unique<QLScanSubscriberTreeItem> (subscriptions, &undoManager);
    // The view does not take ownership: rootItem keeps the item alive, and the destructor has to
    // detach it.
    treeView.setRootItem (rootItem.get());
    // The hidden root offers nothing to click, so it has to be opened here for its entries to
    // show.
    rootItem->setOpen (true);
    addAndMakeVisible (treeView);

    const float undefined = QLFlexNode::undefined;
    layout.reset (watcherNode (nullptr, undefined, undefined));
    layout->setFlexDirection (QLFlexNode::Direction::Column);
    layout->setMargin (QLFlexNode::Edge::All, 15.0f);
    layout->setMargin (QLFlexNode::Edge::Top, 40.0f);

    auto* row = watcherNode (nullptr, undefined, 25.0f);
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setAlignItems (QLFlexNode::Align::Center);
    row->insertChild (watcherNode (&titleLabel, 100.0f, 25.0f), 0);
    row->insertChild (watcherNode (addButton.get(), 20.0f, 20.0f), 1);

    auto* tree = watcherNode (&treeView, undefined, undefined);
    tree->setFlexGrow (1.0f);
    // While the page's height is undefined there is no spare room to grow into, so this basis is
    // what gives the list its 200 pixels.
    tree->setFlexBasis (200.0f);

    // Inserting hands the nodes over to the root, whose deleter frees the whole tree.
    layout->insertChild (watcherNode (&helpLabel, undefined, 100.0f), 0);
    layout->insertChild (row, 1);
    layout->insertChild (tree, 2);

    // Comes last because it runs resized(), which needs the layout and the help button.
    setSize (600, 400);
}

QLScannerWatcherPrefs::~QLScannerWatcherPrefs()
{
    // rootItem is declared after treeView and so is destroyed before it. Without this the view
    // would be left pointing at a deleted item.
    treeView.setRootItem (nullptr);
}

QLInterfaceButton& QLScannerWatcherPrefs::getAddButton() noexcept
{
    return *addButton;
}

juce::PopupMenu QLScannerWatcherPrefs::buildDatabaseMenu() const
{
    juce::PopupMenu menu;
    // An unset provider and one that returns null are treated alike, as having no names.
    const auto names = databaseNamesProvider ? databaseNamesProvider() : nullptr;

    if (names == nullptr || names->isEmpty())
    {
        // core/QLScannerWatcher: the preferences window gave no database names.
        jassertfalse;
        return menu;
    }

    // The id keeps the position in the full list, so skipped databases leave gaps: with A, B and C
    // where B is subscribed, the ids are 1 and 3. Counting from 1 keeps clear of 0, which a popup
    // menu returns when dismissed.
    for (int i = 0; i < names->size(); ++i)
        if (! subscriptions.getChildWithProperty ("source", (*names)[i]).isValid())
            menu.addItem (i + 1, (*names)[i]);

    return menu;
}

void QLScannerWatcherPrefs::addEntryForChoice (int n)
{
    // The list is fetched again, so n is right only if the provider still gives the names in the
    // order the menu was built from. A dismissed menu gives 0 and does not call the provider.
    const auto names = n > 0 && databaseNamesProvider ? databaseNamesProvider() : nullptr;

    if (names == nullptr || n > names->size())
        return;

    // Filled in before it joins the list, so listeners of the tree see one complete entry arrive.
    // Choice 3 takes the name at index 2.
    juce::ValueTree entry ("item");
    entry.setProperty ("source", (*names)[n - 1], nullptr);
    entry.setProperty ("folder", "/", nullptr);
    entry.setProperty ("valid", false, nullptr);
    // The entry stays invalid until its row picks a folder; left like that, it is dropped the next
    // time this page is constructed.
    subscriptions.addChild (entry, 0, nullptr);
}

void QLScannerWatcherPrefs::showAddMenu()
{
    // Checked in addition to the menu, since without names buildDatabaseMenu() returns an empty
    // menu that should not be shown.
    const auto names = databaseNamesProvider ? databaseNamesProvider() : nullptr;
    auto menu = buildDatabaseMenu();

    if (names == nullptr || names->isEmpty())
        return;

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (addButton.get()),
                        [page = juce::Component::SafePointer<QLScannerWatcherPrefs> (this)] (int choice)
                        {
                            // The menu does not block, so the page can be closed before a choice
                            // arrives; the SafePointer is null then.
                            if (page != nullptr)
                                page->addEntryForChoice (choice);
                        });
}

void QLScannerWatcherPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (scanningInterfaceFont (15.0f));
    g.drawText ("FOLDER WATCHER", juce::Rectangle<int> (0, 0, getWidth(), 36), juce::Justification::centred, false);
}

void QLScannerWatcherPrefs::resized()
{
    // With the height left open the content needs 100 + 25 + 200 = 325 pixels. The 50 added below
    // covers the top margin of 40 and leaves 10 underneath, which gives 375.
    layout->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyRootLayout (layout.get());
    helpButton->setTopLeftPosition (5, 5);

    // A scrolling parent shows the whole page.
    const int height = juce::roundToInt (layout->getLayoutHeight()) + 50;

    // The nested resized() call works with the same width and finds the height already right,
    // which ends the recursion.
    if (getHeight() != height)
        setSize (getWidth(), height);
}
