/*
 * Checks which toolbar items the factory lists, what it builds for an id, and how the built
 * buttons look and act. Tests of appearance put an item into a real juce::Toolbar through placed,
 * because the toolbar gives it its size and style; tests of creation call createItem directly and
 * own the result. Pictures, colours and ticked commands come from the fixture's customization, app
 * and target, and are set before the item or state that depends on them is checked.
 */
#include "WidgetCommandsFixture.h"

#include "widgets/buttons/QLToolbarButton.h"
#include "widgets/components/toolbars/MainToolbarFactory.h"

namespace
{
struct MainToolbarFactoryTest : widgettest::WidgetCommandsFixture
{
    // Declared before toolbars, so the bars and the items in them are destroyed before the factory
    // that made them.
    MainToolbarFactory factory { false, &commands };

    juce::Array<int> allIds()      { juce::Array<int> ids; factory.getAllToolbarItemIds (ids); return ids; }
    juce::Array<int> defaultIds()  { juce::Array<int> ids; factory.getDefaultItemSet (ids); return ids; }

    // The item laid out in a toolbar of its own (the toolbar owns it and lives with the fixture).
    std::vector<std::unique_ptr<juce::Toolbar>> toolbars;

    // Returns a pointer that the toolbar owns. Every call makes a new bar and keeps the earlier
    // ones, so items from former calls stay valid and a test can compare several.
    juce::ToolbarItemComponent* placed (int id)
    {
        auto& bar = *toolbars.emplace_back (std::make_unique<juce::Toolbar>());
        bar.setStyle (juce::Toolbar::iconsOnly);
        bar.setBounds (0, 0, 400, 48);
        bar.addItem (factory, id);
        return bar.getItemComponent (0);
    }
};

TEST_F (MainToolbarFactoryTest, ListsFollowShowMultiTags)
{
    // Order counts, since juce::Array compares element by element. The ids 19, 20, 21, 23 and 24
    // can be created, as the next test shows, but are not offered here. The last two entries are
    // JUCE's own ids for a spacer and a flexible spacer.
    const juce::Array<int> all { 1, 2, 3, 4, 5, 7, 8, 9, 10, 15, 12, 14, 16, 17, 18, 11, 22, 26, 27, 29, 31, 32, 25, 28, 30, -2, -3 };
    const juce::Array<int> defaults { 26, 29, 28, 30, 22, 31, 25, 32, 15, 27, 7, 8, 9, 16, 14, -3 };

    // Takes its array by value, so the full lists stay whole for the later checks. Removing the
    // first match is enough because 22 occurs once in each list.
    auto without = [] (juce::Array<int> ids) { ids.removeFirstMatchingValue (22); return ids; };

    // Absent and false both leave the Multi-Tag item out.
    EXPECT_EQ (without (all), allIds());
    EXPECT_EQ (without (defaults), defaultIds());
    app->valuePrefs.setProperty ("showMultiTags", false, nullptr);
    EXPECT_EQ (without (defaults), defaultIds());

    app->valuePrefs.setProperty ("showMultiTags", true, nullptr);
    EXPECT_EQ (all, allIds());
    EXPECT_EQ (defaults, defaultIds());

    // An array that already holds Workflows does not get it twice.
    juce::Array<int> prefilled { 26 };
    // 26 also heads the default set, so skipping the duplicate gives the usual list in the usual
    // order.
    factory.getDefaultItemSet (prefilled);
    EXPECT_EQ (defaults, prefilled);
}

TEST_F (MainToolbarFactoryTest, CreatesEveryTableItemAndNothingElse)
{
    // Runs past both ends: the negative ids are JUCE's separators and spacers, which the toolbar
    // builds itself, and 0, 33 and 34 belong to no item. All of these must give null, as must the
    // gaps at 6 and 13.
    for (int id = -3; id <= 34; ++id)
    {
        // createItem returns a raw pointer that the caller must delete, so it is wrapped at once.
        std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (id));
        const bool expected = id >= 1 && id <= 32 && id != 6 && id != 13;
        EXPECT_EQ (expected, item != nullptr) << id;

        // The database item is not a QLToolbarButton, so the cast below would fail for it; it has
        // a test of its own at the end.
        if (item != nullptr && id != MainToolbarFactory::currentDatabaseItem)
        {
            auto* button = dynamic_cast<QLToolbarButton*> (item.get());
            ASSERT_NE (button, nullptr) << id;
            EXPECT_EQ (MainToolbarFactory::commandForItem (id), button->getCommandID()) << id;
            EXPECT_FALSE (button->getWantsKeyboardFocus());
        }
    }

    EXPECT_EQ ("Find All", std::unique_ptr<juce::ToolbarItemComponent> (factory.createItem (15))->getButtonText());
    EXPECT_EQ ("Reset Search", std::unique_ptr<juce::ToolbarItemComponent> (factory.createItem (20))->getButtonText());
    EXPECT_EQ (8195, MainToolbarFactory::commandForItem (20));
    EXPECT_EQ (8253, MainToolbarFactory::commandForItem (24));
    EXPECT_EQ (12454, MainToolbarFactory::commandForItem (32));
}

TEST_F (MainToolbarFactoryTest, TooltipsReadAsTheCommandTableWritesThem)
{
    // Item 20 maps to command 8195 too, so one shortcut serves both items. The key is added in
    // lower case and shown as a capital in the tooltip.
    commands.getKeyMappings()->addKeyPress (8195, juce::KeyPress ('j', juce::ModifierKeys::ctrlModifier, 0));
    auto item = placed (MainToolbarFactory::findAllItem);
    EXPECT_EQ ("Brings back all records [ctrl + J]", item->getTooltip());
}

TEST_F (MainToolbarFactoryTest, VectorIconsTakeTheIconColourAndRasterIconsStay)
{
    customization->addPath ("findall", square());
    customization->addPath ("random", square());
    juce::Image raster (juce::Image::ARGB, 20, 10, true);
    raster.clear (raster.getBounds(), juce::Colours::red);
    customization->addImage ("reveal", raster);

    app->colours.setProperty ("toolbarIconColor", "FF00FF00", nullptr);
    {
        // Find All: inset 3 on every side, filled and outlined; Randomize: inset 4, fill only.
        auto findAll = placed (MainToolbarFactory::findAllItem);
        const auto image = widgettest::shownImage (*findAll);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (36, image.getWidth());
        EXPECT_EQ (36, image.getHeight());
        EXPECT_EQ (juce::Colour (0xff00ff00), image.getPixelAt (18, 18));
        // Row 18 is the middle of the 36-pixel icon, and the samples move in from the left edge.
        // With an inset of 3, pixel 1 is empty and pixel 3 has ink; with the inset of 4 below,
        // pixel 3 is empty and pixel 5 is fully covered.
        EXPECT_EQ (0, image.getPixelAt (1, 18).getAlpha());
        EXPECT_GT (image.getPixelAt (3, 18).getAlpha(), 0);

        const auto random = widgettest::shownImage (*placed (MainToolbarFactory::randomItem));
        EXPECT_EQ (0, random.getPixelAt (3, 18).getAlpha());
        EXPECT_EQ (juce::Colour (0xff00ff00), random.getPixelAt (5, 18));

        EXPECT_EQ (juce::Colours::red, widgettest::shownImage (*placed (MainToolbarFactory::revealItem)).getPixelAt (5, 5));
    }

    // An unparsable colour hides vector icons and leaves raster ones.
    app->colours.setProperty ("toolbarIconColor", "not a colour", nullptr);
    // The items are placed anew after the colour change, so this tests how an item is built and
    // not whether an existing one is repainted.
    EXPECT_TRUE (widgettest::isBlank (widgettest::shownImage (*placed (MainToolbarFactory::findAllItem))));
    EXPECT_EQ (juce::Colours::red, widgettest::shownImage (*placed (MainToolbarFactory::revealItem)).getPixelAt (5, 5));

    // A picture the customisation lacks still gives an item, with an empty icon.
    auto lyrics = placed (MainToolbarFactory::lyricsItem);
    ASSERT_NE (lyrics, nullptr);
    EXPECT_FALSE (widgettest::shownImage (*lyrics).isValid());
}

TEST_F (MainToolbarFactoryTest, TheToggledPictureShowsWhileTheCommandIsTicked)
{
    juce::Image play (juce::Image::ARGB, 8, 8, true), stop (juce::Image::ARGB, 8, 8, true);
    play.clear (play.getBounds(), juce::Colours::blue);
    stop.clear (stop.getBounds(), juce::Colours::yellow);
    customization->addImage ("play", play);
    customization->addImage ("stop", stop);

    auto item = placed (MainToolbarFactory::playItem);
    EXPECT_EQ (juce::Colours::blue, widgettest::shownImage (*item).getPixelAt (2, 2));

    target.ticked.insert (8214);
    commands.commandStatusChanged();
    // The command manager tells its listeners about changed states asynchronously, so the toggle
    // state has to be waited for.
    ASSERT_TRUE (qltest::waitUntil ([&] { return item->getToggleState(); }));
    EXPECT_EQ (juce::Colours::yellow, widgettest::shownImage (*item).getPixelAt (2, 2));

    // Pressing it runs its command through the manager.
    item->triggerClick();
    // triggerClick posts a message and returns, so the command has not run yet when it comes back.
    ASSERT_TRUE (qltest::waitUntil ([&] { return target.performed[8214] == 1; }));
}

TEST_F (MainToolbarFactoryTest, WithoutACommandManagerTheButtonsAreStillBuilt)
{
    MainToolbarFactory bare (true, nullptr);
    std::unique_ptr<juce::ToolbarItemComponent> item (bare.createItem (MainToolbarFactory::findAllItem));
    ASSERT_NE (item, nullptr);
    // 0 is JUCE's value for a button without a command.
    EXPECT_EQ (0, dynamic_cast<juce::Button&> (*item).getCommandID());
}

TEST_F (MainToolbarFactoryTest, TheDatabaseItemSizesItselfAndCentresItsButton)
{
    std::unique_ptr<juce::ToolbarItemComponent> item (factory.createItem (MainToolbarFactory::currentDatabaseItem));
    auto& dbItem = dynamic_cast<MainToolbarFactory::DBListToolbarItem&> (*item);
    EXPECT_EQ ("DBList", dbItem.getButtonText());
    EXPECT_EQ ("Current Database", dbItem.getButton().getButtonText());

    int preferred = 0, minimum = 0, maximum = 0;
    EXPECT_TRUE (dbItem.getToolbarItemSizes (40, false, preferred, minimum, maximum));
    EXPECT_EQ (250, preferred);
    EXPECT_EQ (80, minimum);
    EXPECT_EQ (300, maximum);
    // The second argument says whether the toolbar is vertical; returning false keeps the item out
    // of a vertical bar.
    EXPECT_FALSE (dbItem.getToolbarItemSizes (40, true, preferred, minimum, maximum));

    dbItem.contentAreaChanged ({ 10, 0, 200, 40 });
    // One pixel is left free on either side, 10 + 1 = 11 and 200 - 2 = 198, and the height of 22
    // is centred: (40 - 22) / 2 = 9.
    EXPECT_EQ (juce::Rectangle<int> (11, 9, 198, 22), dbItem.getButton().getBounds());
}

} // namespace
