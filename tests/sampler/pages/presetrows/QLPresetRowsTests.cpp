/*
 * Checks the rows of the preset browser and the tag chips that are assigned to presets. A row
 * takes its column widths from an item above it in the tree view and its texts from the preset's
 * tags; removing a tag sends an edit to the enclosing panel. A tag chip works out its group and
 * path from the tag tree and hands the edit to callbacks found on an item further up. In both
 * cases the receivers here just record the edits, so the tests compare what was sent and the
 * preset itself stays unchanged.
 */
#include "../slider/SliderTestSupport.h"

#include "sampler/pages/presetrows/QLPresetBrowserHooks.h"
#include "sampler/pages/presetrows/QLSamplerPresetItemComponent.h"
#include "sampler/pages/presetrows/QLSamplerPresetTag.h"
#include "sampler/pages/presetrows/QLSamplerTagHolder.h"
#include "sampler/pages/presetrows/QLTagItemComponent.h"

using qlsamplertest::menuEntries;

namespace
{
/** The single property of a one-tag edit, as "name=value" ("name=void" when it clears). */
juce::String describeEdit (const juce::var& edit)
{
    // A value that is not an object, or has more or fewer than one property, comes back as text
    // that matches no expected edit, so the failing test prints what was really sent. A void value
    // means that the tag is to be cleared, and is spelled out because it would otherwise print as
    // empty.
    auto* object = edit.getDynamicObject();
    if (object == nullptr || object->getProperties().size() != 1)
        return "not one tag: " + juce::JSON::toString (edit, true);
    const auto value = object->getProperties().getValueAt (0);
    return object->getProperties().getName (0).toString() + "=" + (value.isVoid() ? juce::String ("void") : value.toString());
}

/** A preset tree item of the browser: the one that carries the column layout. */
struct ColumnsItem : public juce::TreeViewItem, public QLPresetColumnSource
{
    // Shares its data with the copy that getColumnLayout returns, so a width changed here by a
    // test reaches the rows.
    juce::ValueTree columns;
    bool mightContainSubItems() override  { return true; }
    juce::ValueTree getColumnLayout() const override  { return columns; }
};

/** Any other item above a row. */
struct PlainItem : public juce::TreeViewItem
{
    bool mightContainSubItems() override  { return true; }
    // The same height that makeRow gives the row.
    int getItemHeight() const override  { return 18; }
};

/** The browser panel as the rows see it: it takes their tag edits. */
struct BrowserPanel : public juce::Component, public QLPresetTagReceiver
{
    std::vector<juce::var> edits;
    // Keeps the edits in the order they came and leaves the presets alone.
    void applyTagsToSelection (const juce::var& edit) override  { edits.push_back (edit); }
    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::black); }
};

juce::ValueTree column (const char* name, int width)
{
    // setProperty returns the tree it was called on, which allows the chain. The returned handle
    // keeps the data alive after the temporary has gone.
    return juce::ValueTree ("item").setProperty ("name", name, nullptr).setProperty ("width", width, nullptr);
}

juce::var tagsOf (const char* json)
{
    return juce::JSON::parse (json);
}

struct PresetRowFixture : ::testing::Test
{
    PresetRowFixture()
    {
        root.columns = juce::ValueTree ("preset_columns");
        root.columns.appendChild (column ("Name", 200), nullptr);
        root.columns.appendChild (column ("Category", 100), nullptr);
        root.columns.appendChild (column ("Genre", 120), nullptr);

        view.setRootItemVisible (false);
        view.setIndentSize (15);
        // The tree view items own their children, so the pointers kept in the fixture are for
        // access and must not be deleted.
        root.addSubItem (folderItem = new PlainItem());
        folderItem->addSubItem (presetItem = new PlainItem());
        view.setRootItem (&root);
        root.setOpen (true);
        folderItem->setOpen (true);
        panel.addAndMakeVisible (view);
        panel.setSize (500, 40);

        // The row shows this name as "kick", without its extension.
        preset.setProperty ("name", "kick.fe88", nullptr);
        preset.setProperty ("tags", tagsOf ("{\"Category\": \"AIRCRAFT\", \"Genre\": \"Rock>Classic\"}"), nullptr);
    }

    ~PresetRowFixture() override
    {
        // The row points to the preset's item, so it goes first. The view is then detached from
        // the root item, because it does not own that item and the root, declared later, is
        // destroyed before the view.
        row.reset();
        view.setRootItem (nullptr);
    }

    QLSamplerPresetItemComponent& makeRow()
    {
        row = std::make_unique<QLSamplerPresetItemComponent> (preset, nullptr, presetItem);
        panel.addAndMakeVisible (*row);
        // The row fills the rest of the panel: 30 + 470 = 500.
        row->setBounds (30, 0, 470, 18);   // at the item's indent: two levels of 15
        return *row;
    }

    BrowserPanel panel;
    juce::TreeView view;
    ColumnsItem root;
    PlainItem* folderItem = nullptr;
    PlainItem* presetItem = nullptr;
    juce::ValueTree preset { "0" };
    std::unique_ptr<QLSamplerPresetItemComponent> row;
};

TEST_F (PresetRowFixture, EachTagColumnHoldsThePresetsTagUnderTheHeaderAndFollowsTheWidths)
{
    auto& r = makeRow();
    // One text per header column, in the order of the header. The name is part of the row itself,
    // so its column has no holder and the lookup gives null.
    EXPECT_EQ (r.getColumnTexts().joinIntoString ("|"), "kick|AIRCRAFT|Rock>Classic");
    EXPECT_EQ (r.getHolder ("Name"), nullptr);
    auto* category = r.getHolder ("Category");
    auto* genre = r.getHolder ("Genre");
    ASSERT_NE (category, nullptr);
    ASSERT_NE (genre, nullptr);

    // Moved back by the indent, so that the cells stand under the header's columns.
    EXPECT_EQ (category->getBounds(), juce::Rectangle<int> (200 - 30, 0, 100, 18));
    EXPECT_EQ (genre->getBounds(), juce::Rectangle<int> (300 - 30, 0, 120, 18));

    // "AIRCRAFT" is a label as wide as its text plus 10, at the left of its column.
    ASSERT_EQ (category->getNumTags(), 1);
    const auto* aircraft = category->getTag (0);
    // Measured with the same font size as the label, so the expected width follows the fonts of
    // the machine. The tolerance of 1 allows for rounding to whole pixels.
    const float textWidth = juce::Font (10.0f).getStringWidthFloat ("AIRCRAFT");
    EXPECT_NEAR (aircraft->getWidth(), textWidth + 10.0f, 1.0f);
    EXPECT_EQ (aircraft->getBounds().getTopLeft(), juce::Point<int> (0, 0));
    EXPECT_EQ (aircraft->getHeight(), 18);

    // Widening the second column by 50 moves the third from 300 to 350 in the header, which is 320
    // inside the row. No messages are run, so the row has to lay itself out at once.
    root.columns.getChild (1).setProperty ("width", 150, nullptr);
    EXPECT_EQ (category->getWidth(), 150);
    EXPECT_EQ (genre->getX(), 350 - 30);
}

TEST_F (PresetRowFixture, TheHoldersFollowThePresetsTags)
{
    preset.removeProperty ("tags", nullptr);
    auto& r = makeRow();
    EXPECT_EQ (r.getColumnTexts().joinIntoString ("|"), "kick||");
    // The column keeps its holder without a tag, so a tag that arrives later has a place to go.
    EXPECT_EQ (r.getHolder ("Category")->getNumTags(), 0);

    preset.setProperty ("tags", tagsOf ("{\"Genre\": \"Jazz\"}"), nullptr);
    EXPECT_EQ (r.getColumnTexts().joinIntoString ("|"), "kick||Jazz");
    EXPECT_EQ (r.getHolder ("Genre")->getTag (0)->getX(), 0);
}

TEST_F (PresetRowFixture, RemoveTagClearsTheChipsOwnColumnOnly)
{
    auto& r = makeRow();
    auto* genreTag = r.getHolder ("Genre")->getTag (0);
    const auto entries = menuEntries (genreTag->createMenu());
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, "Remove Tag");

    // Removing sends an edit with a void value and nothing more. As the panel does not apply it,
    // the preset keeps its tags and both chips are still there for the second removal and the
    // click below.
    genreTag->removeTag();
    r.getHolder ("Category")->getTag (0)->removeTag();
    ASSERT_EQ (panel.edits.size(), 2u);
    EXPECT_EQ (describeEdit (panel.edits[0]), "Genre=void");
    EXPECT_EQ (describeEdit (panel.edits[1]), "Category=void");

    // A right click selects the row's item alone before the menu comes up.
    folderItem->setSelected (true, true);
    genreTag->mouseDown (qlsamplertest::mouseAt (*genreTag, { 3.0f, 3.0f }, qlsamplertest::rightButton()));
    EXPECT_TRUE (presetItem->isSelected());
    EXPECT_FALSE (folderItem->isSelected());
    EXPECT_TRUE (qltest::closePopupMenus());
    // Closing the menu without a choice must not send an edit; the count is still that of the two
    // removals.
    EXPECT_EQ (panel.edits.size(), 2u);
}

TEST_F (PresetRowFixture, TheRowAsDrawn)
{
    // A tree of type "1" stands for a folder, which gives the row its icon. It is replaced before
    // makeRow, because the row is built on whatever tree the fixture holds at that moment.
    preset = juce::ValueTree ("1");
    preset.setProperty ("name", "Drums", nullptr);
    preset.setProperty ("tags", tagsOf ("{\"Category\": \"AIRCRAFT\"}"), nullptr);
    auto& r = makeRow();
    presetItem->setSelected (true, true);

    const auto image = qlsamplertest::snapshot (panel, "preset_row");
    // The row ends at 500 and the columns at 200 + 100 + 120 = 420, so its last 20 pixels show the
    // tint alone. Blue at 0.35 over black gives 0.35 * 255 = 89, hex 59.
    const auto rowArea = r.getBounds();
    // The selection tint: blue at 0.35 over the panel's black.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { rowArea.getRight() - 20, 0, 20, 18 }, juce::Colour (0xff000059), 1));
    // The folder icon in the first 20 pixels, the name after 25.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 30, 0, 20, 18 }, juce::Colours::white, 60));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 55, 0, 60, 18 }, juce::Colours::white, 60));
    // The AIRCRAFT chip at the header's Category column.
    const juce::Rectangle<int> chip (200, 0, (int) juce::Font (10.0f).getStringWidthFloat ("AIRCRAFT") + 10, 18);
    // A strip from y 2 to 4, above the letters, shows the plain fill of the chip. The text colour
    // is then looked for in the whole chip.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, chip.withTrimmedTop (2).withHeight (3), juce::Colour (0xff555555), 0));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, chip, juce::Colour (0xffd3d3d3), 30));
    EXPECT_FALSE (qlsamplertest::areaHolds (image, { chip.getRight() + 2, 0, 40, 18 }, juce::Colour (0xff555555), 4));
}

//==============================================================================
/** A tag tree item; the root one carries the browser's callbacks. */
struct TagItem : public juce::TreeViewItem, public QLTagCallbackSource
{
    // Set on the fixture's root item and left empty on the others. Calling an empty std::function
    // throws, so a chip has to find the item that carries them and not use the nearest one.
    std::function<bool()> canApply;
    std::function<void (const juce::var&)> applyTags;
    bool mightContainSubItems() override  { return true; }
    const std::function<bool()>& getCanApply() const override  { return canApply; }
    const std::function<void (const juce::var&)>& getApplyTags() const override  { return applyTags; }
};

struct TagChipFixture : ::testing::Test
{
    TagChipFixture()
    {
        genre.appendChild (rock, nullptr);
        rock.appendChild (classic, nullptr);
        tags.appendChild (genre, nullptr);

        // The flag is read at each call, so a test can change it while a chip exists.
        rootItem.canApply = [this] { return allowed; };
        rootItem.applyTags = [this] (const juce::var& edit) { applied.push_back (edit); };
        // The items repeat the nesting of the tags: group, then Rock, then Classic. Each parent
        // owns its children.
        rootItem.addSubItem (genreItem = new TagItem());
        genreItem->addSubItem (rockItem = new TagItem());
        rockItem->addSubItem (classicItem = new TagItem());
    }

    // The children of this tree are the groups, and what lies below them are tags. Classic
    // therefore gives the group "Genre" as the key and "Rock>Classic" as the value, without the
    // group's name in the path.
    juce::ValueTree tags { "tagpresets" };
    juce::ValueTree genre = juce::ValueTree ("tag").setProperty ("name", "Genre", nullptr);
    juce::ValueTree rock = juce::ValueTree ("tag").setProperty ("name", "Rock", nullptr);
    juce::ValueTree classic = juce::ValueTree ("tag").setProperty ("name", "Classic", nullptr);
    TagItem rootItem;
    TagItem* genreItem = nullptr;
    TagItem* rockItem = nullptr;
    TagItem* classicItem = nullptr;
    bool allowed = false;
    std::vector<juce::var> applied;
};

TEST_F (TagChipFixture, ADoubleClickAssignsTheGroupAndPathAtOnceAndAGroupAssignsNothing)
{
    QLTagItemComponent chip (classic, nullptr, classicItem);
    chip.mouseDoubleClick (qlsamplertest::mouseAt (chip, { 5.0f, 5.0f }));
    ASSERT_EQ (applied.size(), 1u);   // without asking whether a preset can take it
    EXPECT_EQ (describeEdit (applied[0]), "Genre=Rock>Classic");

    QLTagItemComponent rockChip (rock, nullptr, rockItem);
    rockChip.mouseDoubleClick (qlsamplertest::mouseAt (rockChip, { 5.0f, 5.0f }));
    ASSERT_EQ (applied.size(), 2u);
    // A tag that has tags below it can be assigned too; its path simply ends earlier.
    EXPECT_EQ (describeEdit (applied[1]), "Genre=Rock");

    qltest::LogCapture log;
    QLTagItemComponent group (genre, nullptr, genreItem);
    group.mouseDoubleClick (qlsamplertest::mouseAt (group, { 5.0f, 5.0f }));
    EXPECT_EQ (applied.size(), 2u);
    // The group has no path below itself to assign, so the double click is logged and no edit
    // reaches the callback.
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}

TEST_F (TagChipFixture, TheMenuAssignsATagOnlyWhileAPresetCanTakeIt)
{
    QLTagItemComponent chip (classic, nullptr, classicItem);
    EXPECT_EQ (chip.createMenu().getNumItems(), 0);
    chip.mouseDown (qlsamplertest::mouseAt (chip, { 5.0f, 5.0f }, qlsamplertest::rightButton()));
    EXPECT_FALSE (qltest::closePopupMenus());
    // The choice is delivered directly, as if a menu had been open when the answer changed. The
    // chip has to ask again here, since an empty menu alone would not stop it.
    chip.menuItemChosen (1);
    EXPECT_TRUE (applied.empty());

    // The same chip is used again, so its answer may not be remembered from the first time.
    allowed = true;
    const auto entries = menuEntries (chip.createMenu());
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, "Assign the tag 'Classic' to the Ferrite preset/patch");
    chip.menuItemChosen (1);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (describeEdit (applied[0]), "Genre=Rock>Classic");

    // A group offers nothing, whatever the browser says.
    QLTagItemComponent group (genre, nullptr, genreItem);
    EXPECT_EQ (group.createMenu().getNumItems(), 0);
    EXPECT_EQ (group.getNameLabel(), nullptr);
    group.mouseDown (qlsamplertest::mouseAt (group, { 5.0f, 5.0f }, qlsamplertest::rightButton()));
    EXPECT_FALSE (qltest::closePopupMenus());
}

TEST_F (TagChipFixture, ATagTreeKeptInThePreferencesHasTheSameGroups)
{
    juce::ValueTree temp ("temp");
    // The tag tree is now one level deeper, so a group cannot be recognised by its distance from
    // the top. Chips and groups have to behave as they did before.
    temp.appendChild (tags, nullptr);
    allowed = true;

    QLTagItemComponent chip (classic, nullptr, classicItem);
    chip.mouseDoubleClick (qlsamplertest::mouseAt (chip, { 5.0f, 5.0f }));
    chip.menuItemChosen (1);
    ASSERT_EQ (applied.size(), 2u);
    EXPECT_EQ (describeEdit (applied[0]), "Genre=Rock>Classic");
    EXPECT_EQ (describeEdit (applied[1]), "Genre=Rock>Classic");

    QLTagItemComponent group (genre, nullptr, genreItem);
    EXPECT_EQ (group.createMenu().getNumItems(), 0);
    EXPECT_EQ (group.getNameLabel(), nullptr);
}

TEST_F (TagChipFixture, ARenamedTagShowsItsNewNameAtOnce)
{
    QLTagItemComponent chip (classic, nullptr, classicItem);
    chip.setSize (200, 15);
    ASSERT_NE (chip.getNameLabel(), nullptr);
    EXPECT_FALSE (chip.getNameLabel()->isVisible());
    // The label leaves 5 pixels free at each side: 200 - 2 * 5 = 190.
    EXPECT_EQ (chip.getNameLabel()->getBounds(), juce::Rectangle<int> (5, 0, 190, 15));
    const float before = chip.getTextBounds().getWidth();

    // The longer name makes the change measurable as a wider text. Text, label and edit are read
    // without running messages, so all three have to follow during this call.
    classic.setProperty ("name", "Classic Rock Anthems", nullptr);
    EXPECT_GT (chip.getTextBounds().getWidth(), before);
    EXPECT_EQ (chip.getNameLabel()->getText(), "Classic Rock Anthems");
    EXPECT_EQ (describeEdit (chip.getTagEdit()), "Genre=Rock>Classic Rock Anthems");

    const auto image = qlsamplertest::snapshot (chip, "tag_chip");
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 6, 0, 40, 15 }, juce::Colour (0xffd3d3d3), 30));
    // The first 5 pixels stay free of text, in line with the label's inset.
    EXPECT_FALSE (qlsamplertest::areaHolds (image, { 0, 0, 5, 15 }, juce::Colour (0xffd3d3d3), 60));
}

TEST_F (TagChipFixture, AChainLeavingTheTagTreeEndsTheAssignment)
{
    juce::ValueTree other ("tag");
    other.setProperty ("name", "Loose", nullptr);
    // The tag itself sits properly under Rock, so its group and path could be found.
    rock.appendChild (other, nullptr);

    // This item offers no callbacks, and the tag item below it has empty ones, so nobody up the
    // chain can take the edit. It owns the loose item and is declared before the chip, which is
    // therefore destroyed first.
    PlainItem stranger;
    auto* looseItem = new TagItem();
    stranger.addSubItem (looseItem);
    qltest::LogCapture log;
    QLTagItemComponent chip (other, nullptr, looseItem);
    chip.mouseDoubleClick (qlsamplertest::mouseAt (chip, { 5.0f, 5.0f }));
    EXPECT_TRUE (applied.empty());
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}
}
