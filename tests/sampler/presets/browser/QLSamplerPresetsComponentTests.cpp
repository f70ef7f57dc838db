/*
 * Drives the whole preset browser panel over a real temporary library folder, with the alert,
 * chooser and launcher presenters replaced by recording ones. A test writes preset files, creates
 * the panel, and waits for the background scan to finish an index before it looks at the tree, the
 * filter menu or the preset records. Edits are then checked in the places that hold them: the file
 * on disk, the panel's record, the search index and the row's node. The library path lives in the
 * shared preferences, so it has to be set before the panel is created, and setting it again makes
 * an open panel scan anew.
 */
#include "PresetBrowserTestSupport.h"
#include "../PresetFileFixtures.h"
#include "../../SamplerWidgetTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/pages/presetrows/QLSamplerPresetItemComponent.h"
#include "sampler/pages/presetrows/QLSamplerTagHolder.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/presets/tags/QLSamplerPresetTagSearcher.h"
#include "sampler/presets/tags/QLSamplerTagUtils.h"
#include "sampler/presets/tags/SamplerTagScanner.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
using namespace qlpresettest;

// The presenters are installed as raw pointers to members of this fixture, so they have to be
// uninstalled before those members are destroyed. The panel is declared last because it uses the
// preferences and the command manager above it.
struct PresetBrowserFixture : ::testing::Test
{
    qltest::TempFolder support, library;
    QLApplication::Ptr app;
    QLRecordingAlertPresenter alerts;
    QLRecordingChooserPresenter chooser;
    QLRecordingLauncher launcher;
    BrowserCommands commands;
    std::unique_ptr<QLSamplerPresetsComponent> panel;

    PresetBrowserFixture()
    {
        // The override comes before getInstance(), so that the application object is obtained with
        // the temporary support folder already in place.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        QLAlertPresenter::install (&alerts);
        QLChooserPresenter::install (&chooser);
        QLLauncher::install (&launcher);
        app->ferritePrefs.setProperty ("libraryPath", library.get().getFullPathName(), nullptr);
    }
    ~PresetBrowserFixture() override
    {
        // The panel goes first, while the application, the presenters and the library folder it
        // works with still exist. The folder override is lifted last, after this fixture has
        // released the application.
        panel.reset();
        qltest::closePopupMenus();
        QLLauncher::install (nullptr);
        QLChooserPresenter::install (nullptr);
        QLAlertPresenter::install (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Writes a patch with the given tags and a fresh uuid, so that two files written this way do
    // not share an identity.
    void writeTagged (const juce::String& relative, const juce::String& json)
    {
        writePatch (library.child (relative), presetBytes (json, juce::Uuid().toString()));
    }

    /** A panel over the library, its first scan and index done. */
    void open (int width = 900, int height = 500)
    {
        panel = std::make_unique<QLSamplerPresetsComponent> (app->ferritePrefs, &commands.manager);
        panel->setSize (width, height);
        waitForIndex (1);
    }
    // The count grows over the life of the panel, so a test waits for 1 after opening and for 2
    // after it changes the library. A failed assertion here leaves this helper but does not stop
    // the test that called it.
    void waitForIndex (int rebuilds)
    {
        ASSERT_TRUE (qltest::waitUntil ([&] { return panel->getIndexRebuildCount() >= rebuilds; }));
    }

    // Without a root item the result is an invalid tree, which shownNames() turns into an empty
    // list.
    juce::ValueTree shownTree() const
    {
        return panel->getPresetRoot() != nullptr ? panel->getPresetRoot()->getNode() : juce::ValueTree();
    }
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (const auto& child : shownTree())
            names.add (child["name"].toString());
        return names;
    }
    // Looks at the top level alone; a preset inside a folder has to be reached through the
    // folder's item. The pointer is good until the tree is rebuilt, so tests look the item up
    // again after a refresh.
    QLSamplerPresetTreeViewItem* shownItem (const juce::String& name) const
    {
        auto* root = panel->getPresetRoot();
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<QLSamplerPresetTreeViewItem*> (root->getSubItem (i)); item->getNode()["name"] == name)
                return item;
        return nullptr;
    }
    void select (const juce::String& name)
    {
        auto* item = shownItem (name);
        ASSERT_NE (item, nullptr) << name;
        // The second argument deselects the other rows, so exactly this item is selected
        // afterwards.
        item->setSelected (true, true);
    }
    std::vector<MenuRow> filterMenu()
    {
        std::vector<MenuRow> rows;
        collectMenu (panel->createFilterMenu(), rows);
        return rows;
    }
    // Gives the id of the first row with this text, or -1 when there is none. Since 0 is the id of
    // a row that cannot be chosen, it could not serve as the failure value.
    static int idOf (const std::vector<MenuRow>& rows, const juce::String& text)
    {
        for (auto& row : rows)
            if (row.text == text)
                return row.id;
        return -1;
    }
    // A filter is an array of key and value pairs, here with one element. The var takes a counted
    // reference to the object, which frees it when the last one goes.
    juce::var filter (const char* family, const char* value)
    {
        auto* element = new juce::DynamicObject();
        element->setProperty ("key", family);
        element->setProperty ("value", value);
        return juce::Array<juce::var> { juce::var (element) };
    }
};

TEST_F (PresetBrowserFixture, ColumnsStartAtTheirDefaultsAndFollowThePanelsWidth)
{
    // Preferences from earlier use are planted first: a Name column of width 50 and a
    // "presetcolumns" child. The panel has to replace the width with its default of 400 and remove
    // the child.
    auto stale = juce::ValueTree ("preset_columns");
    stale.appendChild (juce::ValueTree ("item").setProperty ("name", "Name", nullptr).setProperty ("id", 2, nullptr).setProperty ("width", 50, nullptr), nullptr);
    app->ferritePrefs.appendChild (stale, nullptr);
    app->ferritePrefs.appendChild (juce::ValueTree ("presetcolumns"), nullptr);

    panel = std::make_unique<QLSamplerPresetsComponent> (app->ferritePrefs, &commands.manager);
    EXPECT_FALSE (app->ferritePrefs.getChildWithName ("presetcolumns").isValid());
    auto& header = panel->getHeader();
    ASSERT_EQ (header.getNumColumns (true), 2);
    // Column ids start at 2, so Name is 2 and Category is 3, while the stored layout counts its
    // children from 0.
    EXPECT_EQ (header.getColumnName (2), "Name");
    EXPECT_EQ (header.getColumnName (3), "Category");
    EXPECT_EQ (header.getColumnWidth (2), 400);
    EXPECT_EQ (header.getColumnWidth (3), 100);
    EXPECT_EQ ((int) panel->getColumns().getChild (0)["minwidth"], 200);
    EXPECT_EQ ((int) panel->getColumns().getChild (1)["minwidth"], 30);
    EXPECT_EQ (header.getComponentID(), "tableheader");

    struct Case { int width; int name; int category; };
    // The cases depend on their order, since the second starts from the widths the first one left.
    // At 451 both columns get 225; at 900 Name stays at 225 and Category takes the growth, from
    // 225 to 675.
    for (const auto& c : { Case { 451, 225, 225 }, Case { 900, 225, 675 } })
    {
        panel->setSize (c.width, 500);
        EXPECT_EQ (header.getColumnWidth (2), c.name) << c.width;
        EXPECT_EQ (header.getColumnWidth (3), c.category) << c.width;
        // The stored layout may catch up with the header after the resize, so it is polled and not
        // read at once.
        EXPECT_TRUE (qltest::waitUntil ([&] { return (int) panel->getColumns().getChild (1)["width"] == c.category; })) << c.width;
        EXPECT_EQ ((int) panel->getColumns().getChild (0)["width"], c.name) << c.width;
    }
}

TEST_F (PresetBrowserFixture, TheLayoutAt900By500)
{
    open();
    // The preset side takes 70 percent of the width, 630 of 900, and the tags get the remaining
    // 270. Downwards the parts add up to the height: 25 for the top strip, 20 for the header, 425
    // for the tree and 30 for the bottom bar make 500.
    EXPECT_EQ (panel->getHeader().getBounds(), juce::Rectangle<int> (0, 25, 630, 20));
    EXPECT_EQ (panel->getPresetTree().getBounds(), juce::Rectangle<int> (0, 45, 630, 425));
    EXPECT_EQ (panel->getTagHeadingBounds(), juce::Rectangle<int> (630, 25, 270, 20));
    EXPECT_EQ (panel->getTagTree().getBounds(), juce::Rectangle<int> (630, 45, 270, 425));
    EXPECT_EQ (panel->getBottomBarBounds(), juce::Rectangle<int> (0, 470, 900, 30));
    EXPECT_EQ (panel->getLibraryButton().getBounds(), juce::Rectangle<int> (5, 470, 20, 30));
    // The label begins 5 after the button's right edge, 5 + 20 + 5 = 30, and runs to the panel's
    // edge, which leaves 870.
    EXPECT_EQ (panel->getLibraryLabel().getBounds(), juce::Rectangle<int> (30, 470, 870, 30));
    EXPECT_EQ (panel->getFilterButton().getBounds(), juce::Rectangle<int> (50, 0, 25, 25));
    EXPECT_EQ (panel->getLibraryLabel().getText(), "Ferrite Library Path:" + library.get().getFullPathName());
}

TEST_F (PresetBrowserFixture, TheFilterMenuWaitsForTheScanThenNumbersLeavesBeforeTheirSubMenu)
{
    // Ten presets with ten different tags give the menu ten leaves directly below the family.
    for (int i = 0; i < 10; ++i)
        writeTagged ("ten/p" + juce::String (i) + ".fe88", "{\"Category\": \"TAG" + juce::String (i) + "\"}");

    panel = std::make_unique<QLSamplerPresetsComponent> (app->ferritePrefs, &commands.manager);
    // The menu is read before the first index is waited for, so it holds a single disabled
    // placeholder row.
    auto rows = filterMenu();
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].text, "NO TAGS ASSIGNED");
    EXPECT_FALSE (rows[0].enabled);

    waitForIndex (1);
    rows = filterMenu();
    // The 12 rows are SHOW ALL ITEMS, the family and its ten tags. The family row has a sub-menu
    // but the id 0, so the tags carry on from 2 and end at 11.
    ASSERT_EQ (rows.size(), 12u);
    EXPECT_EQ (rows[0].id, 1);
    EXPECT_EQ (rows[0].text, "SHOW ALL ITEMS");
    EXPECT_EQ (rows[1].text, "Category");
    EXPECT_TRUE (rows[1].hasSubMenu);
    EXPECT_EQ (rows[1].id, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (rows[(size_t) i + 2].id, i + 2) << rows[(size_t) i + 2].text;

    // A second library whose first family nests three tags under one root.
    qltest::TempFolder nested;
    // The file is named after the part behind ">", so "AIRCRAFT>JETS" is written to JETS.fe88.
    for (const char* tag : { "AIRCRAFT>GLIDERS", "AIRCRAFT>JETS", "AIRCRAFT>PROPS" })
        writePatch (nested.child (juce::String (tag).fromFirstOccurrenceOf (">", false, false) + ".fe88"),
                    presetBytes ("{\"Category\": \"" + juce::String (tag) + "\"}", juce::Uuid().toString()));
    // Changing the preference is enough to make the panel scan the new folder, which brings the
    // second index.
    app->ferritePrefs.setProperty ("libraryPath", nested.get().getFullPathName(), nullptr);
    waitForIndex (2);
    rows = filterMenu();
    // The rows are SHOW ALL ITEMS, Category, AIRCRAFT and its three tags. The leaves are numbered
    // 2, 3 and 4 before their parent gets 5, although collectMenu() lists the parent's row ahead
    // of them.
    ASSERT_EQ (rows.size(), 6u);
    EXPECT_EQ (rows[2].text, "AIRCRAFT");
    EXPECT_EQ (rows[2].id, 5);
    EXPECT_EQ (rows[3].id, 2);
    EXPECT_EQ (rows[4].id, 3);
    EXPECT_EQ (rows[5].id, 4);

    // The sub-menu's own row filters its whole branch; a leaf its one tag.
    panel->filterMenuItemChosen (5);
    // Id 5 stands for the AIRCRAFT branch, so the presets of its three tags are shown together.
    EXPECT_EQ (shownNames().size(), 3);
    EXPECT_EQ (shownTree()["path"].toString(), nested.get().getFullPathName());
    panel->filterMenuItemChosen (idOf (rows, "JETS"));
    EXPECT_EQ (shownNames().joinIntoString (","), "JETS.fe88");
    // Nodes in a filtered tree carry a full path of their own, because a match no longer sits
    // under its folder.
    EXPECT_EQ (shownTree().getChild (0)["path"].toString(), nested.child ("JETS.fe88").getFullPathName());
}

TEST_F (PresetBrowserFixture, ShowAllAFilterOfNothingAndAProgressUpdateShowTheWholeTree)
{
    writeTagged ("bells.fe88", "{\"Category\": \"BELLS\"}");
    writeTagged ("Doors/door.fe88", "{\"Category\": \"DOORS\"}");
    open();
    EXPECT_EQ (shownNames().joinIntoString (","), "bells.fe88,Doors");

    panel->refreshTree (filter ("Category", "DOORS"));
    // The match is listed directly under the root, without the Doors folder it lies in on disk.
    EXPECT_EQ (shownNames().joinIntoString (","), "door.fe88");
    panel->filterMenuItemChosen (1);
    EXPECT_EQ (shownNames().joinIntoString (","), "bells.fe88,Doors");

    // A filter without a match falls back to the whole library and does not leave the list empty.
    panel->refreshTree (filter ("Category", "NOTHING"));
    EXPECT_EQ (shownNames().joinIntoString (","), "bells.fe88,Doors");

    panel->refreshTree (filter ("Category", "DOORS"));
    // The scanner's callback is called by hand, as a progress report would do it. It shows the
    // full tree again and so drops the filter in force.
    panel->getScanner()->onTreeChanged();
    EXPECT_EQ (shownNames().joinIntoString (","), "bells.fe88,Doors");
}

TEST_F (PresetBrowserFixture, TheLibraryMenuRevealsAndChangesTheFolder)
{
    open();
    std::vector<MenuRow> rows;
    collectMenu (panel->createLibraryMenu(), rows);
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0].text, "Reveal Library Path");
    EXPECT_EQ (rows[1].text, "Change Library Path");

    // The ids follow the order of the rows: 1 reveals the folder and 2 asks for a new one.
    panel->libraryMenuItemChosen (1);
    ASSERT_EQ (launcher.revealedFiles().size(), 1);
    EXPECT_EQ (launcher.revealedFiles()[0], library.get());

    qltest::TempFolder other;
    writePatch (other.child ("elsewhere.fe88"), presetBytes());
    panel->libraryMenuItemChosen (2);   // cancelled: nothing changes
    EXPECT_EQ (app->ferritePrefs["libraryPath"].toString(), library.get().getFullPathName());

    // From here on the chooser answers with a folder; the call above had no answer to give, which
    // counts as a cancel.
    chooser.setAnswer ({ other.get() });
    panel->libraryMenuItemChosen (2);
    // The cancelled request was recorded too, so the one that was answered is at index 1.
    ASSERT_EQ (chooser.requests().size(), 2u);
    EXPECT_EQ (chooser.requests()[1].title, "Please choose your new ferrite library path");
    EXPECT_EQ (chooser.requests()[1].mode, QLChooserRequest::Mode::openFolders);
    EXPECT_EQ (app->ferritePrefs["libraryPath"].toString(), other.get().getFullPathName());
    EXPECT_EQ (panel->getLibraryLabel().getText(), "Ferrite Library Path:" + other.get().getFullPathName());
    // The new path starts a second scan, and the list can show the other folder's preset after its
    // index is done.
    waitForIndex (2);
    EXPECT_EQ (shownNames().joinIntoString (","), "elsewhere.fe88");
}

TEST_F (PresetBrowserFixture, AppliedTagsReachTheFileTheRecordTheIndexAndTheNode)
{
    // This preset starts without tags and without a uuid, so the first edit has to supply both.
    // The other file gives the index a tagged preset from the start.
    writePatch (library.child ("kit.fe88"), presetBytes());
    writeTagged ("other.fe88", "{\"Category\": \"BELLS\"}");
    open();
    const auto path = library.child ("kit.fe88").getFullPathName();
    EXPECT_EQ (panel->getPresetInfo (library.child ("kit.fe88")).uuid, "");
    // A file the library does not know gives a record with id 0, so ids of real presets are above
    // 0.
    EXPECT_EQ (panel->getPresetInfo (library.child ("unknown.fe88")).id, 0);

    // Nothing is selected yet, so there is no preset to take a tag.
    EXPECT_FALSE (panel->canApplyTags());
    select ("kit.fe88");
    EXPECT_TRUE (panel->canApplyTags());
    EXPECT_TRUE (panel->isOnePresetSelected());
    EXPECT_EQ (panel->getSelectedPresetFile (0), library.child ("kit.fe88"));
    EXPECT_EQ (panel->getFirstSelectedFile(), library.child ("kit.fe88"));

    panel->applyTagsToSelection (tagObject ({ { "Category", "AIRCRAFT>JETS" } }));

    juce::String uuid;
    // The read also fills in the uuid found in the file, which is then compared with the record
    // and the node, so the three must agree on the preset's identity.
    EXPECT_EQ (QLSamplerTagUtils::readTagsFromPresetFile (library.child ("kit.fe88"), uuid)["Category"].toString(), "AIRCRAFT>JETS");
    const auto info = panel->getPresetInfo (library.child ("kit.fe88"));
    EXPECT_GT (info.id, 0);
    EXPECT_EQ (info.uuid, uuid);
    EXPECT_EQ (info.tags["Category"].toString(), "AIRCRAFT>JETS");
    // The search gives a set of bits indexed by record id, so the bit at this preset's id tells
    // whether the index has the new tag. The pointer is checked first because it is dereferenced
    // next.
    auto found = panel->getSearcher()->search (filter ("Category", "AIRCRAFT>JETS"));
    ASSERT_NE (found, nullptr);
    EXPECT_TRUE ((*found)[info.id]);
    const auto node = shownItem ("kit.fe88")->getNode();
    EXPECT_EQ (node["uuid"].toString(), uuid);
    EXPECT_EQ (node["tags"]["Category"].toString(), "AIRCRAFT>JETS");
    EXPECT_EQ (panel->getTagMenu()[0]["type"].toString(), "Category");
    EXPECT_EQ (alerts.count(), 0);

    // Showing the whole library again keeps them.
    panel->refreshTree ({});
    EXPECT_EQ (shownItem ("kit.fe88")->getNode()["tags"]["Category"].toString(), "AIRCRAFT>JETS");
    // The tags are applied to the current selection, so the preset is selected again in the
    // refreshed tree.
    select ("kit.fe88");

    // Tags merge: another family joins, the category stays.
    panel->applyTagsToSelection (tagObject ({ { "Mood", "dark" } }));
    const auto merged = QLSamplerTagUtils::readTagsFromPresetFile (library.child ("kit.fe88"), uuid);
    EXPECT_EQ (merged["Category"].toString(), "AIRCRAFT>JETS");
    EXPECT_EQ (merged["Mood"].toString(), "dark");
    // The read above has refilled uuid from the file, so this checks that the record and the file
    // still agree after the second write.
    EXPECT_EQ (panel->getPresetInfo (library.child ("kit.fe88")).uuid, uuid);
    juce::ignoreUnused (path);
}

TEST_F (PresetBrowserFixture, TagsForAFolderAMissingFileOrAFailedWriteShowABoxAndChangeNothing)
{
    writePatch (library.child ("Drums/kick.fe88"), presetBytes());
    writePatch (library.child ("gone.fe88"), presetBytes());
    // The odd row name in this file is what makes writing its tags fail further down, although the
    // library lists the file like the others.
    writeFerrite (library.child ("odd.ferrite"), presetBytes(), "Not The Row");
    open();

    select ("Drums");
    // A folder counts as a selected item but not as a selected preset, so the two questions get
    // different answers and tags are refused.
    EXPECT_FALSE (panel->canApplyTags());
    EXPECT_TRUE (panel->isOneItemSelected());
    EXPECT_FALSE (panel->isOnePresetSelected());
    EXPECT_EQ (panel->getFirstSelectedFile(), library.child ("Drums"));
    panel->applyTagsToSelection (tagObject ({ { "Category", "DOORS" } }));

    // The file is deleted after the scan, so its row still exists and can be selected while the
    // disk no longer has it.
    library.child ("gone.fe88").deleteFile();
    select ("gone.fe88");
    panel->applyTagsToSelection (tagObject ({ { "Category", "DOORS" } }));
    // The failed edit must not create the file again.
    EXPECT_FALSE (library.child ("gone.fe88").exists());

    // One box comes from the folder and one from the missing file, both with the same words.
    ASSERT_EQ (alerts.count(), 2);
    for (const auto& alert : alerts.alerts())
    {
        EXPECT_EQ (alert.title, "File Not Found");
        EXPECT_EQ (alert.text, "The selected preset wasn't found or wasn't able to up updated.  Please check the preset exists and is loadable.");
        EXPECT_EQ (alert.icon, QLAlert::Icon::none);
    }

    // A write that fails: the record, the index and the row keep what the file holds.
    alerts.clear();
    const auto before = panel->getPresetInfo (library.child ("odd.ferrite"));
    select ("odd.ferrite");
    // The count is taken just before the edit, so an index rebuilt for a write that failed would
    // show as a difference.
    const int rebuilds = panel->getIndexRebuildCount();
    panel->applyTagsToSelection (tagObject ({ { "Category", "DOORS" } }));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Unable to write tags");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (library.child ("odd.ferrite").getFullPathName()));
    const auto after = panel->getPresetInfo (library.child ("odd.ferrite"));
    EXPECT_EQ (after.id, before.id);
    // The record's tags stay void, as they were when the file was scanned, and do not take the
    // value that could not be written.
    EXPECT_TRUE (after.tags.isVoid());
    EXPECT_EQ (panel->getIndexRebuildCount(), rebuilds);
    EXPECT_FALSE (shownItem ("odd.ferrite")->getNode().hasProperty ("tags"));
}

TEST_F (PresetBrowserFixture, AMissingLibraryFolderGivesAnEmptyTreeAndNoIndex)
{
    app->ferritePrefs.setProperty ("libraryPath", library.child ("nowhere").getFullPathName(), nullptr);
    panel = std::make_unique<QLSamplerPresetsComponent> (app->ferritePrefs, &commands.manager);
    // There is no index to wait for here. The scan thread has to end and its posted messages have
    // to be delivered first, or the zero counts below could just mean that the checks came too
    // early.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! panel->getScanner()->isThreadRunning(); }));
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (panel->getIndexRebuildCount(), 0);
    EXPECT_EQ (panel->getReloadCount(), 0);
    EXPECT_EQ (shownNames().size(), 0);
    EXPECT_EQ (panel->getLibraryLabel().getText(), "Ferrite Library Path:" + library.child ("nowhere").getFullPathName());
    // Without an index the filter menu keeps its placeholder row.
    EXPECT_EQ (filterMenu()[0].text, "NO TAGS ASSIGNED");
}

TEST_F (PresetBrowserFixture, AnEmptyStoredTagTreeShowsTheBuiltInCategories)
{
    // The stored tags are emptied before the panel is created, because the panel fills in the
    // built-in ones when it finds none.
    app->temp.getOrCreateChildWithName ("tagpresets", nullptr).removeAllChildren (nullptr);
    open();
    const auto tags = panel->getTagPresets();
    ASSERT_EQ (tags.getNumChildren(), 1);
    const auto category = tags.getChild (0);
    EXPECT_EQ (category["name"].toString(), "Category");
    EXPECT_EQ ((int) category["readOnly"], 1);
    // 97 tags lie directly below Category, and the loop adds up their own children to get the 344
    // of the second level.
    EXPECT_EQ (category.getNumChildren(), 97);
    int second = 0;
    for (const auto& tag : category)
        second += tag.getNumChildren();
    EXPECT_EQ (second, 344);
    EXPECT_EQ (category.getChild (0)["name"].toString(), "AIRCRAFT");
    EXPECT_EQ (category.getChild (0).getChild (3)["name"].toString(), "JETS");
    // The family is already open when the panel appears, without a click.
    EXPECT_TRUE (panel->getTagRoot()->getSubItem (0)->isOpen());
}

TEST_F (PresetBrowserFixture, OpenFoldersSurviveTheScansRebuildsAndTheRowsFindThePanel)
{
    writeTagged ("Drums/kick.fe88", "{\"Category\": \"BELLS\"}");
    open();
    auto* drums = shownItem ("Drums");
    ASSERT_NE (drums, nullptr);
    drums->setOpen (true);
    // The callback rebuilds the rows, so the earlier drums pointer must not be used after this
    // line and the folder is looked up by name again.
    panel->getScanner()->onTreeChanged();
    ASSERT_NE (shownItem ("Drums"), nullptr);
    EXPECT_TRUE (shownItem ("Drums")->isOpen());

    // The Category tag's "Remove Tag" clears the category of the selected preset.
    auto* kick = shownItem ("Drums")->getSubItem (0);
    kick->setSelected (true, true);
    // The tree creates components for rows in view when it updates, so the component may not exist
    // right after the selection.
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->getPresetTree().getItemComponent (kick) != nullptr; }));
    auto* itemComponent = panel->getPresetTree().getItemComponent (kick);
    // The tree's component for the item holds the row as one of its children, so the row is found
    // by its type.
    QLSamplerPresetItemComponent* row = nullptr;
    for (auto* child : itemComponent->getChildren())
        if (auto* found = dynamic_cast<QLSamplerPresetItemComponent*> (child))
            row = found;
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getColumnTexts().joinIntoString ("|"), "kick|BELLS");
    ASSERT_NE (row->getHolder ("Category"), nullptr);
    ASSERT_EQ (row->getHolder ("Category")->getNumTags(), 1);
    // The test passes the tag no panel or callback; the request has to travel from the tag to the
    // panel and then into the file of the selected preset.
    row->getHolder ("Category")->getTag (0)->removeTag();
    juce::String uuid;
    // The tag is read back from disk, so clearing it on the row alone would not pass.
    EXPECT_TRUE (QLSamplerTagUtils::readTagsFromPresetFile (library.child ("Drums/kick.fe88"), uuid)["Category"].isVoid());
}

TEST_F (PresetBrowserFixture, TheBrowserAsDrawn)
{
    writeTagged ("alpha.fe88", "{\"Category\": \"BELLS\"}");
    writeTagged ("Drums/kick.fe88", "{\"Category\": \"IMPACTS>WOOD\"}");
    writePatch (library.child ("Drums/snare.fe88"), presetBytes());
    writeFerrite (library.child ("gamma.ferrite"), presetBytes());
    app->temp.getOrCreateChildWithName ("tagpresets", nullptr).removeAllChildren (nullptr);
    open();
    shownItem ("Drums")->setOpen (true);
    shownItem ("alpha.fe88")->setSelected (true, true);
    // With the folder open the five rows are alpha, Drums, kick, snare and gamma; the library's
    // root is not counted.
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->getPresetTree().getNumRowsInTree() == 5; }));
    // Messages still waiting are delivered before the picture is taken, so that late updates are
    // in it.
    ASSERT_TRUE (qltest::deliverPostedMessages());

    const auto image = qlsamplertest::snapshot (*panel, "preset_browser");
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 0, 0, 900, 20 }, juce::Colour (0xff3f4342)));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 630, 25, 270, 20 }, juce::Colour (0xff5b5b5e)));
    // The selected row: the tree's green under the row's blue tint (0.35).
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 0, 45, 630, 18 }, juce::Colour (0xff597885), 3));
    // The rows below the open folder are drawn: its two presets' names in the rows after it.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 30, 45 + 2 * 18, 200, 36 }, juce::Colour (0xffd3d3d3), 40));
}
}
