/*
 * Drives the tag assignment panel against a real catalogue in a folder of its own and checks three
 * things together: the tags property of the listed rows, the JSON written to plugintags.json and
 * the menus built from both. AssignmentFixture fills the catalogue and hands its plug-in tree to
 * the panel; AnsweringMenus replaces the popup display, so a menu is recorded and answered before
 * the call that showed it returns. Tests select rows, change tags and then read the file back.
 * Rows, panel and pill holders share the same ValueTree nodes, so a change made through one is
 * seen by the others.
 */
#include "rack/assignment/QLPlugInAssignment.h"

#include "../catalogue/CatalogueTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "rack/assignment/PluginImageMenuItem.h"
#include "rack/assignment/QLPlugInTag.h"
#include "rack/assignment/QLPluginTagHolder.h"

#include <gtest/gtest.h>

namespace
{
using cataloguetest::description;
using cataloguetest::identifierOf;

/** Answers every menu at once with the item whose text is `answer` (0 when none is). */
struct AnsweringMenus
{
    // Set the answer before showing a menu; with an empty or unmatched text the callback gets 0,
    // which is what JUCE reports for a dismissed menu.
    AnsweringMenus()
    {
        QLPlugInAssignment::setMenuShower ([this] (const juce::PopupMenu& menu, std::function<void (int)> chosen)
        {
            // Recorded before the callback runs, so a menu opened from within the callback would
            // come after this one in the list.
            shown.add (itemTexts (menu));
            int id = 0;
            // The second argument makes the iterator descend into submenus, so an answer may sit
            // at any depth. The loop does not stop at a match: if a text occurs twice, the later
            // item wins.
            for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
                if (items.getItem().text == answer)
                    id = items.getItem().itemID;
            if (chosen != nullptr)
                chosen (id);
        });
    }
    // The installed function captures this object's address, so it has to be taken out before the
    // object goes; a later menu would otherwise call into a dead object.
    ~AnsweringMenus()  { QLPlugInAssignment::setMenuShower ({}); }

    // Texts of the top level only, as the iterator is not asked to recurse. Separators become
    // "---", so positions and counts in the expected lists include them.
    static juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            texts.add (items.getItem().isSeparator ? "---" : items.getItem().text);
        return texts;
    }

    juce::String answer;
    juce::Array<juce::StringArray> shown;
};

struct AssignmentFixture
{
    // Makers are chosen for the sort order: "maker" and "Maker" differ only in case, Able comes
    // last but one in insertion yet first in the list, and Kit is an instrument, present because
    // listPlugIns (1) includes those.
    AssignmentFixture()
    {
        auto& c = *support.catalogue;
        c.addPlugInDescription (description ("/usr/lib/vst/Maker/verb.so", "Verb", "Maker", 2, 1));
        c.addPlugInDescription (description ("/usr/lib/vst/Maker/eq.so", "Eq", "maker", 2, 2));
        c.addPlugInDescription (description ("/usr/lib/vst/Able/comp.so", "Comp", "Able", 2, 3));
        c.addPlugInDescription (description ("/au/Foo", "Foo", "Zed", 2, 4, false, "AudioUnit"));
        c.addPlugInDescription (description ("/usr/lib/vst/Kit.so", "Kit", "Able", 2, 5, true));
        panel.setPlugInTree (c.listPlugIns (1));
        panel.setSize (600, 300);
    }

    // Returns a handle to the live node, not a copy of its data, so setting a property on it
    // changes the panel's list. A name that is not listed gives an invalid tree.
    juce::ValueTree row (const juce::String& name) const
    {
        return panel.getTaggedList().getChildWithProperty ("name", name);
    }

    // Replaces the selection with the named rows. It relies on sub-item i of the root standing for
    // child i of the tagged list, a match that a filter or another sort in the view would break.
    // Names that match nothing are skipped silently.
    void select (std::initializer_list<const char*> names)
    {
        auto* root = panel.getTreeView().getRootItem();
        // Opened first so that the root has its sub-items before they are counted and selected.
        root->setOpen (true);
        panel.getTreeView().clearSelectedItems();
        for (int i = 0; i < root->getNumSubItems(); ++i)
            for (auto* name : names)
                if (panel.getTaggedList().getChild (i).getProperty ("name").toString() == name)
                    root->getSubItem (i)->setSelected (true, false);
    }

    // Read from disk on each call, so an assertion on it proves that the change was saved and not
    // just held in memory.
    juce::var tagFile() const  { return juce::JSON::parse (support.file ("plugintags.json").loadFileAsString()); }

    // Declared before the panel, so the catalogue is open when the panel is built and is closed
    // after the panel has been destroyed.
    cataloguetest::CatalogueFolder support;
    QLPlugInAssignment panel;
};

TEST (QLPlugInAssignment, TheListHoldsEveryEntrySortedByMakerAndNameWithoutTheAUPrefix)
{
    AssignmentFixture fixture;
    juce::StringArray names;
    for (const auto& entry : fixture.panel.getTaggedList())
        names.add (entry.getProperty ("name").toString());
    // Sorted by maker first, ignoring case: Able (Comp, Kit), then maker/Maker (Eq, Verb), then
    // Zed (Foo). The AudioUnit entry carries no output count in its name.
    EXPECT_EQ (names, juce::StringArray ({ "Comp (2 Out)", "Kit (2 Out)", "Eq (2 Out)", "Verb (2 Out)", "Foo" }));
    EXPECT_EQ (fixture.panel.getTreeView().getRootItem()->getNumSubItems(), 5);
}

TEST (QLPlugInAssignment, TagsAreAddedInNaturalOrderAndWrittenAtOnce)
{
    AssignmentFixture fixture;
    AnsweringMenus menus;
    auto verb = fixture.row ("Verb (2 Out)");

    // A null after marks the pair that differs only in case: both spellings must be kept, but
    // their relative order is left open.
    struct Case { const char* before; const char* tag; const char* after; };
    const Case cases[] = {
        { "Reverb", "EQ", "EQ,Reverb" },
        { "Reverb", "analysis", "analysis,Reverb" },
        { "EQ", "eq", nullptr },
        { "EQ,Reverb", "Reverb", "EQ,Reverb" },
    };
    for (auto& c : cases)
    {
        // The row is reset directly through the node for each case, and the number of saves is
        // taken afterwards, so that only the work of addTagToSelection is counted.
        verb.setProperty ("tags", c.before, nullptr);
        fixture.select ({ "Verb (2 Out)" });
        const int saves = fixture.panel.getNumSaves();
        fixture.panel.addTagToSelection (c.tag);
        const auto tags = juce::StringArray::fromTokens (verb.getProperty ("tags").toString(), ",", "");
        if (c.after != nullptr)
            EXPECT_EQ (verb.getProperty ("tags").toString(), c.after) << c.tag;
        else
            EXPECT_TRUE (tags.contains ("EQ") && tags.contains ("eq") && tags.size() == 2) << c.tag;
        // Only the last case has equal before and after texts: Reverb is already there, so neither
        // the property nor the file is touched.
        if (c.after != nullptr && juce::String (c.before) == c.after)
            EXPECT_EQ (fixture.panel.getNumSaves(), saves) << "an existing tag rewrites nothing";
    }

    // Through the row's menu: the vocabulary after "Clear Tags" and a separator.
    verb.removeProperty ("tags", nullptr);
    // Two rows are selected, yet one menu is shown and its answer is applied to both.
    fixture.select ({ "Verb (2 Out)", "Comp (2 Out)" });
    menus.answer = "Reverb";
    fixture.panel.showTagMenuForSelection();
    ASSERT_EQ (menus.shown.size(), 1);
    EXPECT_EQ (menus.shown[0][0], "Clear Tags");
    EXPECT_EQ (menus.shown[0][1], "---");
    EXPECT_EQ (menus.shown[0][2], "Favorite");
    // "Clear Tags" and the separator, then the 27 built-in categories, which apply because the
    // test's folder holds no plugincats.json.
    EXPECT_EQ (menus.shown[0].size(), 2 + 27);
    EXPECT_EQ (fixture.row ("Comp (2 Out)").getProperty ("tags").toString(), "Reverb");

    const auto file = fixture.tagFile();
    ASSERT_TRUE (file.isArray());
    ASSERT_EQ (file.size(), 2);
    EXPECT_EQ (file[0]["name"].toString(), "Comp (2 Out)");   // list order
    EXPECT_EQ (file[0]["identifier"].toString(), identifierOf ("Comp", 3));
    EXPECT_EQ (file[1]["tags"][0].toString(), "Reverb");
    const auto text = fixture.support.file ("plugintags.json").loadFileAsString();
    EXPECT_TRUE (text.contains ("\n"));
    // The order of the keys in the text is checked by position, since the parsed object would not
    // reveal it: name, identifier, tags.
    EXPECT_LT (text.indexOf ("\"name\""), text.indexOf ("\"identifier\""));
    EXPECT_LT (text.indexOf ("\"identifier\""), text.indexOf ("\"tags\""));
}

// Separates two ways of having no tags: a cleared row has no tags property and no entry in the
// file, while a row whose last pill was removed keeps an empty property and an entry with an empty
// array.
TEST (QLPlugInAssignment, ClearingAndRemovingTagsRewriteTheFile)
{
    AssignmentFixture fixture;
    AnsweringMenus menus;
    fixture.select ({ "Verb (2 Out)", "Foo" });
    fixture.panel.addTagToSelection ("Reverb");
    ASSERT_EQ (fixture.tagFile().size(), 2);
    EXPECT_EQ (fixture.tagFile()[1]["name"].toString(), "Foo");   // stored without "AU:"

    // 666 "Clear Tags" removes the property, and the entry leaves the file.
    fixture.select ({ "Foo" });
    menus.answer = "Clear Tags";
    fixture.panel.showTagMenuForSelection();
    EXPECT_FALSE (fixture.row ("Foo").hasProperty ("tags"));
    ASSERT_EQ (fixture.tagFile().size(), 1);

    // "Remove Tag:Reverb" on the last pill leaves an empty text, written as [].
    auto verb = fixture.row ("Verb (2 Out)");
    // The holder works on the same node as the panel's row and uses the panel's undo manager, so a
    // removal made through a pill reaches the panel, which writes the file.
    QLPluginTagHolder holder (verb, &fixture.panel.getUndoManager());
    ASSERT_EQ (holder.getNumPills(), 1);
    menus.answer = "Remove Tag:Reverb";
    auto* pill = holder.getPill (0);
    // The event is built by hand because no real mouse is involved; the right button modifier is
    // what makes the pill show its menu.
    const juce::MouseEvent rightClick (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::rightButtonModifier,
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, pill, pill, juce::Time::getCurrentTime(), {},
                                       juce::Time::getCurrentTime(), 1, false);
    pill->mouseDown (rightClick);
    // The pill's menu passes through the same replaced display as the panel's, so it is the latest
    // one recorded.
    EXPECT_EQ (menus.shown.getLast(), juce::StringArray ({ "Remove Tag:Reverb" }));
    EXPECT_TRUE (verb.hasProperty ("tags"));
    EXPECT_EQ (verb.getProperty ("tags").toString(), "");
    EXPECT_EQ (holder.getNumPills(), 0);
    const auto file = fixture.tagFile();
    ASSERT_EQ (file.size(), 1);
    ASSERT_TRUE (file[0]["tags"].isArray());
    EXPECT_EQ (file[0]["tags"].size(), 0);
}

TEST (QLPlugInAssignment, SavingKeepsTheTagsOfPlugInsThatAreNotListedAndUnknownKeys)
{
    AssignmentFixture fixture;
    // The file is written behind the panel's back, with the entry of the missing plug-in first, to
    // show that saving merges with what is stored instead of writing just the listed rows.
    fixture.support.file ("plugintags.json").replaceWithText (R"J([
        { "name": "Gone", "identifier": "VST-Gone-9", "tags": ["Delay"], "note": "kept" },
        { "name": "Verb (2 Out)", "identifier": ")J" + identifierOf ("Verb", 1) + R"J(", "tags": ["EQ"], "colour": "red" }
    ])J");
    // Setting the tree again makes the panel take up the tags now in the file; the rows built by
    // the fixture know nothing of them.
    fixture.panel.setPlugInTree (fixture.support.catalogue->listPlugIns (1));
    EXPECT_EQ (fixture.row ("Verb (2 Out)").getProperty ("tags").toString(), "EQ");

    fixture.select ({ "Verb (2 Out)" });
    fixture.panel.addTagToSelection ("Reverb");

    const auto file = fixture.tagFile();
    // Listed plug-ins come first and the others follow, so the entry that stood first in the file
    // is now second. Keys the panel does not use, colour and note, survive on both.
    ASSERT_EQ (file.size(), 2);
    EXPECT_EQ (file[0]["identifier"].toString(), identifierOf ("Verb", 1));
    EXPECT_EQ (file[0]["tags"].size(), 2);
    EXPECT_EQ (file[0]["colour"].toString(), "red");
    EXPECT_EQ (file[1]["identifier"].toString(), "VST-Gone-9");
    EXPECT_EQ (file[1]["note"].toString(), "kept");
}

TEST (QLPlugInAssignment, TheMenuOffersNoPlugInTheTagsAndTheWholeTree)
{
    AssignmentFixture fixture;
    juce::Path heart;
    heart.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    auto customization = QLCustomization::getInstance();   // held: it lives while referenced
    customization->addPath ("heart", heart);
    juce::Image picture (juce::Image::RGB, 200, 100, true);
    // At 200 by 100 the picture is well above the size under which the catalogue ignores pictures,
    // so it is there for the menu item to show.
    fixture.support.catalogue->addPlugIn (identifierOf ("Verb", 1), picture);
    fixture.support.file ("plugintags.json").replaceWithText (R"J([
        { "name": "Verb (2 Out)", "identifier": ")J" + identifierOf ("Verb", 1) + R"J(", "tags": ["Reverb", "Favorite"] },
        { "name": "Gone", "identifier": "VST-Gone-9", "tags": ["Delay"] }
    ])J");
    fixture.support.catalogue->savePlugInTags (fixture.tagFile());   // drops the cached tag tree

    // Maps each menu id to the node it stands for. Id 1 belongs to "NO PLUGIN" and is mapped to an
    // invalid tree, which tells that choice apart from an id that is absent.
    std::map<int, juce::ValueTree> ids;
    const auto menu = QLPlugInAssignment::buildPlugInTree (ids, true, false);
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_EQ (items.getItem().text, "NO PLUGIN");
    EXPECT_FALSE (ids.at (1).isValid());
    ASSERT_TRUE (items.next());
    EXPECT_TRUE (items.getItem().isSeparator);

    juce::StringArray top;
    const juce::PopupMenu* favourites = nullptr;
    for (juce::PopupMenu::MenuItemIterator all (menu); all.next();)
    {
        top.add (all.getItem().isSeparator ? "---" : all.getItem().text);
        if (all.getItem().text == "Favorite")
        {
            favourites = all.getItem().subMenu.get();
            auto* icon = dynamic_cast<juce::DrawableImage*> (all.getItem().image.get());
            ASSERT_NE (icon, nullptr);
            const auto image = icon->getImage();
            EXPECT_EQ (image.getWidth(), 25);
            EXPECT_EQ (image.getHeight(), 25);
            // The centre of the 25 pixel icon: the path registered as "heart" is an ellipse here,
            // so its middle is certain to be filled, in opaque red.
            EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), 0xffff0000u);
        }
    }
    // Tags come first, Favorite ahead of the sorted rest, then the formats of the whole tree.
    // Delay is listed although its single plug-in is not in the catalogue.
    EXPECT_EQ (top, juce::StringArray ({ "NO PLUGIN", "---", "Favorite", "Delay", "Reverb", "---", "AU", "VST" }));
    ASSERT_NE (favourites, nullptr);

    // The plug-in tagged Favorite and Reverb: two ids, one identifier; the uninstalled one gives
    // no item in "Delay".
    juce::Array<int> verbIds;
    // The type check leaves just the nodes from the tag part, where Verb appears once under
    // Favorite and once under Reverb.
    for (auto& [id, tree] : ids)
        if (tree.getProperty ("identifier").toString() == identifierOf ("Verb", 1) && tree.hasType ("plug"))
            verbIds.add (id);
    EXPECT_EQ (verbIds.size(), 2);
    // Path and id are not in the tag file; they come from the catalogue's row for the same
    // identifier.
    EXPECT_EQ (ids.at (verbIds[0]).getProperty ("path").toString(), "/usr/lib/vst/Maker/verb.so");
    EXPECT_EQ (ids.at (verbIds[0]).getProperty ("id").toString(), "1");
    for (auto& [id, tree] : ids)
        EXPECT_NE (tree.getProperty ("identifier").toString(), "VST-Gone-9");

    juce::PopupMenu::MenuItemIterator favouriteItems (*favourites);
    ASSERT_TRUE (favouriteItems.next());
    auto* item = dynamic_cast<PluginImageMenuItem*> (favouriteItems.getItem().customComponent.get());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getPicture().getWidth(), 200);

    // Tags only: the first tagged plug-in is id 1.
    const auto tagsOnly = QLPlugInAssignment::buildPlugInTree (ids, true, true);
    // The same map is passed again: id 1, invalid after the first call, must now hold a plug-in,
    // so old contents may not linger.
    EXPECT_EQ (ids.begin()->first, 1);
    EXPECT_TRUE (ids.at (1).hasType ("plug"));
    EXPECT_EQ (AnsweringMenus::itemTexts (tagsOnly), juce::StringArray ({ "Favorite", "Delay", "Reverb" }));
}

TEST (QLPlugInAssignment, MenuItemsTakeTheirIdealSizesFromThePicture)
{
    juce::ValueTree plug ("plug");
    plug.setProperty ("name", "Verb", nullptr);
    // With pictures on, the width stays 250 even where there is no picture. The height depends on
    // the picture: 100 gives 50, but 300 gives 100 and not 150, and no picture gives the plain
    // text height of 20.
    struct Case { bool pictures; int width, height; int idealWidth, idealHeight; };
    const Case cases[] = {
        { true, 200, 100, 250, 50 },
        { true, 100, 300, 250, 100 },
        { true, 0, 0, 250, 20 },
    };
    for (auto& c : cases)
    {
        const juce::Image picture = c.width > 0 ? juce::Image (juce::Image::RGB, c.width, c.height, true) : juce::Image();
        PluginImageMenuItem item (plug, c.pictures, picture);
        int w = 0, h = 0;
        item.getIdealSize (w, h);
        EXPECT_EQ (w, c.idealWidth) << c.width;
        EXPECT_EQ (h, c.idealHeight) << c.width;
    }

    // Bytes that do not decode give no picture.
    PluginImageMenuItem undecodable (plug, true, juce::MemoryBlock ("not a picture", 13));
    int uw = 0, uh = 0;
    undecodable.getIdealSize (uw, uh);
    EXPECT_EQ (uh, 20);
    EXPECT_FALSE (undecodable.getPicture().isValid());
    // Nor does an empty picture (found by fuzzing the tag file: its copy gave memcpy a null pointer).
    PluginImageMenuItem empty (plug, true, juce::MemoryBlock());
    EXPECT_FALSE (empty.getPicture().isValid());

    PluginImageMenuItem plain (plug, false, juce::Image());
    int w = 0, h = 0;
    plain.getIdealSize (w, h);
    // Without pictures the width follows the text: its width in the 15 point font, rounded up,
    // plus 20.
    EXPECT_EQ (w, (int) std::ceil (juce::Font (15.0f).getStringWidthFloat ("Verb")) + 20);
    EXPECT_EQ (h, 20);
}
}

namespace
{
TEST (QLPlugInAssignment, RowsShowMakerNameAndTagPills)
{
    AssignmentFixture fixture;
    fixture.select ({ "Verb (2 Out)" });
    fixture.panel.addTagToSelection ("Reverb");
    fixture.panel.addTagToSelection ("EQ");
    // Deselected so that the row is drawn with its normal background and the pixel colours below
    // hold.
    fixture.panel.getTreeView().clearSelectedItems();
    fixture.panel.setBounds (0, 0, 600, 200);
    fixture.panel.resized();
    qltest::deliverPostedMessages();   // the tree view makes its row components asynchronously

    const auto shot = fixture.panel.createComponentSnapshot (fixture.panel.getLocalBounds());
    // With the environment variable set to a folder, the snapshot is also written there for
    // viewing; the assertions do not depend on it.
    if (const char* folder = std::getenv ("QL_RACK_SNAPSHOT"))
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("assignment.png"));
        // A JUCE file stream opens an existing file at its end, so without the rewind and the
        // truncation a second run would append to the old picture.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    // Row 4 (Verb) of 18 pixels: black pills from the middle on, over the tree's grey.
    const int y = 3 * 18 + 9;
    EXPECT_EQ (shot.getPixelAt (300 + 2, y).getARGB(), 0xff000000u);
    EXPECT_EQ (shot.getPixelAt (590, y).getARGB(), 0xff555555u);
    // The panel's foot is black around its TEST button and toggle.
    EXPECT_EQ (shot.getPixelAt (120, 190).getARGB(), 0xff000000u);
}
}
