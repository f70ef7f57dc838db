/*
 * Tests the page that edits relink presets, pairs of an old and a new folder path kept as children
 * of a tree in the application's preferences. The page, its rows and the tests share that tree:
 * adding or deleting through the page changes it, and the rows follow. The fixture puts a real
 * page on the desktop with a temporary support folder, and has recorders answer the alerts and
 * folder choosers. Row components are found through the tree view, after posted messages have been
 * delivered.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "transfer/views/QLRelinkerComponent.h"

namespace
{
struct RelinkPageFixture : ::testing::Test
{
    RelinkPageFixture()
    {
        qltest::prepareXServer();
        // Set before getInstance, so that the application object starts with the temporary folder
        // rather than the user's own.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        page = std::make_unique<QLRelinkerComponent>();
        page->setSize (990, 400);
        page->addToDesktop (0);
        page->setVisible (true);
    }

    ~RelinkPageFixture() override
    {
        qltest::closePopupMenus();
        // The page goes before the presets are removed and the application is released, so it does
        // not react to either.
        page = nullptr;
        app->extraPrefs.removeAllChildren (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /** The top level of a menu as "text:id" entries, a submenu's own entries in brackets. */
    static juce::StringArray describe (const juce::PopupMenu& menu)
    {
        juce::StringArray entries;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            auto text = item.text + ":" + juce::String (item.itemID);
            // Recurses, so a menu SFX with the entries Ambience and Foley becomes
            // SFX:3[Ambience:1,Foley:2].
            if (item.subMenu != nullptr)
                text << "[" << describe (*item.subMenu).joinIntoString (",") << "]";
            entries.add (text);
        }
        return entries;
    }

    QLRelinkRowComponent* rowComponent (int index)
    {
        // The tree view may create its row components in response to posted messages, so these are
        // delivered before the lookup.
        qltest::deliverPostedMessages();
        auto* item = page->getTreeView().getRootItem()->getSubItem (index);
        auto* shown = item != nullptr ? page->getTreeView().getItemComponent (item) : nullptr;
        // The tree view wraps the item's own component in one of its own.
        for (auto* c = shown; c != nullptr; c = c->getNumChildComponents() > 0 ? c->getChildComponent (0) : nullptr)
            if (auto* row = dynamic_cast<QLRelinkRowComponent*> (c))
                return row;
        return nullptr;
    }

    // Declared first, so JUCE is initialised before the other members and shut down after them.
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support;
    QLApplication::Ptr app;
    std::unique_ptr<QLRelinkerComponent> page;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
};

using RelinkPage = RelinkPageFixture;

TEST_F (RelinkPage, AddPutsAPlaceholderPresetFirstInThePreferences)
{
    // A ValueTree refers to shared data, so this handle sees the presets that the page adds later.
    const auto presets = app->extraPrefs.getChildWithName ("relinkpresets");
    ASSERT_TRUE (presets.isValid());
    EXPECT_EQ (page->getPresets(), presets);

    page->getAddButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return presets.getNumChildren() == 1; }));
    // Marks the existing preset, since a new one with the same placeholder texts could not be told
    // from it.
    presets.getChild (0).setProperty ("source", "/Volumes/Older", nullptr);
    page->addPreset();

    ASSERT_EQ (presets.getNumChildren(), 2);
    auto first = presets.getChild (0);
    EXPECT_EQ (first.getType().toString(), "item");
    EXPECT_EQ (first["source"].toString(), "Click to set Source Path");
    EXPECT_EQ (first["dest"].toString(), "Click to set New Path");
    EXPECT_EQ ((int) first["state"], 1);
    EXPECT_EQ (presets.getChild (1)["source"].toString(), "/Volumes/Older");

    // The rows follow the tree, newest on top, and show the preset live.
    ASSERT_EQ (page->getTreeView().getRootItem()->getNumSubItems(), 2);
    auto* row = rowComponent (0);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getSourceLabel().getText(), "Click to set Source Path");
    first.setProperty ("dest", "/elsewhere", nullptr);
    EXPECT_EQ (row->getDestLabel().getText(), "/elsewhere");
}

TEST_F (RelinkPage, DeletingAsksFirstAndOnlyOKRemovesThePreset)
{
    page->addPreset();
    const auto presets = page->getPresets();
    auto* row = rowComponent (0);
    ASSERT_NE (row, nullptr);

    alerts.setAnswer (1);   // Cancel
    row->deletePreset();
    qltest::deliverPostedMessages();
    EXPECT_EQ (presets.getNumChildren(), 1);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Remove this entry");
    EXPECT_EQ (alerts.alerts()[0].text, "Are you sure you want to remove this entry?");

    // Answer 0 stands for OK, the one that removes the preset.
    alerts.setAnswer (0);
    row->getDeleteButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return presets.getNumChildren() == 0; }));
    EXPECT_EQ (page->getTreeView().getRootItem()->getNumSubItems(), 0);
}

TEST_F (RelinkPage, TheDestinationPickerSetsTheChosenFolderAndACancelNothing)
{
    page->addPreset();
    auto* row = rowComponent (0);
    ASSERT_NE (row, nullptr);
    // No answer has been set yet, so the chooser acts as cancelled and dest keeps its placeholder.
    row->pickDestination();
    EXPECT_EQ (page->getPresets().getChild (0)["dest"].toString(), "Click to set New Path");
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Choose where the folder now exists");

    chooser.setAnswer ({ support.get() });
    row->pickDestination();
    EXPECT_EQ (page->getPresets().getChild (0)["dest"].toString(), support.get().getFullPathName());
}

TEST_F (RelinkPage, TheFolderMenuPutsTheVolumesAtTheTopAndAPickSetsTheSource)
{
    struct Case { juce::StringArray paths; const char* expected; };
    const Case cases[] = {
        { { "/Volumes/SFX/Ambience", "/Volumes/SFX/Foley" }, "SFX:3[Ambience:1,Foley:2]" },
        { { "/Users/me/Sounds", "/Volumes/SFX/Foley" }, "SFX:5[Foley:4]" },
        { { "/Users/me" }, "Users:2[me:1]" },
        { {}, "" },
    };
    for (const auto& c : cases)
    {
        page->pathnameListProvider = [paths = c.paths] { return std::make_shared<juce::StringArray> (paths); };
        // Hidden and shown again so that the page rebuilds its menu from the new provider.
        page->setVisible (false);
        page->setVisible (true);
        EXPECT_EQ (describe (page->getFolderMenu()).joinIntoString (","), c.expected) << c.paths.joinIntoString (";");
    }

    page->pathnameListProvider = [] { return std::make_shared<juce::StringArray> (juce::StringArray { "/Volumes/SFX/Ambience", "/Volumes/SFX/Foley" }); };
    // Hiding rebuilds the menu as well: the last case above left the paths empty, and they are
    // filled now.
    page->setVisible (false);
    EXPECT_EQ (page->getMenuPaths().at (1), "/Volumes/SFX/Ambience");
    EXPECT_EQ (page->getMenuPaths().at (3), "/Volumes/SFX");

    page->addPreset();
    auto* row = rowComponent (0);
    ASSERT_NE (row, nullptr);
    row->pickSource();
    // Called in place of the menu's own callback; the argument is the id of the chosen item, and 0
    // changes nothing.
    page->folderMenuResult (0);   // dismissed
    EXPECT_EQ (page->getPresets().getChild (0)["source"].toString(), "Click to set Source Path");
    page->folderMenuResult (1);
    EXPECT_EQ (page->getPresets().getChild (0)["source"].toString(), "/Volumes/SFX/Ambience");

    // A provider without a database gives an empty menu.
    page->pathnameListProvider = [] { return std::shared_ptr<juce::StringArray>(); };
    page->setVisible (true);
    EXPECT_EQ (page->getFolderMenu().getNumItems(), 0);
    EXPECT_TRUE (page->getMenuPaths().empty());
}

TEST_F (RelinkPage, PaintsItsTitleBandAndLaysTheTreeUnderTheHelp)
{
    page->setSize (990, 400);
    // The page settles its own height, 295, although 400 was asked for.
    EXPECT_EQ (page->getHeight(), 350 - 40 - 15);   // the column's height inside its margins
    // Strictly more than 124, so the tree starts at 125 or lower down.
    EXPECT_GT (page->getTreeView().getY(), 40 + 60 + 25 - 1);
    EXPECT_EQ (page->getTreeView().getX(), 15);

    const auto image = page->createComponentSnapshot (page->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff5b5b5eu);
    // x 2 lies left of the tree, which starts at 15, so this pixel shows the page's own
    // background.
    EXPECT_EQ (image.getPixelAt (2, 200).getARGB(), 0xff323030u);
}
}
